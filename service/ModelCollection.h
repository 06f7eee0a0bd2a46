#pragma once

// Which library collection holds a model's file. Temporary is the running instance's
// download area, not yet a collection.

#include <juce_core/juce_core.h>

#include <cstdint>

namespace Karvo::Pelorin::Tone3000
{

enum class ModelCollection : std::int32_t
{
    temporary = 0,
    favorites = 1,
    created = 2,
    manual = 3
};

// [any thread] The stored word; "temporary" outside 0 to 3.
juce::String modelCollectionWord (ModelCollection collection);

// [any thread] The collection of a stored word ("favorite" also reads as favorites);
// any other word is temporary.
ModelCollection modelCollectionFromWord (const juce::String& word);

} // namespace Karvo::Pelorin::Tone3000
