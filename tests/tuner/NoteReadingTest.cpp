/*
 * Checks how a frequency and a reference pitch turn into a note, octave, target frequency and
 * signed cents, and how the reference is limited first. The first test runs a table of
 * frequencies; the second tries the limits directly and then through a reading.
 */
#include "tuner/NoteReading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Karvo::Tuner::NoteReading;

// The first two fields are the input and the rest is the expected reading. Positive cents mean
// sharp, negative ones flat.
struct ReadingCase
{
    double frequencyHz;
    double referenceHz;
    int midiNote;
    int octave;
    const char* noteName;
    double cents;
};

TEST (NoteReading, namesNoteOctaveTargetAndCents)
{
    // Octaves change at C, not at A: note 59 is B3 and note 60 is C4.
    const ReadingCase cases[] = {
        { 440.0, 440.0, 69, 4, "A", 0.0 },
        { 110.0, 440.0, 45, 2, "A", 0.0 },
        { 82.4069, 440.0, 40, 2, "E", 0.0 },
        { 41.2034, 440.0, 28, 1, "E", 0.0 },
        { 1318.51, 440.0, 88, 6, "E", 0.0 },
        { 261.6256, 440.0, 60, 4, "C", 0.0 },
        { 277.1826, 440.0, 61, 4, "C#", 0.0 },
        { 246.9417, 440.0, 59, 3, "B", 0.0 },
        // The reference moves every target: E2 against A4 = 432 Hz reads 31.8 cents sharp.
        { 82.4069, 432.0, 40, 2, "E", 31.77 },
        { 432.0, 432.0, 69, 4, "A", 0.0 },
        // Just either side of the half-way point between two notes.
        { 440.0 * std::pow (2.0, 49.0 / 1200.0), 440.0, 69, 4, "A", 49.0 },
        { 440.0 * std::pow (2.0, 51.0 / 1200.0), 440.0, 70, 4, "A#", -49.0 },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testing::Message() << testCase.frequencyHz << " Hz at A4 = " << testCase.referenceHz);
        const auto reading = NoteReading::forFrequency (testCase.frequencyHz, testCase.referenceHz);

        EXPECT_EQ (reading.midiNote, testCase.midiNote);
        EXPECT_EQ (reading.octave, testCase.octave);
        EXPECT_STREQ (reading.noteName, testCase.noteName);
        // Leaves room for the rounded table values: 1200 * log2(440 / 432) is 31.767, listed as
        // 31.77.
        EXPECT_NEAR (reading.cents, testCase.cents, 0.01);
        // The target depends on the note and the reference alone, not on the rounded input, so it
        // can be held to 1e-9.
        EXPECT_NEAR (reading.targetHz, testCase.referenceHz * std::pow (2.0, (testCase.midiNote - 69) / 12.0), 1e-9);
    }
}

TEST (NoteReading, limitsTheReferenceTo430To450Hz)
{
    // The limits come back as exact values, so plain equality will do. Infinity lands on the upper
    // limit, but a NaN compares false with both limits and needs a case of its own.
    EXPECT_EQ (NoteReading::limitReference (420.0), 430.0);
    EXPECT_EQ (NoteReading::limitReference (460.0), 450.0);
    EXPECT_EQ (NoteReading::limitReference (437.5), 437.5);
    EXPECT_EQ (NoteReading::limitReference (0.0), 430.0);
    EXPECT_EQ (NoteReading::limitReference (std::numeric_limits<double>::infinity()), 450.0);
    // "nan" in a saved state reads as a NaN: treated as no number.
    EXPECT_EQ (NoteReading::limitReference (std::numeric_limits<double>::quiet_NaN()), 440.0);

    // A reading uses the limited reference: 420 reads as 430.
    const auto reading = NoteReading::forFrequency (430.0, 420.0);
    EXPECT_EQ (reading.midiNote, 69);
    EXPECT_NEAR (reading.targetHz, 430.0, 1e-9);
    // Against an unlimited 420 Hz the same tone would read about 40.7 cents sharp.
    EXPECT_NEAR (reading.cents, 0.0, 1e-9);
}

} // namespace
