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
        const auto tool = tools.getChildFile ("gsettings");
        ASSERT_TRUE (tool.replaceWithText ("#!/bin/sh\necho \"" + output + "\"\nexit " + juce::String (exitCode) + "\n", false, false, "\n"));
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
