/*
 * Polls a peak callback from a timer, moves the displayed levels and clip holds by the elapsed
 * time, and draws them as bars beside a decibel scale. A tick reads at most one snapshot, turns
 * the time since the last tick into a step and passes both to advanceWith, which repaints only if
 * the drawn state changed. Visibility and hierarchy changes start or stop the timer, and the tick
 * checks again for what those callbacks do not report. A lastTickMs of 0 means there is no earlier
 * tick to measure from.
 */
#include "LevelMeterComponent.h"

#include "ui/Theme.h"

#include <cmath>

namespace Karvo::Pelorin
{

LevelMeterComponent::LevelMeterComponent()
{
    setInterceptsMouseClicks (false, false);
    updatePolling();
}

LevelMeterComponent::~LevelMeterComponent()
{
    stopTimer();
    snapshotProvider = nullptr;
}

void LevelMeterComponent::setScaleSide (ScaleSide side)
{
    scaleSide = side;
    repaint();
}

void LevelMeterComponent::updatePolling()
{
    if (isShowing())
    {
        if (! isTimerRunning())
            startTimer (tickIntervalMs);
        return;
    }
    stopTimer();
    // Forgets the previous tick, so the first one after showing again takes the default step and
    // not the time spent hidden.
    lastTickMs = 0.0;
}

void LevelMeterComponent::visibilityChanged()
{
    updatePolling();
}

void LevelMeterComponent::parentHierarchyChanged()
{
    updatePolling();
}

double LevelMeterComponent::takeStep (double nowMs)
{
    // A 16 ms gap gives 0.016 s. A 400 ms stall is cut to 0.05 s, so a bar falls at most 1.7 dB in
    // one tick, and a clock running backwards gives 0.
    const auto dt = lastTickMs > 0.0 ? juce::jlimit (0.0, 0.05, (nowMs - lastTickMs) * 0.001) : 1.0 / 60.0;
    lastTickMs = nowMs;
    return dt;
}

void LevelMeterComponent::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();

    // Hiding a parent calls neither visibilityChanged nor parentHierarchyChanged here, so the tick
    // looks for itself. The timer keeps running, which lets the meter resume when the parent is
    // shown again.
    if (! isShownInItsWindow())
    {
        lastTickMs = 0.0;
        return;
    }

    // A meter resting on its floor reads first: a silent reading leaves it as it is, shown
    // or minimised, and the step after a resting tick never matters (a rise is immediate
    // and no clip mark is left to count down).
    const bool resting = displayedLevelDb[0] == floorDb && displayedLevelDb[1] == floorDb && clipHoldSeconds[0] == 0.0
                         && clipHoldSeconds[1] == 0.0;
    // A snapshot taken here is reused below, because a second read in the same tick would find the
    // peaks already cleared. Exact comparison with the floor works since advanceChannel clamps to
    // that very value. Levels start at -60, so a new meter does not count as resting until its
    // first advance.
    const auto snapshot = resting ? std::optional<LevelMeterSource::Snapshot> (readSnapshot()) : std::nullopt;

    if (snapshot && keepsAtRest (*snapshot))
    {
        lastTickMs = now;
        return;
    }

    // Past the checks above, this can only mean a minimised window; the levels stay frozen until
    // it is restored.
    if (! isShowing())
    {
        lastTickMs = 0.0;
        return;
    }
    advanceWith (snapshot ? *snapshot : readSnapshot(), takeStep (now));
}

bool LevelMeterComponent::isShownInItsWindow() const
{
    for (auto* component = static_cast<const juce::Component*> (this); component != nullptr; component = component->getParentComponent())
        if (! component->isVisible())
            return false;
    return getPeer() != nullptr;
}

bool LevelMeterComponent::keepsAtRest (const LevelMeterSource::Snapshot& snapshot) const noexcept
{
    // Mirrors the tests in advanceChannel, so both agree on what leaves the floor: a peak of 0.004
    // is about -47.96 dB and counts, 0.003 is about -50.5 dB and is silent. The negated form also
    // makes a NaN silent.
    const auto silent = [] (float peak) { return ! (peak > 0.0f && 20.0 * std::log10 ((double) peak) > floorDb); };
    const int channels = snapshot.numChannels >= 2 ? 2 : 1;
    // A changed channel count alters the drawing even in silence, so it must not end the tick
    // early.
    return channels == displayedChannels && silent (snapshot.peak0) && (channels == 1 || silent (snapshot.peak1));
}

void LevelMeterComponent::advanceChannel (int channel, float peak, double dt)
{
    auto& level = displayedLevelDb[(size_t) channel];
    auto& hold = clipHoldSeconds[(size_t) channel];

    auto target = floorDb;
    bool holdSet = false;
    if (peak > 0.0f)
    {
        const auto db = 20.0 * std::log10 ((double) peak);
        if (db > floorDb)
        {
            target = db;
            if (db >= 0.0)
            {
                hold = clipHoldTimeSeconds;
                holdSet = true;
            }
        }
    }
    if (! holdSet)
        hold = juce::jmax (0.0, hold - dt);

    level = target >= level ? target : juce::jmax (floorDb, level - fallDbPerSecond * dt);
}

LevelMeterSource::Snapshot LevelMeterComponent::readSnapshot()
{
    LevelMeterSource::Snapshot snapshot;
    snapshot.peak0 = 0.0f;
    snapshot.peak1 = 0.0f;
    snapshot.numChannels = 1;
    // Without a provider the reading is one silent channel, so the bars sink to the floor.
    if (snapshotProvider)
        snapshot = snapshotProvider();
    return snapshot;
}

void LevelMeterComponent::advance (double dt)
{
    advanceWith (readSnapshot(), dt);
}

void LevelMeterComponent::advanceWith (const LevelMeterSource::Snapshot& snapshot, double dt)
{
    displayedChannels = snapshot.numChannels >= 2 ? 2 : 1;
    advanceChannel (0, snapshot.peak0, dt);
    // In mono the second channel is fed silence, so its level and hold run out. Otherwise it could
    // never come to rest, and an old level would reappear on a return to stereo.
    advanceChannel (1, displayedChannels == 2 ? snapshot.peak1 : 0.0f, dt);

    // The meter is transparent, so each repaint also repaints the panel behind it: a tick
    // that would draw the same pixels (a silent meter on its floor) is not repainted.
    const auto drawn = drawnState();
    // The stored state is empty before the first advance and then equals nothing, so the first one
    // always repaints.
    if (lastRepaintedState == drawn)
        return;
    lastRepaintedState = drawn;
    repaint();
}

LevelMeterComponent::DrawnState LevelMeterComponent::drawnState() const noexcept
{
    DrawnState state;
    state.channels = displayedChannels;
    for (int channel = 0; channel < displayedChannels; ++channel)
    {
        // Clamped as in paint, so a move from 15 to 13 dB, both drawn at 12, causes no repaint. An
        // undrawn second channel is left out for the same reason.
        state.levelDb[(size_t) channel] = juce::jlimit (floorDb, 12.0, displayedLevelDb[(size_t) channel]);
        state.clipShown[(size_t) channel] = clipHoldSeconds[(size_t) channel] > 0.0;
    }
    return state;
}

void LevelMeterComponent::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth(), H = (float) getHeight();
    const auto a = juce::jmax (W - 2.0f, 0.0f), h = juce::jmax (H - 2.0f, 0.0f);
    // The scale takes its width first, then the gap, then the bar area. A width of 40 gives a =
    // 38, s = 26, gap = 3 and b = 9, so the track is 8 wide; at 20 the scale uses all 18 and no
    // track is left.
    const auto s = juce::jmin (a, 26.0f);
    const auto gap = juce::jmin (a - s, 3.0f);
    const auto b = a - s - gap;

    const bool scaleLeft = scaleSide == ScaleSide::left;
    const auto scaleX = scaleLeft ? 1.0f : 1.0f + a - s;
    const auto barAreaX = scaleLeft ? 1.0f + s + gap : 1.0f;

    const auto t = juce::jmin (b, 8.0f);
    const juce::Rectangle<float> track (barAreaX + (b - t) / 2.0f, 1.0f, t, h);
    const auto r = juce::jmin (4.0f, 0.45f * t);
    g.setColour (Theme::pick (0xBD040708, 0xF0CAD1DA));
    g.fillRoundedRectangle (track, r);
    g.setColour (Theme::pick (0xC74E5149, 0xC7B6C0CE));
    // The half-pixel offset keeps the 1 px outline inside the track.
    g.drawRoundedRectangle (track.getX() + 0.5f, track.getY() + 0.5f, juce::jmax (t - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), r, 1.0f);

    const int channels = displayedChannels;
    // In an 8 px track, one channel gets an inset of 3 and a 2 px bar; two channels get an inset
    // of 1.5 and, after the 1 px gap, also 2 px each.
    const float inset = channels == 2 ? 1.5f : (t - juce::jlimit (1.0f, 2.0f, t - 2.0f)) / 2.0f;
    const float barGap = channels == 2 ? 1.0f : 0.0f;
    const float barRadius = channels == 2 ? 1.0f : 2.5f;
    const auto innerX = track.getX() + inset;
    const auto innerW = juce::jmax (t - 2.0f * inset, 0.0f);
    const auto barWidth = juce::jmax ((innerW - barGap) / (float) channels, 1.0f);
    const auto barTop = track.getY() + 4.0f;
    const auto barHeight = juce::jmax (h - 8.0f, 0.0f);
    const auto bottom = barTop + barHeight;
    // Maps -48 to the bottom and +12 to the top of the bar: 0 dB sits at 48 / 60 = 0.8 of the
    // height and -12 dB at 0.6.
    auto yOf = [&] (double db) { return bottom - (float) juce::jlimit (0.0, 1.0, (db + 48.0) / 60.0) * barHeight; };

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto barX = innerX + (float) channel * (barWidth + barGap);
        {
            juce::Graphics::ScopedSaveState state (g);
            juce::Path clip;
            clip.addRoundedRectangle (barX, barTop, barWidth, barHeight, barRadius);
            g.reduceClipRegion (clip);

            const auto level = juce::jlimit (-48.0, 12.0, displayedLevelDb[(size_t) channel]);
            auto fillBetween = [&] (double upperDb, double lowerDb, juce::uint32 colour)
            {
                const auto top = yOf (upperDb), low = yOf (lowerDb);
                g.setColour (juce::Colour (colour));
                g.fillRect (juce::Rectangle<float> (barX, top, barWidth, juce::jmax (low - top, 0.0f)));
            };
            // Each band is filled only as far as the level reaches: at -6 dB the first runs from
            // -48 to -12, the second from -12 to -6, and the third is skipped.
            if (juce::jmin (level, -12.0) > -48.0)
                fillBetween (juce::jmin (level, -12.0), -48.0, 0xFF35D36D);
            if (juce::jmin (level, 0.0) > -12.0)
                fillBetween (juce::jmin (level, 0.0), -12.0, 0xFFFFC247);
            if (level > 0.0)
                fillBetween (level, 0.0, 0xFFFF533E);
        }
        if (clipHoldSeconds[(size_t) channel] > 0.0)
        {
            g.setColour (juce::Colour (0xF2FF533E));
            g.fillRoundedRectangle (barX, barTop, barWidth, juce::jmin (barHeight, 4.0f), 2.0f);
        }
    }

    g.setFont (Theme::makeFont (0, 0));
    const auto labelWidth = s - juce::jmin (s, 1.0f);
    for (int mark : { -48, -36, -24, -12, 0, 12 })
    {
        const auto markY = yOf ((double) mark);
        if (mark == 0)
        {
            g.setColour (juce::Colour (0x85FFFFFF));
            g.drawLine (innerX, markY, innerX + innerW, markY, 0.9f);
        }
        // Centres the 10 px label on its mark but keeps it inside the meter. With h = 100 the +12
        // label would start at 0 and is moved to 1, and the -48 label moves from 92 to 91.
        const auto top = juce::jmax (1.0f, juce::jmin (markY - 5.0f, 1.0f + h - 10.0f));
        const auto boxX = scaleLeft ? scaleX : scaleX + juce::jmin (s, 1.0f);
        g.setColour (mark == 0 ? Theme::pick (0xEBFFF5E8, 0xEB182331) : Theme::pick (0xC7918A7A, 0xC76F7B8A));
        const auto text = mark > 0 ? "+" + juce::String (mark) : juce::String (mark);
        g.drawFittedText (text, juce::Rectangle<float> (boxX, top, labelWidth, 10.0f).toNearestInt(),
                          scaleLeft ? juce::Justification::centredRight : juce::Justification::centredLeft, 1);
    }
}

} // namespace Karvo::Pelorin
