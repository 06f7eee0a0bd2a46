#pragma once

// Who the plug-in is: product, company, version and the identifiers of the build. One
// read-only record per process; the settings, preset and keychain code name their
// folders and items after it, so its texts must never change between releases.

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin
{

struct PluginIdentity
{
    juce::String productName;          // "Pelorin": host name, settings and preset folders
    juce::String documentsProductName; // the product folder inside the user's documents only
    juce::String companyName;          // "Korvel": company level of every folder
    juce::String versionString;        // "1.0.0"
    juce::String frameworkVersion;     // the JUCE version the build compiles against
    juce::String bundleIdentifier;     // reverse-domain identifier, keychain service name
    juce::String pluginCode;           // four characters, same as the VST3 product code
    juce::String manufacturerCode;     // four characters, same as the VST3 manufacturer code
    juce::String appGroupIdentifier;   // "group." + bundleIdentifier
    juce::String betaWebBaseUrl;       // scheme and host of the beta web site
    juce::String webBaseUrl;           // scheme and host of the public web site

    // [any thread] The one record; the first call builds it, every later call returns
    // the same object.
    static const PluginIdentity& get();
};

} // namespace Karvo::Pelorin
