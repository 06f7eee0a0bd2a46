#pragma once

// A window on the (virtual) display that holds the component under test and records what
// JUCE repaints in it. Every repaint that reaches the window's peer is painted through the
// window's paintOverChildren with the repainted region as the clip, so the probe sees each
// paint pass and measures its region in cells of 4 x 4 pixels; tests read how many passes ran and
// how much of the window they covered while the component should have been still.
//
// A wait of its own tells when the repaints asked for so far have been painted: the peer
// paints every region pending at once, so a marker cell asked for now is painted together
// with the earlier ones or after them. The marker's pass and cell are not recorded.

#include "MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>

namespace repaintprobe
{

class RepaintProbe : public juce::Component
{
public:
    static constexpr int cell = 4;

    // [message thread] Shows `content` at its size in a window of its own.
    explicit RepaintProbe (juce::Component& content)
    {
        setOpaque (true);
        addAndMakeVisible (content);
        setBounds (content.getBounds().withPosition (0, 0));
        content.setTopLeftPosition (0, 0);
        addToDesktop (0);
        setVisible (true);
    }

    ~RepaintProbe() override { removeAllChildren(); }

    // [message thread] Runs the message loop until no paint pass has come for `quietMs`
    // (false when that takes longer than `timeoutMs`), then forgets what was recorded.
    bool settle (int quietMs = 200, int timeoutMs = 10000)
    {
        const auto start = std::chrono::steady_clock::now();
        int quietSince = passes;
        auto quietStart = std::chrono::steady_clock::now();

        for (;;)
        {
            messagepump::pumpFor (10);
            const auto now = std::chrono::steady_clock::now();

            if (passes != quietSince)
            {
                quietSince = passes;
                quietStart = now;
            }
            else if (now - quietStart >= std::chrono::milliseconds (quietMs))
            {
                reset();
                return true;
            }

            if (now - start > std::chrono::milliseconds (timeoutMs))
                return false;
        }
    }

    // [message thread] Runs the message loop until every repaint asked for before the call
    // has been painted (the evidence, before checking that nothing was repainted, that a
    // repaint would have shown); false after `timeoutMs`.
    bool waitUntilRepaintsPainted (int timeoutMs = 20000)
    {
        markerPending = true;
        repaint (markerCell());
        const bool painted = messagepump::pumpUntil ([this] { return ! markerPending; }, timeoutMs);
        markerPending = false;
        return painted;
    }

    // [message thread] Forgets the recorded passes.
    void reset()
    {
        passes = 0;
        paintedArea = 0;
        paintedBounds = {};
    }

    int getPasses() const noexcept { return passes; }
    // Pixels repainted over all passes since the last reset (counted in cells of the
    // region's bounds that the region meets).
    juce::int64 getPaintedArea() const noexcept { return paintedArea; }
    // The union of every repainted region since the last reset.
    juce::Rectangle<int> getPaintedBounds() const noexcept { return paintedBounds; }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    void paintOverChildren (juce::Graphics& g) override
    {
        const auto clip = g.getClipBounds();
        const bool markerPass = markerPending && g.clipRegionIntersects (markerCell());
        markerPending = markerPending && ! markerPass;
        bool recorded = false;

        for (int y = clip.getY(); y < clip.getBottom(); y += cell)
            for (int x = clip.getX(); x < clip.getRight(); x += cell)
            {
                const auto piece = juce::Rectangle<int> (x, y, cell, cell).getIntersection (clip);

                if ((markerPass && markerCell().contains (piece)) || ! g.clipRegionIntersects (piece))
                    continue;

                recorded = true;
                paintedArea += (juce::int64) piece.getWidth() * piece.getHeight();
                paintedBounds = paintedBounds.isEmpty() ? piece : paintedBounds.getUnion (piece);
            }

        passes += recorded || ! markerPass ? 1 : 0;
    }

private:
    static juce::Rectangle<int> markerCell() { return { 0, 0, cell, cell }; }

    bool markerPending = false;
    int passes = 0;
    juce::int64 paintedArea = 0;
    juce::Rectangle<int> paintedBounds;
};

} // namespace repaintprobe
