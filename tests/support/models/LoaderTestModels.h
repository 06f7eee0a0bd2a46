#pragma once

// Small hand-made model files for the loader tests, and for the tests of what loads models.

#include "models/IdentityLikeModel.h"

#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include <string>

namespace loadertest
{

// The model object as the bytes of a ".nam" file. Inline: it runs on the JUCE of the
// test that calls it.
inline juce::MemoryBlock bytesOf (const nlohmann::json& model)
{
    const std::string text = model.dump();
    return juce::MemoryBlock (text.data(), text.size());
}

} // namespace loadertest
