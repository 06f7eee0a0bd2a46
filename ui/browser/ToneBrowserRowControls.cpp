/*
 * Draws the small controls laid over a tone row and turns their key presses into actions on that
 * row. No control stores a pointer to its row: each looks it up among its parents when a key or
 * click arrives, then calls the row's public callbacks or scroll methods. Painting reads only the
 * button's own state, the theme and a global appearance flag, so whoever owns a button must set
 * its toggle state and flags before it shows the right picture. Keys that a control does not
 * consume return false and travel on to its parents.
 */
#include "ui/browser/ToneBrowserRowControls.h"

#include "ui/KeyboardClick.h"
#include "ui/ProcessFlags.h"
#include "ui/Theme.h"

namespace Karvo::Pelorin::ToneBrowser
{

namespace
{
// Null while the control has no row above it, so every caller checks the result before using it.
ToneBrowserRowComponent* rowOf (juce::Component& c) { return c.findParentComponentOfClass<ToneBrowserRowComponent>(); }

// The true argument also counts focus held by a child of the control.
bool focusedWithin (juce::Component& c) { return c.hasKeyboardFocus (true); }

// Escape inside the overlay card closes it; elsewhere it is left to the parents.
bool escapeClosesOverlay (juce::Component& c, const juce::KeyPress& key)
{
    // This comparison matches Escape without modifiers, whereas the Return checks below compare
    // the key code alone and so ignore modifiers here.
    if (key != juce::KeyPress::escapeKey)
        return false;
    auto* row = rowOf (c);
    return row != nullptr && row->getIsOverlayCard() && row->closeOrActivate();
}

void setupControl (juce::Component& c)
{
    c.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    c.setWantsKeyboardFocus (true);
}
} // namespace

ToneBrowserRowComponent::FavoriteToggleButton::FavoriteToggleButton()
{
    setupControl (*this);
    // A click only reports the gesture. The star stays as it was until the toggle state is set
    // from outside, so it cannot show a favourite that has not been confirmed.
    setClickingTogglesState (false);
}

bool ToneBrowserRowComponent::FavoriteToggleButton::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::returnKey)
        return clickOnReturnDuringKeyboardNavigation (*this, key);
    return escapeClosesOverlay (*this, key);
}

void ToneBrowserRowComponent::FavoriteToggleButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto centre = juce::Point<float> (w / 2, h / 2);
    // Leaves a 3-pixel margin on each side, and the clamps keep the radius from going negative in
    // a tiny button. At 30 by 30 the outer radius is 12 and the inner one 5.52.
    const float outer = juce::jmin (juce::jmax (w - 6, 0.0f), juce::jmax (h - 6, 0.0f)) / 2;
    juce::Path star;
    // Ten points, 36 degrees apart, alternate between outer tip and inner notch to make five tips.
    // With sine for x and negative cosine for y, angle 0 points straight up, so the first tip is
    // at the top.
    for (int i = 0; i < 10; ++i)
    {
        const float radius = (i % 2 == 0) ? outer : outer * 0.46f;
        const float angle = juce::degreesToRadians (36.0f * (float) i);
        const auto p = centre + juce::Point<float> (std::sin (angle) * radius, -std::cos (angle) * radius);
        if (i == 0)
            star.startNewSubPath (p);
        else
            star.lineTo (p);
    }
    star.closeSubPath();

    if ((highlighted || down) && favoriteInteractive)
    {
        g.setColour (Theme::window.get().withAlpha ((juce::uint8) (down ? 0xB8 : 0x85)));
        g.fillEllipse (1, 1, w - 2, h - 2);
    }
    const juce::PathStrokeType stroke (getToggleState() ? 1.1f : 1.35f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    if (getToggleState())
    {
        g.setColour (Theme::accent.get());
        g.fillPath (star);
        g.setColour (Theme::accent.get().brighter (0.28f));
        g.strokePath (star, stroke);
    }
    else
    {
        auto colour = Theme::mutedText.get().withAlpha ((juce::uint8) 0xB8);
        // Only the hollow star is dimmed when it is not interactive; a filled one keeps its full
        // colour.
        if (! favoriteInteractive)
            colour = colour.withMultipliedAlpha (0.46f);
        g.setColour (colour);
        g.strokePath (star, stroke);
    }
    Theme::paintFocusOutline (g, { 1, 1, w - 2, h - 2 }, 5.0f, focusedWithin (*this));
}

ToneBrowserRowComponent::ExpansionToggleButton::ExpansionToggleButton()
{
    setupControl (*this);
    setClickingTogglesState (false);
}

bool ToneBrowserRowComponent::ExpansionToggleButton::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        // Returning false outside keyboard navigation leaves Return to the parents.
        if (! keyboardNavigationActive)
            return false;
        if (auto* row = rowOf (*this))
        {
            // Closing wins when both callbacks are set. Return counts as handled even if neither
            // is, so it does not also reach the row.
            if (row->onCloseOverlay)
                row->onCloseOverlay();
            else if (row->onToggleModels)
                row->onToggleModels();
        }
        else
        {
            triggerClick();
        }
        return true;
    }
    return escapeClosesOverlay (*this, key);
}

void ToneBrowserRowComponent::ExpansionToggleButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const bool on = getToggleState();
    // The hover tint applies only while off, and pressing adds to either state: on and pressed
    // gives 0.28 + 0.08 = 0.36.
    float amount = on ? 0.28f : (highlighted ? 0.18f : 0.10f);
    if (down)
        amount += 0.08f;
    g.setColour (Theme::window.get().withAlpha (juce::jlimit (0.0f, 1.0f, amount)));
    g.fillRoundedRectangle (2, 2, juce::jmax (w - 4, 0.0f), juce::jmax (h - 4, 0.0f), 4.0f);
    if (on)
        g.setColour (Theme::accent.get().withAlpha ((juce::uint8) 0xD1));
    else
        g.setColour (Theme::mutedText.get().withAlpha ((juce::uint8) 0x75));
    g.drawRoundedRectangle (2.5f, 2.5f, juce::jmax (w - 5, 0.0f), juce::jmax (h - 5, 0.0f), 4.0f, on ? 1.1f : 0.8f);

    auto line = on ? Theme::accent.get().brighter (0.2f) : Theme::mutedText.get().brighter (darkAppearanceActive ? 0.28f : 0.05f);
    line = line.withAlpha ((juce::uint8) (isEnabled() && (getParentComponent() == nullptr || getParentComponent()->isEnabled()) ? 0xEB : 0x52));
    g.setColour (line);
    // Three bars inset by 9 pixels. At a height of 34 they lie at y = 9, 17 and 25; at 18 or less
    // in either direction the coordinates collapse to 9 instead of crossing over.
    const float right = w > 18 ? w - 9 : 9.0f;
    for (float y : { 9.0f, h > 18 ? h / 2 : 9.0f, h > 18 ? h - 9 : 9.0f })
        g.drawLine (9.0f, y, right, y, 1.25f);
    Theme::paintFocusOutline (g, { 2, 2, w - 4, h - 4 }, 5.0f, focusedWithin (*this));
}

ToneBrowserRowComponent::OverlayCloseButton::OverlayCloseButton() : juce::Button ("Close tone pack")
{
    setupControl (*this);
}

bool ToneBrowserRowComponent::OverlayCloseButton::keyPressed (const juce::KeyPress& key)
{
    // Replaces the base class handling, which would click on Return at any time.
    return clickOnReturnDuringKeyboardNavigation (*this, key);
}

void ToneBrowserRowComponent::OverlayCloseButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    if (highlighted || down)
    {
        g.setColour (Theme::window.get().withAlpha ((juce::uint8) (down ? 0xAD : 0x7A)));
        g.fillRoundedRectangle (1, 1, w - 2, h - 2, 5.0f);
    }
    g.setColour (Theme::mutedText.get());
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    // The escaped bytes are UTF-8 and need the explicit pointer type, because a plain char literal
    // is read as ASCII by juce::String.
    g.drawFittedText (juce::String (juce::CharPointer_UTF8 ("\xe2\x9c\x95")), getLocalBounds(), juce::Justification::centred, 1);
    Theme::paintFocusOutline (g, { 1, 1, w - 2, h - 2 }, 5.0f, focusedWithin (*this));
}

ToneBrowserRowComponent::ModelListScrollbarFocusComponent::ModelListScrollbarFocusComponent()
{
    setupControl (*this);
}

void ToneBrowserRowComponent::ModelListScrollbarFocusComponent::paint (juce::Graphics& g)
{
    Theme::paintFocusOutline (g, { 0.5f, 0.5f, (float) getWidth() - 1, (float) getHeight() - 1 }, 4.0f, focusedWithin (*this));
}

bool ToneBrowserRowComponent::ModelListScrollbarFocusComponent::keyPressed (const juce::KeyPress& key)
{
    auto* row = rowOf (*this);
    if (row == nullptr)
        return false;
    // Tested before the navigation flag, so Escape closes the overlay card even when keyboard
    // navigation is off.
    if (key == juce::KeyPress::escapeKey)
        return row->getIsOverlayCard() && row->closeOrActivate();
    if (! keyboardNavigationActive)
        return false;

    // A page step is the visible height less one line, which keeps one line in view for context: a
    // list 340 high moves by 306. The minimum of 68 makes the step at least one full line in a
    // very short list.
    const int page = juce::jmax (68, row->getModelListBounds().getHeight());
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::upKey)
        row->scrollModelListBy (-lineHeight);
    else if (code == juce::KeyPress::downKey)
        row->scrollModelListBy (lineHeight);
    else if (code == juce::KeyPress::pageUpKey)
        row->scrollModelListBy (lineHeight - page);
    else if (code == juce::KeyPress::pageDownKey)
        row->scrollModelListBy (page - lineHeight);
    else if (code == juce::KeyPress::homeKey)
        row->scrollModelListBy (-row->getModelListScroll());
    else if (code == juce::KeyPress::endKey)
        row->scrollModelListBy (row->getMaxModelListScroll() - row->getModelListScroll());
    else
        return false;
    return true;
}

ToneBrowserRowComponent::EmbeddedModelFocusButton::EmbeddedModelFocusButton() : juce::Button ("Model")
{
    // Mouse events pass through to the row, which does the hover and click handling for the
    // painted lines.
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (true);
    onClick = [this]
    {
        auto* row = rowOf (*this);
        // The index is checked at click time because it starts at -1 and the row's models can be
        // replaced by a refresh.
        if (row != nullptr && lineIndex >= 0 && lineIndex < row->getModels().size() && row->onModelChosen)
            row->onModelChosen (row->getModels().getReference (lineIndex));
    };
}

bool ToneBrowserRowComponent::EmbeddedModelFocusButton::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::returnKey)
        return clickOnReturnDuringKeyboardNavigation (*this, key);
    if (key == juce::KeyPress::escapeKey)
        if (auto* row = rowOf (*this))
            return row->closeOrActivate();
    return false;
}

void ToneBrowserRowComponent::EmbeddedModelFocusButton::paintButton (juce::Graphics& g, bool, bool)
{
    Theme::paintFocusOutline (g, { 1, 1, (float) juce::jmax (getWidth() - 2, 0), (float) juce::jmax (getHeight() - 2, 0) }, 4.0f,
                              focusedWithin (*this));
}

} // namespace Karvo::Pelorin::ToneBrowser
