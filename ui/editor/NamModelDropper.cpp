/*
 * Draws one slot's card and turns drops, clicks and the star into callbacks or a direct model
 * load. A model or impulse-response report leads to refreshFromController, which checks the
 * current file, reconsiders the clear button, lays out the control row and repaints. Titles and
 * details are not stored: isLoaded and paint ask getDisplayInfo afresh. Artwork is kept, since
 * decoding is slow: refreshCurrentFile starts it on another thread, and artworkLoaded tints the
 * result once for later paints.
 */
#include "NamModelDropper.h"
#include "TileTextLayout.h"

#include "ui/ProcessFlags.h"
#include "ui/Theme.h"
#include "ui/ThemeDrawable.h"

#include <PelorinThemeBinaryData.h>

namespace Karvo::Pelorin
{

namespace
{

// Asks for the icon's opaque black to be replaced by the colour. When the drawable cannot be made
// the result is nullptr, so callers must accept a missing icon.
std::unique_ptr<juce::Drawable> trashIconIn (juce::Colour colour)
{
    auto icon = makeThemeDrawable (PelorinThemeBinaryData::trash_svg, PelorinThemeBinaryData::trash_svgSize);
    return icon == nullptr ? nullptr : recolouredCopy (*icon, { { 0xFF000000, colour } });
}

// Each token is compared as a suffix without regard to case, so amp.WAV matches .wav. Empty
// tokens, as left by a trailing semicolon, are skipped because hasFileExtension takes an empty
// string to mean a file without an extension.
bool extensionMatches (const juce::File& file, const juce::String& wildcard)
{
    for (const auto& extension : juce::StringArray::fromTokens (wildcard, ";", {}))
        if (extension.isNotEmpty() && file.hasFileExtension (extension))
            return true;

    return false;
}

// The side is the smaller of slot width and row height, so a 16 pixel slot in a 20 pixel row gives
// a centred 16 by 16 square. An empty slot gives an empty square.
juce::Rectangle<int> squareIn (juce::Rectangle<int> slot, int rowHeight)
{
    const int side = juce::jmin (slot.getWidth(), rowHeight);
    return juce::Rectangle<int> (side, side).withCentre (slot.getCentre());
}

} // namespace

NamModelDropper::NamModelDropper (Karvo::NeuralAmpLoader::Access& modelAccess, Karvo::Pelorin::CabImpulseAccess* impulse,
                                  std::function<void (const juce::File&)> dropped, std::function<juce::File()> currentFile,
                                  std::function<AssetDropperDisplayInfo()> displayInfo, std::function<void()> clear, Labels tileLabels)
    : access (&modelAccess),
      impulseAccess (impulse),
      onFileDropped (std::move (dropped)),
      getCurrentFile (std::move (currentFile)),
      getDisplayInfo (std::move (displayInfo)),
      onClear (std::move (clear)),
      labels (std::move (tileLabels))
{
    clearButton.setName (labels.clearTooltip);
    clearButton.setTooltip (labels.clearTooltip);
    clearButton.setWantsKeyboardFocus (true);
    favoriteButton.setWantsKeyboardFocus (true);
    favoriteButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    favoriteButton.setInteractive (true);

    // An access reports while registering, which runs refreshFromController before the rest of
    // this body. The callbacks and labels it reads must therefore be set by the initialiser list.
    access->addListener (this);

    if (impulseAccess != nullptr)
        impulseAccess->addListener (this);

    applyTheme();
    clearButton.onClick = [this]
    {
        if (onClear)
            onClear();

        updateClearButtonVisibility();
        layoutControls();
        repaint();
    };
    // The button must not flip by itself: the handler below decides, so a click that is refused
    // leaves the star as it was.
    favoriteButton.setClickingTogglesState (false);
    favoriteButton.onClick = [this]
    {
        if (! favoriteInteractive || ! onFavoriteToggled)
            return;

        const bool wanted = ! favoriteButton.getToggleState();
        favoriteButton.setToggleState (wanted, juce::dontSendNotification);
        onFavoriteToggled (wanted);
        // Layout sets the star back to favoriteOn, so the new state stays visible only if the
        // callback has already brought it in through setFavoriteState.
        layoutControls();
    };
    spinner.setSpinning (false);

    // Added first, the overlay lies above the tile's own painting but below the buttons and
    // spinner, which stay undimmed while the slot is bypassed.
    addChildComponent (bypassOverlay);
    addAndMakeVisible (clearButton);
    addChildComponent (favoriteButton);
    addChildComponent (spinner);
    // addAndMakeVisible has just shown the clear button whatever the slot holds, so its visibility
    // is worked out again before the layout reads it.
    updateClearButtonVisibility();
    layoutControls();
}

NamModelDropper::~NamModelDropper()
{
    // Weak references held by decodes still under way turn null first, so a late image finds no
    // tile to call.
    masterReference.clear();

    if (impulseAccess != nullptr)
        impulseAccess->removeListener (this);

    access->removeListener (this);
}

void NamModelDropper::setFavoriteState (bool available, bool interactive, bool on, bool isLoading)
{
    if (available == favoriteAvailable && interactive == favoriteInteractive && on == favoriteOn && isLoading == loading)
        return;

    favoriteAvailable = available;
    favoriteInteractive = interactive;
    favoriteOn = on;
    loading = isLoading;
    layoutControls();
    repaint();
}

void NamModelDropper::setBypassed (bool shouldBeBypassed)
{
    if (shouldBeBypassed == bypassed)
        return;

    bypassed = shouldBeBypassed;

    if (bypassOverlay.active != bypassed)
    {
        bypassOverlay.active = bypassed;
        bypassOverlay.setVisible (bypassed);
        bypassOverlay.repaint();
    }

    repaint();
}

void NamModelDropper::setHeaderInset (int inset)
{
    inset = juce::jmax (0, inset);

    if (inset == headerInset)
        return;

    headerInset = inset;
    bypassOverlay.setBounds (getLocalBounds());
    updateClearButtonVisibility();
    layoutControls();
}

bool NamModelDropper::isLoaded() const
{
    // A load in progress counts as content, so the tile need not fall back to its empty texts
    // while a model is loading.
    const bool holdsSomething = access->hasModel() || access->isLoading()
                                || (impulseAccess != nullptr && impulseAccess->hasImpulseResponse());

    if (! holdsSomething)
        return false;

    // Without a display callback the accesses alone decide. With one, a held asset still counts as
    // not loaded when title and detail are empty and the accent kind is 0.
    if (! getDisplayInfo)
        return true;

    const auto info = getDisplayInfo();
    return info.title.isNotEmpty() || info.detail.isNotEmpty() || info.accentKind != 0;
}

void NamModelDropper::refreshCurrentFile()
{
    const auto file = getCurrentFile ? getCurrentFile() : juce::File();
    const bool exists = file.existsAsFile();
    const auto modified = exists ? file.getLastModificationTime().toMilliseconds() : std::int64_t { 0 };

    // Path and time are compared together: a file rewritten under the same name is decoded again,
    // and one that disappears loses its artwork because its time becomes 0.
    if (file.getFullPathName() == currentPath && modified == currentModifiedMs)
        return;

    currentPath = file.getFullPathName();
    currentModifiedMs = modified;
    artwork = {};
    washedArtwork = {};
    // The number rises even when there is no file to read, which also discards a decode under way.
    // If file A took 5 and file B then takes 6, A's late image arrives with 5 and is dropped.
    const auto generation = ++artworkGeneration;
    repaint();

    if (! exists)
        return;

    // The image is decoded off the message thread; only the latest request's result is kept.
    decodingGeneration = generation;
    juce::Thread::launch ([safe = juce::WeakReference<NamModelDropper> (this), file, generation]
                          {
                              // A file that cannot be decoded gives an invalid image, which is
                              // still posted so that the request is marked as finished.
                              auto image = juce::ImageFileFormat::loadFrom (file);
                              juce::MessageManager::callAsync ([safe, generation, image]
                                                               {
                                                                   // The reference is resolved on the message thread,
                                                                   // where the tile is also destroyed, so the tile
                                                                   // cannot go away between the test and the call.
                                                                   if (auto* tile = safe.get())
                                                                       tile->artworkLoaded (generation, image);
                                                               });
                          });
}

void NamModelDropper::artworkLoaded (std::uint64_t generation, juce::Image image)
{
    if (generation != artworkGeneration)
        return;

    // Zero marks the request as answered, which makes isArtworkLoading false even when the image
    // is invalid.
    decodingGeneration = 0;
    artwork = image;
    rebuildWashedArtwork();
    repaint();
}

void NamModelDropper::refreshFromController()
{
    refreshCurrentFile();
    updateClearButtonVisibility();
    layoutControls();
    repaint();
}

// Bakes the tint into a copy, so that paint only has to scale one image. The untouched artwork is
// kept as the source, because tinting an already tinted copy again on a theme change would build
// up the wash.
void NamModelDropper::rebuildWashedArtwork()
{
    if (! artwork.isValid())
    {
        washedArtwork = {};
        return;
    }

    const auto format = artwork.getFormat() == juce::Image::RGB ? juce::Image::ARGB : artwork.getFormat();
    washedArtwork = juce::Image (format, artwork.getWidth(), artwork.getHeight(), true);
    juce::Graphics g (washedArtwork);
    g.drawImageAt (artwork, 0, 0);
    const float w = (float) artwork.getWidth(), h = (float) artwork.getHeight();
    // Both gradient ends are translucent and slightly different in strength, so the picture shows
    // through while the texts above it keep contrast.
    g.setGradientFill (juce::ColourGradient (Theme::pick (0xBC080908, 0xC8F7FBFF), w / 2, 0, Theme::pick (0xA4171512, 0xB8EBF1F6), w / 2, h, false));
    g.fillAll();
}

void NamModelDropper::updateClearButtonVisibility()
{
    clearButton.setVisible (isLoaded() && static_cast<bool> (onClear));
}

// Places the controls from the right edge inwards. With all three shown on a tile 200 wide and at
// least 30 high, the clear button takes x 175 to 195, the star 153 to 173 and the spinner 135 to
// 151. Call it after updateClearButtonVisibility, since the clear button's visibility decides
// whether its slot is taken.
void NamModelDropper::layoutControls()
{
    const bool starShown = favoriteAvailable && static_cast<bool> (onFavoriteToggled);
    favoriteButton.setVisible (starShown);
    favoriteButton.setEnabled (starShown);
    favoriteButton.setInteractive (starShown && favoriteInteractive);
    // Set without notification, so bringing the star in line with the record does not count as a
    // click.
    favoriteButton.setToggleState (favoriteOn, juce::dontSendNotification);
    spinner.setVisible (loading);
    spinner.setSpinning (loading);

    auto row = getLocalBounds().reduced (5);
    row = row.removeFromTop (juce::jmin (20, row.getHeight()));
    const int rowHeight = row.getHeight();

    juce::Rectangle<int> clearSlot, starSlot, spinnerSlot;

    // Each width is capped by what is left of the row, so on a very narrow tile the later controls
    // shrink to nothing instead of overlapping the earlier ones.
    if (clearButton.isVisible())
        clearSlot = row.removeFromRight (juce::jmin (20, row.getWidth()));

    if (starShown)
    {
        if (! clearSlot.isEmpty())
            row.removeFromRight (juce::jmin (2, row.getWidth()));

        starSlot = row.removeFromRight (juce::jmin (20, row.getWidth()));

        if (! starSlot.isEmpty())
            row.removeFromRight (juce::jmin (2, row.getWidth()));
    }

    spinnerSlot = row.withLeft (row.getRight() - juce::jmin (16, row.getWidth()));

    clearButton.setBounds (clearButton.isVisible() ? squareIn (clearSlot, rowHeight) : juce::Rectangle<int>());
    favoriteButton.setBounds (starShown ? squareIn (starSlot, rowHeight) : juce::Rectangle<int>());
    spinner.setBounds (loading ? squareIn (spinnerSlot, rowHeight) : juce::Rectangle<int>());
}

void NamModelDropper::applyTheme()
{
    trashIcon = trashIconIn (Theme::text.get());
    trashHoverIcon = trashIconIn (Theme::highlight.get());
    clearButton.setImages (trashIcon.get(), trashHoverIcon.get(), trashHoverIcon.get());
    spinner.trackColour = juce::Colour (Theme::pick (0x8F29302E, 0x8FB6C0CE));
    spinner.arcColour = Theme::accent.get();
    // The wash takes its colours from the theme, so the stored copy has to be made again.
    rebuildWashedArtwork();
    repaint();
}

// Decides both the hover highlight and the drop. Exactly one item is taken: a file by its
// extension, or a folder only when onFileDropped is set, because the fallback in filesDropped
// loads single files.
bool NamModelDropper::accepts (const juce::StringArray& files) const
{
    if (files.size() != 1)
        return false;

    const juce::File file (files[0]);

    if (file.existsAsFile())
        return extensionMatches (file, labels.acceptedWildcard);

    return file.isDirectory() && static_cast<bool> (onFileDropped);
}

bool NamModelDropper::isInterestedInFileDrag (const juce::StringArray& files)
{
    return accepts (files);
}

void NamModelDropper::fileDragEnter (const juce::StringArray& files, int, int)
{
    dragHover = accepts (files);
    repaint();
}

void NamModelDropper::fileDragExit (const juce::StringArray&)
{
    dragHover = false;
    repaint();
}

void NamModelDropper::filesDropped (const juce::StringArray& files, int, int)
{
    // Checked again at the drop, since the item may have been moved or deleted since the drag
    // entered.
    if (accepts (files))
    {
        const juce::File file (files[0]);

        if (onFileDropped)
            onFileDropped (file);
        else if (file.existsAsFile())
            access->loadModelFile (file, -1.0);
    }

    // A drop may not be followed by fileDragExit, so the highlight is cleared here, also when the
    // item was refused.
    dragHover = false;
    repaint();
}

void NamModelDropper::currentModelChanged (Karvo::NeuralAmpLoader::Access&, const Karvo::NeuralAmpLoader::Access::CurrentModel&)
{
    refreshFromController();
}

void NamModelDropper::latencyChanged (Karvo::NeuralAmpLoader::Access&, int)
{
    refreshCurrentFile();
    layoutControls();
    repaint();
}

void NamModelDropper::impulseResponseChanged (Karvo::Pelorin::CabImpulseAccess&, const Karvo::Pelorin::CabImpulseAccess::CurrentImpulseResponse&)
{
    refreshFromController();
}

// Kind 2 and kinds outside 1 to 8 share the default pair. Kind 0 would get it too, but paint
// handles 0 beforehand with the theme's highlight colour.
juce::Colour NamModelDropper::accentColour (int kind)
{
    switch (kind)
    {
        case 1: return Theme::pick (0xFFB987FF, 0xFF7F4FC6);
        case 3: return Theme::pick (0xFF58A9FF, 0xFF1F79C8);
        case 4: return Theme::pick (0xFFFF7AA8, 0xFFCC3F73);
        case 5: return Theme::pick (0xFF39D0B4, 0xFF0B806F);
        case 6: return Theme::pick (0xFF62D8F0, 0xFF147C94);
        case 7: return Theme::pick (0xFFC7E85B, 0xFF657A12);
        case 8: return Theme::pick (0xFFD4C5A4, 0xFF6E6044);
        default: return Theme::pick (0xFFFF941F, 0xFFC86400);
    }
}

void NamModelDropper::paint (juce::Graphics& g)
{
    // The one pixel inset leaves room for the shadow, which is the same shape moved down by one
    // pixel.
    const auto card = getLocalBounds().toFloat().reduced (1.0f);
    const float corner = 8.0f;
    g.setColour (juce::Colour (Theme::pick (0x78000000, 0x2E778391)));
    g.fillRoundedRectangle (card.translated (0.0f, 1.0f), corner);
    g.setColour (Theme::field.get());
    g.fillRoundedRectangle (card, corner);

    if (washedArtwork.isValid())
    {
        // The image fills the card and may overflow it, so it is clipped to the rounded shape. The
        // saved state ends with this block; otherwise the clip would also cut the outline drawn
        // later.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addRoundedRectangle (card, corner);
        g.reduceClipRegion (clip);
        g.drawImage (washedArtwork, card, juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination);
    }

    const bool loaded = isLoaded();
    const auto info = loaded && getDisplayInfo ? getDisplayInfo() : AssetDropperDisplayInfo {};
    // An empty slot still has a colour of its own, taken from its labels.
    const int kind = loaded ? info.accentKind : labels.accentKind;
    auto accent = kind == 0 ? Theme::highlight.get() : accentColour (kind);

    if (bypassed)
        accent = Theme::mutedText.get();

    g.setColour (dragHover ? accent : accent.withAlpha (0.55f));
    g.drawRoundedRectangle (card, corner, dragHover ? 2.0f : 1.0f);
    // The accent strip is shortened by the corner radius at both ends, so it does not stick out
    // past the rounded corners.
    g.fillRoundedRectangle (card.withHeight (3.0f).reduced (corner, 0.0f), 1.5f);

    // The caption band: the slot's name (a press there opens the slot's delay offset).
    g.setColour (Theme::mutedText.get());
    g.setFont (Theme::makeFont (1, juce::Font::bold));
    // The width leaves the control row free: on a tile 200 wide the caption ends at x 120, while
    // the leftmost control starts at 135.
    g.drawText (labels.slotName.toUpperCase(), 10, 5, juce::jmax (0, getWidth() - 90), 18, juce::Justification::centredLeft);

    // Texts sit between the control row and the knobs placed over the tile's bottom, clear
    // of the pack selector.
    const auto text = computeTileTextLayout (getWidth(), getHeight(), headerInset, reservedBottom, packArea);
    const auto title = loaded ? info.title : labels.emptyTitle;
    const auto detail = loaded ? info.detail : labels.emptyHint;
    g.setColour (Theme::text.get());
    g.setFont (Theme::makeFont (3, juce::Font::bold));
    g.drawFittedText (title, text.title, juce::Justification::centred, text.titleLines);
    g.setColour (Theme::mutedText.get());
    g.setFont (Theme::makeFont (1, 0));
    g.drawFittedText (detail, text.detail, juce::Justification::centredTop, 2);
}

void NamModelDropper::setPackArea (juce::Rectangle<int> area)
{
    if (area == packArea)
        return;

    packArea = area;
    repaint();
}

void NamModelDropper::BypassOverlayComponent::paint (juce::Graphics& g)
{
    if (! active)
        return;

    g.setColour (juce::Colour (Theme::pick (0x7606090A, 0x5AF3F6F8)));
    // Same inset and radius as the card in paint; if they differ, the dimming shows a rim around
    // the tile.
    g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f), 8.0f);
}

void NamModelDropper::resized()
{
    bypassOverlay.setBounds (getLocalBounds());
    updateClearButtonVisibility();
    layoutControls();
}

} // namespace Karvo::Pelorin
