/*
 * Fills the identity record once from literals and hands out a reference to that single object,
 * which callers can keep for as long as the process runs normally.
 */
#include "PluginIdentity.h"

namespace Karvo::Pelorin
{
namespace
{

PluginIdentity buildIdentity()
{
    const auto text = [] (const char* literal) { return juce::String (literal).trim(); };

    PluginIdentity identity;
    identity.productName = text ("Pelorin");
    identity.documentsProductName = text ("Pelorin");
    identity.companyName = text ("Korvel");
    identity.versionString = text ("1.0.0");
    // The preprocessor turns the three version macros into literals that join at compile time, so
    // this text follows the JUCE headers used in the build.
    identity.frameworkVersion = text (JUCE_STRINGIFY (JUCE_MAJOR_VERSION) "." JUCE_STRINGIFY (JUCE_MINOR_VERSION) "." JUCE_STRINGIFY (JUCE_BUILDNUMBER));
    identity.bundleIdentifier = text ("com.korvel.pelorin");
    identity.pluginCode = text ("PLRN");
    identity.manufacturerCode = text ("KRVL");
    // Written out in full, so it has to be kept in step with bundleIdentifier by hand.
    identity.appGroupIdentifier = text ("group.com.korvel.pelorin");
    identity.betaWebBaseUrl = text ("https://beta.korvel.com");
    identity.webBaseUrl = text ("https://www.korvel.com");
    return identity;
}

} // namespace

const PluginIdentity& PluginIdentity::get()
{
    // A function-local static: the runtime's guard makes concurrent first calls build it once.
    static const PluginIdentity identity = buildIdentity();
    return identity;
}

} // namespace Karvo::Pelorin
