/*
 * Posts alerts to the message loop and shows them through the installed presenter, or in a JUCE
 * alert window when there is none.
 */
#include "library/slots/LibraryAlerts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Karvo::Pelorin::Tone3000::LibraryAlerts
{
namespace
{

Presenter& installedPresenter()
{
    static Presenter presenter;
    return presenter;
}

void post (const juce::String& title, const juce::String& message)
{
    // The texts are captured by value because the caller has returned by then. The presenter is
    // looked up on delivery, so one installed after the post still receives it.
    juce::MessageManager::callAsync ([title, message]
    {
        if (const auto& presenter = installedPresenter())
            presenter (title, message);
        else
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK");
    });
}

} // namespace

void showImpulseResponseLoadWarning (const juce::String& message)
{
    if (message.isNotEmpty())
        post ("Impulse Response Not Loaded", message);
}

void showProxyDownloadError (const juce::String& message)
{
    post ("TONE3000 Download Error", message);
}

void setPresenterForTesting (Presenter presenter)
{
    installedPresenter() = std::move (presenter);
}

} // namespace Karvo::Pelorin::Tone3000::LibraryAlerts
