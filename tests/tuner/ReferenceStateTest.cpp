/*
 * Checks what a detector holds before it is prepared, and how readState takes the reference from a
 * plug-in state tree. A helper builds a root with one tuner child, and the tests pass it numbers,
 * a string and a missing value, then a tree without that child.
 */
#include "tuner/Processor.h"

#include <gtest/gtest.h>

namespace
{
using Karvo::Tuner::Processor;

juce::ValueTree stateWithReference (const juce::var& reference)
{
    juce::ValueTree state ("PluginState");
    juce::ValueTree tuner (Processor::stateType);
    // A void value leaves the property off, so the tuner node is still there but carries no
    // reference.
    if (! reference.isVoid())
        tuner.setProperty (Processor::referenceProperty, reference, nullptr);
    state.appendChild (tuner, nullptr);
    return state;
}

TEST (TunerReferenceState, startsInactiveAt440HzWithAnEmptyResult)
{
    Processor tuner;
    EXPECT_FALSE (tuner.isActive());
    EXPECT_FALSE (tuner.isThreadRunning());
    EXPECT_EQ (tuner.getReferenceHz(), 440.0);
    EXPECT_EQ (tuner.getThreadName(), "Karvo Tuner");

    const auto result = tuner.getLatestResult();
    EXPECT_FALSE (result.hasPitch);
    EXPECT_FALSE (result.stable);
    EXPECT_FALSE (result.inTune);
    EXPECT_EQ (result.midiNote, 0);
    EXPECT_TRUE (result.noteName.isEmpty());
    EXPECT_EQ (result.clarity, 0.0);
    EXPECT_EQ (result.referenceHz, 440.0);
}

TEST (TunerReferenceState, restoresTheStoredReferenceLimitedTo430To450)
{
    struct Case
    {
        juce::var stored;
        double restored;
    };

    const Case cases[] = {
        { 445.0, 445.0 },
        { 420.0, 430.0 },
        { 460.0, 450.0 },
        { 432, 432.0 },
        { "441.5", 441.5 },
        { juce::var(), 440.0 }, // the property is missing
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.stored.toString());
        Processor tuner;
        // No case expects 436, so each one proves that readState wrote a value: the missing
        // property gives 440 instead of leaving 436.
        tuner.setReferenceHz (436.0);

        tuner.readState (stateWithReference (testCase.stored));

        EXPECT_EQ (tuner.getReferenceHz(), testCase.restored);
    }
}

TEST (TunerReferenceState, stateWithoutTheTunerNodeKeepsTheReference)
{
    Processor tuner;
    tuner.setReferenceHz (436.0);

    // With no tuner node at all the 436 survives, unlike a node without the property, which resets
    // to 440.
    juce::ValueTree state ("PluginState");
    state.appendChild (juce::ValueTree ("CabImpulseLoader"), nullptr);
    tuner.readState (state);

    EXPECT_EQ (tuner.getReferenceHz(), 436.0);
}

} // namespace
