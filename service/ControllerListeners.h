#pragma once

// What observers of the TONE3000 controller implement, without the controller itself: a
// panel that only listens (or keeps a reference to the controller) includes this header,
// so an edit of the controller recompiles only the code that calls it. The controller
// names these `Controller::Listener` and `Controller::LoadedAssetListener`.

namespace Karvo::Pelorin::Tone3000
{

class Controller;
struct BrowserViewState;
struct LoadedAssetSelections;

class ControllerListener
{
public:
    virtual ~ControllerListener() = default;

    // [message thread] A copy of the state just published.
    virtual void controllerChanged (const BrowserViewState& state) = 0;
};

class LoadedAssetListener
{
public:
    virtual ~LoadedAssetListener() = default;

    // [message thread] What the three slots hold, only when it changed.
    virtual void onLoadedAssetChanged (const LoadedAssetSelections& selections) = 0;
};

} // namespace Karvo::Pelorin::Tone3000
