/*
 * Defines classes nested in ToneBrowserComponent, so code that creates, deletes or calls one of
 * them needs this header as well as the browser's own. The section divider, sign-in card and
 * results overlay let clicks fall through to whatever lies beneath, while PopupDismissOverlay
 * takes them itself. ThumbnailLoadJob is the one class here that is no component: a
 * juce::ThreadPool runs it away from the message thread.
 */
#pragma once

// The small components of the browser panel: the section dividers of the source tabs, the
// clear-search and view-mode buttons, the loading indicators, the sign-in card, the frame
// drawn over the results, the service logo, the darkening overlay behind an opened pack,
// and the thumbnail decoding job.

#include "ui/browser/ToneBrowserComponent.h"

namespace Karvo::Pelorin::ToneBrowser
{

class ToneBrowserComponent::FilterSectionDivider : public juce::Component
{
public:
    FilterSectionDivider() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override;
};

class ToneBrowserComponent::SearchClearButton : public juce::Button
{
public:
    SearchClearButton();
    bool keyPressed (const juce::KeyPress&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class ToneBrowserComponent::ViewModeButton : public juce::Button
{
public:
    ViewModeButton (const juce::String& name, const char* svgData, int svgSize);
    bool keyPressed (const juce::KeyPress&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    std::unique_ptr<juce::Drawable> icon;
};

class ToneBrowserComponent::LoadingIndicatorComponent : public juce::Component
{
public:
    LoadingIndicatorComponent (const juce::String& text, bool compact);
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::String text;
    bool compact;
    FrameSpinnerComponent spinner;
};

class ToneBrowserComponent::BrowseLoginCardComponent : public juce::Component
{
public:
    BrowseLoginCardComponent() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override;
};

class ToneBrowserComponent::ResultsViewportOverlay : public juce::Component
{
public:
    // Keeps a reference, not a copy, so the viewport must outlive this overlay.
    explicit ResultsViewportOverlay (juce::Viewport& viewport) : viewport (viewport) { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override;

private:
    juce::Viewport& viewport;
};

class ToneBrowserComponent::Tone3000LogoComponent : public juce::Component
{
public:
    Tone3000LogoComponent();
    void rebuild();
    void paint (juce::Graphics&) override;

private:
    std::unique_ptr<juce::Drawable> drawable;
};

class ToneBrowserComponent::PopupDismissOverlay : public juce::Component
{
public:
    // The first flag makes the overlay take clicks, which therefore don't reach the components
    // behind it; the second keeps them from any children.
    PopupDismissOverlay() { setInterceptsMouseClicks (true, false); }
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    std::function<void()> onDismiss;
};

class ToneBrowserComponent::ThumbnailLoadJob : public juce::ThreadPoolJob
{
public:
    ThumbnailLoadJob (juce::String imagePath, juce::int64 hashCode, ToneBrowserComponent* owner);
    JobStatus runJob() override;

private:
    juce::String imagePath;
    juce::int64 hashCode;
    // Reads as null once the browser has been deleted, so a job that outlasts the panel can find
    // that out. The reference does no locking: test and use it on the message thread, where
    // components are destroyed.
    juce::WeakReference<ToneBrowserComponent> owner;
};

} // namespace Karvo::Pelorin::ToneBrowser
