/*
 * Checks for a display, then sends the fixed texts to the installed presenter or to JUCE's
 * asynchronous box. Both replaceable functions are statics shared across the process, so a
 * replacement stays until it is set again.
 */
#include "SoundLoadFailedAlert.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Karvo::Pelorin::SoundLoadFailedAlert
{
namespace
{

Presenter& installedPresenter()
{
    static Presenter presenter;
    return presenter;
}

std::function<bool()>& installedDisplayQuery()
{
    static std::function<bool()> query;
    return query;
}

bool displayExists()
{
    // The query outranks the presenter, so a missing display can be simulated with a presenter
    // installed.
    if (const auto& query = installedDisplayQuery())
        return query();

    if (installedPresenter())
        return true;

    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

} // namespace

juce::String title()
{
    return "Sound Load Failed";
}

juce::String message()
{
    // The apostrophe is U+2019, as the user sees it everywhere else.
    return juce::String (juce::CharPointer_UTF8 ("Couldn\xe2\x80\x99t load the requested sound. The previous sound is still playing."));
}

bool showWhereDisplayed()
{
    // This comes before the presenter is chosen: a query answering false keeps the presenter from
    // being called as well.
    if (! displayExists())
        return false;

    if (const auto& presenter = installedPresenter())
        presenter (title(), message());
    else
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title(), message());

    return true;
}

void setPresenterForTesting (Presenter presenter)
{
    installedPresenter() = std::move (presenter);
}

void setDisplayQueryForTesting (std::function<bool()> query)
{
    installedDisplayQuery() = std::move (query);
}

} // namespace Karvo::Pelorin::SoundLoadFailedAlert
