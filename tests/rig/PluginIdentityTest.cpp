/*
 * Pins the fixed texts of the shared identity record and the form of its base URLs.
 */
#include "rig/PluginIdentity.h"

#include <gtest/gtest.h>

namespace
{
using Karvo::Pelorin::PluginIdentity;

TEST (PluginIdentityTest, recordHoldsTheFixedTexts)
{
    const auto& identity = PluginIdentity::get();
    // Equal addresses show that both calls return one object.
    EXPECT_EQ (&identity, &PluginIdentity::get());

    EXPECT_EQ (identity.productName, "Pelorin");
    EXPECT_EQ (identity.documentsProductName, "Pelorin");
    EXPECT_EQ (identity.companyName, "Korvel");
    EXPECT_EQ (identity.versionString, "1.0.0");
    // JUCE's version text has a "v" before the number; only what follows it is expected.
    EXPECT_EQ (identity.frameworkVersion, juce::SystemStats::getJUCEVersion().fromFirstOccurrenceOf ("v", false, false));
    EXPECT_EQ (identity.bundleIdentifier, "com.korvel.pelorin");
    EXPECT_EQ (identity.pluginCode, "PLRN");
    EXPECT_EQ (identity.manufacturerCode, "KRVL");
    EXPECT_EQ (identity.appGroupIdentifier, "group." + identity.bundleIdentifier);

    for (const auto& url : { identity.betaWebBaseUrl, identity.webBaseUrl })
    {
        EXPECT_TRUE (url.startsWith ("https://")) << url;
        // With the scheme removed no slash may remain, so a path or even a trailing slash fails.
        EXPECT_FALSE (url.fromFirstOccurrenceOf ("https://", false, false).containsChar ('/')) << url;
    }
}

} // namespace
