#pragma once

// The order in which the preset browser shows the rows of one folder: its folders first,
// then its presets, each group in natural order of the rows' names (the file names
// without extension), letter case ignored, and rows whose names compare equal in the order
// they came. That is the order a stable exchange sort with this comparison gives (a row
// moves before its neighbour only when strictly smaller); a stable merge sort gives the
// same with each name read once per row, so a folder of ten thousand presets is ordered in
// milliseconds instead of the exchange sort's seconds.

#include <juce_core/juce_core.h>

#include <vector>

namespace BrixPresetMenu::PresetRowOrder
{

// One row to order: its name as the browser compares it, and whether it is a folder.
struct Row
{
    juce::String name;
    bool folder = false;
};

// [any thread] Whether a row named `a` sorts before one named `b`.
bool nameBefore (const juce::String& a, const juce::String& b);

// [any thread] Positions into `rows`, in the order the browser shows them.
std::vector<int> displayOrder (const std::vector<Row>& rows);

} // namespace BrixPresetMenu::PresetRowOrder
