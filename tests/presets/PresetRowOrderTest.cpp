// The preset browser's row order against the stable exchange sort it replaced, which
// compared the same names the same way: on names built to catch the natural comparison's
// corners (numbers with and without leading zeros, white space, letter case, punctuation,
// letters beyond ASCII, names equal but for case) the two give the same order.

#include "presets/PresetRowOrder.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{

using BrixPresetMenu::PresetRowOrder::Row;
using BrixPresetMenu::PresetRowOrder::displayOrder;

// The former order: an exchange sort that moves a row before its neighbour only when
// strictly smaller, then every folder moved, in turn, after the folders before it.
std::vector<int> exchangeSortOrder (const std::vector<Row>& rows)
{
    std::vector<int> order (rows.size());
    std::iota (order.begin(), order.end(), 0);
    const auto smaller = [&] (int a, int b) { return rows[(size_t) a].name.compareNatural (rows[(size_t) b].name, false) < 0; };

    for (size_t pass = 0; pass < order.size(); ++pass)
        for (size_t i = order.size() - 1; i > pass; --i)
            if (smaller (order[i], order[i - 1]))
                std::swap (order[i], order[i - 1]);

    size_t nextFolderSlot = 0;

    for (size_t i = 0; i < order.size(); ++i)
        if (rows[(size_t) order[i]].folder)
            std::rotate (order.begin() + (std::ptrdiff_t) nextFolderSlot++, order.begin() + (std::ptrdiff_t) i,
                         order.begin() + (std::ptrdiff_t) i + 1);

    return order;
}

const char* const fragments[] = { "a", "A", "b", "B", "z", "Z", "\xC3\xA9", "\xC3\x89", "\xC3\x9F", "\xCE\xA9", "\xCF\x89",
                                  "_", "-", ".", "!", "~", "(", " ", "  ", "\t", "0", "00", "007", "1", "01", "9", "10",
                                  "100", "2", "20", "x1y", "x01y", "Crunch", "crunch", "Lead 2", "Lead 10" };

juce::String randomName (juce::Random& random)
{
    juce::String name;
    const int parts = 1 + random.nextInt (4);

    for (int i = 0; i < parts; ++i)
        name << juce::String::fromUTF8 (fragments[random.nextInt ((int) std::size (fragments))]);

    return name;
}

TEST (PresetRowOrder, isTheOrderOfTheStableExchangeSortItReplaced)
{
    // Written out: what the browser has always shown for these.
    const std::vector<Row> table { { "item10", false }, { "Item9", false }, { "deeper", true }, { "item9", false },
                                   { "B", false },      { "a", true },      { "item 9", false }, { "item09", false } };
    std::vector<juce::String> shown;
    for (const auto index : displayOrder (table))
        shown.push_back (table[(size_t) index].name);
    EXPECT_EQ (shown, (std::vector<juce::String> { "a", "deeper", "B", "item 9", "item09", "Item9", "item9", "item10" }));

    juce::Random random (20240531);

    for (int round = 0; round < 200; ++round)
    {
        std::vector<Row> rows ((size_t) (1 + random.nextInt (120)));

        for (auto& row : rows)
            row = { randomName (random), random.nextInt (5) == 0 };

        ASSERT_EQ (displayOrder (rows), exchangeSortOrder (rows)) << "round " << round;
    }
}

} // namespace
