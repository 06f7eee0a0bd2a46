#pragma once

// The binary engine tree that each model child of the rig's state carries: a value tree
// "extdsp_NeuralAmpLoader" (property "name" = "Neural Amp Loader") with one child "Model"
// holding "name", "data" (the ".nam" bytes), "slimmableSize", "usesLiteParameter" and,
// when written from a load still under way, "autoPdcEstimate". The slot engine writes and
// reads the first three; the rig adds the rest.

#include "loader/ModelTextBound.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

namespace Karvo::Pelorin::EngineStateTree
{

// The most bytes an engine tree may take: a model text at the loader's bound with a
// megabyte to spare for the tree's names and numbers. A larger one holds a model that no
// reader would parse.
inline constexpr std::size_t maxEngineStateBytes = NeuralAmpLoader::maxModelTextBytes + (std::size_t (1) << 20);

inline const juce::Identifier rootType { "extdsp_NeuralAmpLoader" };
inline const juce::Identifier modelType { "Model" };
inline const juce::Identifier nameProperty { "name" };
inline const juce::Identifier dataProperty { "data" };
inline const juce::Identifier slimmableSizeProperty { "slimmableSize" };
inline const juce::Identifier usesLiteProperty { "usesLiteParameter" };
inline const juce::Identifier autoPdcEstimateProperty { "autoPdcEstimate" };
inline const juce::String rootName { "Neural Amp Loader" };

// A new engine tree for model bytes known from a load request, marked "autoPdcEstimate";
// empty when the bytes are empty. [any thread]
juce::MemoryBlock writeEngineState (const juce::MemoryBlock& modelBytes, const juce::String& name, bool usesLite,
                                    double slimmableSize);

// The engine tree with "slimmableSize" and "usesLiteParameter" rewritten on its "Model";
// empty when the bytes do not read as a tree or it has no "Model". [any thread]
juce::MemoryBlock augmentEngineState (const void* bytes, size_t size, bool usesLite, double slimmableSize);

// The tree reads, has a "Model", and its "data" is a non-empty binary value. [any thread]
bool stateHasModelData (const void* bytes, size_t size);

// The bool of the "Model" child's property; false when the tree, child or property is missing. [any thread]
bool readUsesLiteParameter (const void* bytes, size_t size);
bool readAutoPdcEstimate (const void* bytes, size_t size);

} // namespace Karvo::Pelorin::EngineStateTree
