/*
 * Orders rows by rearranging positions into them, leaving the rows themselves untouched.
 */
#include "presets/PresetRowOrder.h"

#include <algorithm>
#include <numeric>

namespace BrixPresetMenu::PresetRowOrder
{

bool nameBefore (const juce::String& a, const juce::String& b)
{
    // Natural comparison puts "Lead 2" before "Lead 10".
    return a.compareNatural (b, false) < 0;
}

std::vector<int> displayOrder (const std::vector<Row>& rows)
{
    std::vector<int> order (rows.size());
    std::iota (order.begin(), order.end(), 0);

    std::stable_sort (order.begin(), order.end(), [&rows] (int a, int b) { return nameBefore (rows[(size_t) a].name, rows[(size_t) b].name); });
    // Being stable, the partition keeps the name order: preset A, folder B, preset C become B, A,
    // C.
    std::stable_partition (order.begin(), order.end(), [&rows] (int i) { return rows[(size_t) i].folder; });
    return order;
}

} // namespace BrixPresetMenu::PresetRowOrder
