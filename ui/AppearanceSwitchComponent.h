#pragma once

// The three-segment switch (AUTO, sun, moon) with which the user picks the appearance
// preference. It only shows the preference its owner sets and reports a click or key
// through onChange; the owner passes that on to AppearanceManager::setPreference and sets
// the preference shown again when the manager reports a change.

#include "ui/AppearancePreference.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Karvo::Pelorin
{

class AppearanceSwitchComponent : public juce::Component
{
public:
    // [message thread] Either icon may be null; its segment then shows "L" or "D".
    AppearanceSwitchComponent (std::unique_ptr<juce::Drawable> sun, std::unique_ptr<juce::Drawable> moon);
    ~AppearanceSwitchComponent() override;

    // [message thread] The segment (0 auto, 1 light, 2 dark) under a point, -1 for the
    // border and outside.
    int getSegmentAt (juce::Point<float> point) const;

    // [message thread] The segment rectangle of an index 0..2.
    juce::Rectangle<float> getSegmentBounds (int index) const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    // Return, left and right arrows during keyboard navigation; nothing else.
    bool keyPressed (const juce::KeyPress&) override;
    // It draws the focus ring itself: a change of focus repaints it.
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }

    std::unique_ptr<juce::Drawable> sunIcon;
    std::unique_ptr<juce::Drawable> moonIcon;
    // Called with the preference of a clicked segment or key; may be empty.
    std::function<void (AppearancePreference)> onChange;
    // The preference shown as selected; set by the owner.
    AppearancePreference preference = AppearancePreference::automatic;
    // The segment under the mouse, -1 for none.
    int hoveredSegment = -1;

private:
    int selectedIndex() const noexcept;
    void report (int index);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppearanceSwitchComponent)
};

} // namespace Karvo::Pelorin
