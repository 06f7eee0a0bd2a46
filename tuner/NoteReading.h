#pragma once

// Where a frequency lies on the equal-tempered scale around a reference pitch for A4:
// the nearest MIDI note, its name and octave, its nominal frequency and the deviation
// from it in cents.

namespace Karvo::Tuner
{

struct NoteReading
{
    static constexpr double lowestReferenceHz = 430.0;
    static constexpr double highestReferenceHz = 450.0;
    static constexpr double defaultReferenceHz = 440.0;

    int midiNote = 0;
    // midiNote / 12 - 1, so that MIDI 69 (A4) is octave 4.
    int octave = 0;
    // One of "C", "C#", ... "B"; a static string, so a reading allocates nothing.
    const char* noteName = "";
    double targetHz = 0.0;
    double cents = 0.0;

    // Reads frequencyHz (> 0) against referenceHz, which is first limited to the reference range.
    static NoteReading forFrequency (double frequencyHz, double referenceHz) noexcept;

    // The reference limited to 430..450 Hz; a value that is not a number reads as 440.
    static double limitReference (double referenceHz) noexcept;

    // The name of a MIDI note's pitch class.
    static const char* nameOf (int midiNote) noexcept;
};

} // namespace Karvo::Tuner
