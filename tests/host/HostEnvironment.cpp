#include "HostEnvironment.h"

#include "display/HostDisplay.h"
#include "HostedPlugin.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>


namespace hosttest
{
namespace
{

juce::File& home()
{
    static juce::File folder;
    return folder;
}

class HostEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // The plug-in finds its per-user folders through HOME, which every test process
        // points at a home of its own before main, so the user's preferences stay untouched.
        home() = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

        prepareHostDisplay();
        juceRuntime = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    void TearDown() override
    {
        shutDownHosting();
        juceRuntime.reset();
        closeHostDisplay();
    }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceRuntime;
};

[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment (new HostEnvironment);

} // namespace

juce::File scratchHome()
{
    return home();
}

juce::File settingsFile()
{
    return home().getChildFile (".config/Korvel/Pelorin/settings.json");
}

} // namespace hosttest
