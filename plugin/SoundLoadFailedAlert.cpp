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

void show()
{
    if (const auto& presenter = installedPresenter())
    {
        presenter (title(), message());
        return;
    }

    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title(), message());
}

void setPresenterForTesting (Presenter presenter)
{
    installedPresenter() = std::move (presenter);
}

} // namespace Karvo::Pelorin::SoundLoadFailedAlert
