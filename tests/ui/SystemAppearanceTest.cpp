// The desktop's colour scheme as the appearance manager reads it, against a stand-in
// gsettings tool on the PATH: only "prefer-dark" is dark; another value, a failing tool or
// no tool at all is bright.

#include "UiTestFixture.h"

#include <cstdlib>

namespace uitest
{
namespace
{
using namespace Karvo::Pelorin;

class SystemAppearanceTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        SystemAppearance::setProviderForTesting ({});
        savedPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
        tools = applicationData.getChildFile ("bin");
        ASSERT_TRUE (tools.createDirectory());
        ::setenv ("PATH", tools.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        ::setenv ("PATH", savedPath.toRawUTF8(), 1);
        UiTest::TearDown();
    }

    // A gsettings that prints `output` and exits with `exitCode`.
    void installTool (const juce::String& output, int exitCode)
    {
        installScript ("echo \"" + output + "\"\nexit " + juce::String (exitCode));
    }

    // A gsettings running `body` in the shell (PATH holds only the tools folder, so other
    // programs are named by their full path).
    void installScript (const juce::String& body)
    {
        const auto tool = tools.getChildFile ("gsettings");
        ASSERT_TRUE (tool.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n"));
        ASSERT_TRUE (tool.setExecutePermission (true));
    }

    juce::String savedPath;
    juce::File tools;
};

TEST_F (SystemAppearanceTest, onlyPreferDarkIsDark)
{
    EXPECT_FALSE (SystemAppearance::isDarkModeActive()) << "no tool";

    const std::tuple<const char*, int, bool> cases[] = {
        { "'prefer-dark'", 0, true }, { "'default'", 0, false }, { "'prefer-light'", 0, false },
        { "'prefer-dark'", 1, false }, { "prefer-darker", 0, false },
    };
    for (const auto& [output, exitCode, dark] : cases)
    {
        installTool (output, exitCode);
        EXPECT_EQ (SystemAppearance::isDarkModeActive(), dark) << output << " exit " << exitCode;
    }
}

// The tool's output is read as UTF-8 text; bytes that are none count as bright (JUCE's
// text of them reads past its end).
TEST (SystemAppearanceOutput, onlyTheQuotedDarkSchemeIsDark)
{
    const std::pair<std::string, bool> cases[] = {
        { "'prefer-dark'\n", true },
        { "  prefer-dark\n", true },
        { "\"prefer-dark\"", true },
        { "'prefer-dark", true },
        { "'prefer-light'\n", false },
        { "", false },
        { "'prefer-dark\xff'\n", false },
        { std::string ("'\x0e\xff\xff\xff\xff\xf1\xf1\xff\xff\xff", 11), false },
    };
    for (const auto& [output, dark] : cases)
        EXPECT_EQ (SystemAppearance::isDarkColourScheme (output), dark) << ::testing::PrintToString (output);
}

TEST_F (SystemAppearanceTest, theWholeReadIsBoundedOutputIncluded)
{
    // A tool that hangs before printing, one that prints and never ends, one that prints
    // without end, and one whose leftover process keeps the output open after it ended
    // (what it printed counts). The read gives up at 2 s; the guard here is only against
    // a hang, generous for a loaded machine.
    const std::tuple<const char*, juce::String, bool> cases[] = {
        { "silent", "/bin/sleep 60\necho \"'prefer-dark'\"", false },
        { "never ends", "echo \"'prefer-dark'\"\nexec /bin/sleep 60", false },
        { "endless output", "while :; do echo \"'prefer-dark'\"; done", false },
        { "leftover process", "/bin/sleep 30 &\necho \"'prefer-dark'\"", true },
    };

    for (const auto& [name, body, dark] : cases)
    {
        installScript (body);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_EQ (SystemAppearance::readDesktopColourScheme(), dark) << name;
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 15000.0) << name;
    }
}

TEST_F (SystemAppearanceTest, theManagerReadsTheDesktopInAutomaticMode)
{
    installTool ("'prefer-dark'", 0);
    auto* manager = AppearanceManager::getInstance();
    EXPECT_EQ (manager->getPreference(), AppearancePreference::automatic);
    EXPECT_TRUE (darkAppearanceActive);

    installTool ("'default'", 0);
    manager->darkModeSettingChanged();
    EXPECT_FALSE (darkAppearanceActive);
}

} // namespace
} // namespace uitest
