/*
 * Draws the panel's small child components and decodes its thumbnails away from the message
 * thread. The theme-dependent paint code picks its dark or light values when it runs, so a repaint
 * follows an appearance change, whereas the loading spinner's colours and the logo's drawable are
 * set beforehand and have to be set again. A thumbnail job loads one image on a pool thread, then
 * posts a message that fills the image cache and tells the panel.
 */
#include "ui/browser/ToneBrowserComponentParts.h"

#include "ui/KeyboardClick.h"
#include "ui/ProcessFlags.h"
#include "ui/Theme.h"

#include "PelorinThemeBinaryData.h"

namespace Karvo::Pelorin::ToneBrowser
{

namespace
{
// The character is spelled as UTF-8 bytes and needs CharPointer_UTF8, because juce::String expects
// plain ASCII from a bare char pointer.
juce::String crossGlyph() { return juce::String (juce::CharPointer_UTF8 ("\xe2\x9c\x95")); }

bool enabledWithParents (const juce::Component& c)
{
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
        if (! p->isEnabled())
            return false;
    return true;
}

juce::Colour shadowColour() { return juce::Colour (darkAppearanceActive ? 0xFF000000 : 0xFF778391); }

// Draws the shadow of a rectangle lying outside the visible area, so that only its blur falls
// inwards; the caller's clip has to hide the rest. In the dark theme the top strip ends at y -8,
// and with offset 6 and radius 17 its shadow fades out at about y 15.
void innerShadow (juce::Graphics& g, juce::Rectangle<int> strip, juce::uint32 dark, juce::uint32 bright, int radiusDark, int radiusBright,
                  juce::Point<int> offsetDark, juce::Point<int> offsetBright)
{
    const bool d = darkAppearanceActive;
    juce::DropShadow shadow (juce::Colour (d ? dark : bright), d ? radiusDark : radiusBright, d ? offsetDark : offsetBright);
    shadow.drawForRectangle (g, strip);
}
} // namespace

void ToneBrowserComponent::FilterSectionDivider::paint (juce::Graphics& g)
{
    if (getHeight() - 8 > 0)
        Theme::paintSectionDivider (g, (float) getWidth() / 2, 4.0f, (float) getHeight() - 4);
}

ToneBrowserComponent::SearchClearButton::SearchClearButton() : juce::Button ("Clear search")
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
}

bool ToneBrowserComponent::SearchClearButton::keyPressed (const juce::KeyPress& key)
{
    // juce::Button's own handler is not called, so the helper alone decides here whether Return
    // clicks.
    return clickOnReturnDuringKeyboardNavigation (*this, key);
}

void ToneBrowserComponent::SearchClearButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // In the 24 px square given by resized() the disc is 18 px wide. Half its height as corner
    // radius makes the focus outline a circle.
    const auto area = getLocalBounds().reduced (3).toFloat();
    if (highlighted || down)
    {
        g.setColour (Theme::window.get().interpolatedWith (Theme::accent.get(), down ? 0.2f : 0.12f)
                         .withAlpha ((juce::uint8) (enabledWithParents (*this) ? 0xEB : 0x47)));
        g.fillEllipse (area);
    }
    g.setColour ((highlighted ? Theme::accent.get() : Theme::mutedText.get()).withAlpha ((juce::uint8) (down ? 0xF2 : 0xC7)));
    g.setFont (juce::Font (14.5f));
    g.drawFittedText (crossGlyph(), getLocalBounds().reduced (2), juce::Justification::centred, 1, 1.0f);
    Theme::paintFocusOutline (g, area, area.getHeight() / 2, hasKeyboardFocus (true));
}

ToneBrowserComponent::ViewModeButton::ViewModeButton (const juce::String& name, const char* svgData, int svgSize) : juce::Button (name)
{
    icon = juce::Drawable::createFromImageData (svgData, (size_t) svgSize);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

bool ToneBrowserComponent::ViewModeButton::keyPressed (const juce::KeyPress& key)
{
    return clickOnReturnDuringKeyboardNavigation (*this, key);
}

void ToneBrowserComponent::ViewModeButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool dark = darkAppearanceActive;
    const bool on = getToggleState();
    const bool enabled = enabledWithParents (*this);
    const auto base = findColour (on ? juce::TextButton::buttonOnColourId : juce::TextButton::textColourOffId);

    // The order settles the cases: the toggled state replaces the hover tint, while pressing and
    // disabling then change the fill that results.
    float t = highlighted ? 0.09f : 0.045f;
    if (on)
        t = dark ? 0.18f : 0.42f;
    auto fill = Theme::window.get().interpolatedWith (base, t);
    if (down)
        fill = fill.brighter (0.05f);
    if (! enabled)
        fill = fill.withAlpha ((juce::uint8) 0x6B);
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (fill);
    g.fillRoundedRectangle (bounds.reduced (1.0f), 4.0f);

    float alpha = highlighted ? 0.38f : 0.22f;
    if (on)
        alpha = dark ? 0.78f : 0.94f;
    if (! enabled)
        alpha = 0.18f;
    g.setColour (base.withAlpha (alpha));
    g.drawRoundedRectangle (1.5f, 1.5f, bounds.getWidth() - 3, bounds.getHeight() - 3, 4.0f, on ? (dark ? 1.1f : 1.45f) : 0.8f);
    Theme::paintFocusOutline (g, bounds.reduced (1.0f), 5.0f, hasKeyboardFocus (true));

    // The icon is inset by 9 px at the sides and 7 px above and below, so 19 x 15 is the smallest
    // size that leaves it a pixel. The drawable is null if the SVG could not be read.
    if (icon != nullptr && getWidth() >= 19 && getHeight() >= 15)
    {
        auto colour = findColour (on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
        if (on && ! dark)
            colour = juce::Colour (0xFF182331);
        if (! enabled)
            colour = colour.withAlpha ((juce::uint8) 0x7A);
        // The same drawable serves later paints, so the recolouring is undone after drawing;
        // otherwise the next replaceColour would find no black to replace.
        icon->replaceColour (juce::Colours::black, colour);
        icon->drawWithin (g, juce::Rectangle<float> (9, 7, bounds.getWidth() - 18, bounds.getHeight() - 14), juce::RectanglePlacement::centred, 1.0f);
        icon->replaceColour (colour, juce::Colours::black);
    }
}

ToneBrowserComponent::LoadingIndicatorComponent::LoadingIndicatorComponent (const juce::String& t, bool isCompact) : text (t), compact (isCompact)
{
    spinner.setInterceptsMouseClicks (false, false);
    spinner.trackColour = Theme::pick (0x8F29302E, 0x8FB6C0CE);
    spinner.arcColour = Theme::accent.get();
    spinner.setSpinning (true);
    addAndMakeVisible (spinner);
}

void ToneBrowserComponent::LoadingIndicatorComponent::visibilityChanged() { spinner.setSpinning (isVisible()); }
void ToneBrowserComponent::LoadingIndicatorComponent::parentHierarchyChanged() { spinner.setSpinning (isShowing() || isVisible()); }

void ToneBrowserComponent::LoadingIndicatorComponent::resized()
{
    // Spinner and text form one centred block whose sizes paint() repeats: 42 + 188 = 230 px, or
    // 30 + 160 = 190 px when compact. At width 630 the spinner starts at 200 and the text at 242,
    // so both methods have to change together.
    const int w = getWidth(), h = getHeight();
    if (compact)
        spinner.setBounds ((w - 190) / 2, (h - 28) / 2, 30, 28);
    else
        spinner.setBounds ((w - 230) / 2, (h - 64) / 2, 42, 64);
}

void ToneBrowserComponent::LoadingIndicatorComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;
    if (! compact)
    {
        g.setColour (Theme::pick (0xD10B0E0E, 0xD1F0F3F8));
        g.fillRoundedRectangle (0.5f, 0.5f, (float) w - 1, (float) h - 1, 8.0f);
        g.setColour (Theme::text.get());
        g.setFont (Theme::makeFont (3, juce::Font::bold));
        g.drawFittedText (text, { (w - 230) / 2 + 42, (h - 64) / 2, 188, 64 }, juce::Justification::centredLeft, 1);
    }
    else
    {
        g.setColour (Theme::mutedText.get());
        g.setFont (Theme::makeFont (1, juce::Font::bold));
        g.drawFittedText (text, { (w - 190) / 2 + 30, (h - 28) / 2, 160, 28 }, juce::Justification::centredLeft, 1);
    }
}

void ToneBrowserComponent::BrowseLoginCardComponent::paint (juce::Graphics& g)
{
    const float w = (float) juce::jmax (getWidth() - 1, 0), h = (float) juce::jmax (getHeight() - 1, 0);
    if (w <= 0 || h <= 0)
        return;
    const bool dark = darkAppearanceActive;
    // The shadow falls outside the card's own bounds, so it is painted by the panel.
    juce::ColourGradient body (juce::Colour (dark ? 0xF50B0E0E : 0xF5F0F3F8), w / 2 + 0.5f, 0.5f,
                               juce::Colour (dark ? 0xF00A0D0E : 0xF0E3E8F0), w / 2 + 0.5f, h + 0.5f, false);
    body.addColour (0.55, juce::Colour (dark ? 0xC7111311 : 0xE6DBE2EC));
    g.setGradientFill (body);
    g.fillRoundedRectangle (0.5f, 0.5f, w, h, 8.0f);
    // The highlight leaves out about 8 px at each end for the rounded corners, so a card too
    // narrow for that gets none.
    if (w - 7.5f > 8.5f)
    {
        g.setColour (juce::Colour (dark ? 0x0FFFFFFF : 0x61F8FBFF));
        g.fillRect (8.5f, 1.0f, w - 16, 1.0f);
    }
    g.setColour (juce::Colour (dark ? 0xBD29302E : 0xDBB6C0CE));
    g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax (w - 1, 0.0f), juce::jmax (h - 1, 0.0f), 8.0f, 1.0f);
}

void ToneBrowserComponent::ResultsViewportOverlay::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;
    const bool dark = darkAppearanceActive;
    const float W = (float) juce::jmax (w - 1, 0), H = (float) juce::jmax (h - 1, 0);
    const auto k = shadowColour();
    {
        // The clip holds the shadows and gradients inside the rounded frame. The saved state ends
        // with this block, so the focus outline below is not clipped.
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addRoundedRectangle (0.5f, 0.5f, W, H, 6.0f);
        g.reduceClipRegion (clip);

        // The strips lie 8 px outside each edge and leave out 8 px at both ends; jmax keeps their
        // lengths from going negative.
        const int sw = juce::jmax (w, 16) - 16, sh = juce::jmax (h, 16) - 16;
        innerShadow (g, { 8, -18, sw, 10 }, 0xC7000000, 0x75778391, 17, 13, { 0, 6 }, { 0, 5 });
        innerShadow (g, { 8, h + 8, sw, 10 }, 0xA8000000, 0x61778391, 16, 12, { 0, -6 }, { 0, -5 });
        innerShadow (g, { -18, 8, 10, sh }, 0x99000000, 0x57778391, 15, 11, { 6, 0 }, { 5, 0 });
        innerShadow (g, { w + 8, 8, 10, sh }, 0x99000000, 0x57778391, 15, 11, { -6, 0 }, { -5, 0 });

        // Each gradient is strongest at its edge and reaches alpha 0 at depth t or l. For H = 400
        // in the dark theme the bottom band begins at 380.5.
        const float t = dark ? 20.0f : 16.0f;
        g.setGradientFill (juce::ColourGradient (juce::Colour (dark ? 0xC7000000 : 0x7A778391), 0, -1.5f, k.withAlpha (0.0f), 0, t + 0.5f, false));
        g.fillRect (0.5f, -1.5f, W, t + 2);
        g.setGradientFill (juce::ColourGradient (k.withAlpha (0.0f), 0, H + 0.5f - t, juce::Colour (dark ? 0xAD000000 : 0x6B778391), 0, H + 2.5f, false));
        g.fillRect (0.5f, H + 0.5f - t, W, t + 2);
        const float l = dark ? 16.0f : 12.0f;
        const auto side = juce::Colour (dark ? 0x8A000000 : 0x52778391);
        g.setGradientFill (juce::ColourGradient (side, 0.5f, 0, k.withAlpha (0.0f), l + 0.5f, 0, false));
        g.fillRect (0.5f, 0.5f, l, H);
        g.setGradientFill (juce::ColourGradient (k.withAlpha (0.0f), W + 0.5f - l, 0, side, W + 0.5f, 0, false));
        g.fillRect (W + 0.5f - l, 0.5f, l, H);

        g.setColour (juce::Colour (dark ? 0x57000000 : 0x38778391));
        g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax (W - 1, 0.0f), juce::jmax (H - 1, 0.0f), 6.0f, 1.2f);
        g.setColour (juce::Colour (dark ? 0x7A29302E : 0x94B6C0CE));
        g.drawRoundedRectangle (0.5f, 0.5f, W, H, 6.0f, 0.9f);
    }
    // The bar is the viewport's child, so its bounds are converted to this component's
    // coordinates. focusOfChildComponentChanged() repaints this area when the bar gains or loses
    // the focus.
    auto* bar = viewport.getVerticalScrollBar().isVisible() ? &viewport.getVerticalScrollBar() : nullptr;
    if (bar != nullptr && bar->hasKeyboardFocus (true))
        Theme::paintFocusOutline (g, getLocalArea (bar, bar->getLocalBounds()).reduced (1).toFloat(), 4.0f, true);
}

ToneBrowserComponent::Tone3000LogoComponent::Tone3000LogoComponent()
{
    setInterceptsMouseClicks (false, false);
    rebuild();
}

// The SVG is parsed afresh each time because replaceColour changes the drawable for good: after a
// light rebuild its white parts could not be told apart again for the dark theme.
void ToneBrowserComponent::Tone3000LogoComponent::rebuild()
{
    drawable = juce::Drawable::createFromImageData (PelorinThemeBinaryData::tone3000logo_svg, (size_t) PelorinThemeBinaryData::tone3000logo_svgSize);
    if (drawable != nullptr && ! darkAppearanceActive)
        drawable->replaceColour (juce::Colours::white, Theme::text.get());
    repaint();
}

void ToneBrowserComponent::Tone3000LogoComponent::paint (juce::Graphics& g)
{
    if (drawable != nullptr)
        drawable->drawWithin (g, getLocalBounds().toFloat(),
                              juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
}

void ToneBrowserComponent::PopupDismissOverlay::mouseDown (const juce::MouseEvent&)
{
    // The callback is copied and posted, so it runs after this handler has returned and can delete
    // the overlay. What it captures has to be still valid by then.
    auto dismiss = onDismiss;
    if (dismiss)
        juce::MessageManager::callAsync ([dismiss] { dismiss(); });
}

void ToneBrowserComponent::PopupDismissOverlay::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0x82000000)); }

ToneBrowserComponent::ThumbnailLoadJob::ThumbnailLoadJob (juce::String path, juce::int64 key, ToneBrowserComponent* o)
    : juce::ThreadPoolJob ("TONE3000 thumbnail load"), imagePath (std::move (path)), hashCode (key), owner (o)
{
}

juce::ThreadPoolJob::JobStatus ToneBrowserComponent::ThumbnailLoadJob::runJob()
{
    // Checked only before decoding, so a load that has begun runs to its end. Leaving here posts
    // no message.
    if (shouldExit())
        return jobHasFinished;
    auto image = juce::ImageFileFormat::loadFrom (juce::File (imagePath));
    // The message may run after the job is gone, so it gets copies instead of the job itself. The
    // weak reference is followed only on the message thread.
    auto weakOwner = owner;
    const auto key = hashCode;
    juce::MessageManager::callAsync ([weakOwner, key, image]() mutable
    {
        // A valid image is cached even if the panel has gone. A failed load skips the cache, yet
        // the panel is still told, so it learns that the key is done.
        if (image.isValid())
            juce::ImageCache::addImageToCache (image, key);
        if (auto* panel = weakOwner.get())
            panel->thumbnailArrived (key);
    });
    return jobHasFinished;
}

} // namespace Karvo::Pelorin::ToneBrowser
