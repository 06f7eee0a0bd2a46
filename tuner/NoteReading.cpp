/*
 * Rounds a frequency to the nearest MIDI note and derives the other fields from that note, so
 * name, octave, target and cents agree with each other.
 */
#include "tuner/NoteReading.h"

#include <algorithm>
#include <cmath>

namespace Karvo::Tuner
{
namespace
{
constexpr const char* noteNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
constexpr int referenceMidiNote = 69;
} // namespace

NoteReading NoteReading::forFrequency (double frequencyHz, double referenceHz) noexcept
{
    const double reference = limitReference (referenceHz);

    // std::nearbyint rounds halves to even in the default rounding mode.
    const double nearest = std::nearbyint (12.0 * std::log2 (frequencyHz / reference) + referenceMidiNote);

    NoteReading reading;
    // Frequencies beyond the MIDI range stay on note 0 or 127, and their cents can then exceed 50
    // either way.
    reading.midiNote = static_cast<int> (std::clamp (nearest, 0.0, 127.0));
    reading.octave = reading.midiNote / 12 - 1;
    reading.noteName = nameOf (reading.midiNote);
    reading.targetHz = reference * std::pow (2.0, (reading.midiNote - referenceMidiNote) / 12.0);
    // At 445 Hz against 440 the note is 69, the target 440 Hz and the deviation about +19.6 cents.
    reading.cents = 1200.0 * std::log2 (frequencyHz / reading.targetHz);
    return reading;
}

double NoteReading::limitReference (double referenceHz) noexcept
{
    if (std::isnan (referenceHz))
        return defaultReferenceHz;

    return std::clamp (referenceHz, lowestReferenceHz, highestReferenceHz);
}

const char* NoteReading::nameOf (int midiNote) noexcept
{
    // The second modulo keeps negative notes inside the table: -1 becomes 11, "B".
    return noteNames[((midiNote % 12) + 12) % 12];
}

} // namespace Karvo::Tuner
