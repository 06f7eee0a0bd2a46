#pragma once

// The drawing helpers that every custom painter of the editor shares: the palette, fonts
// by size role, the keyboard focus ring, the editor's background, panel and divider
// painters, the decoded skin images of the knobs and text buttons, and the use count of
// the image caches that live while at least one editor is open.
//
// Every helper reads darkAppearanceActive at each call and keeps no theme state, so a
// change of theme shows at the next repaint. Message thread only, apart from the use
// count, which is guarded by its own mutex.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace Karvo::Pelorin::Theme
{

// A colour of the dark theme and its counterpart in the bright theme, as ARGB words.
struct ColourPair
{
    juce::uint32 dark;
    juce::uint32 bright;

    // [message thread] The colour of the active theme.
    juce::Colour get() const noexcept;
};

// [message thread] The colour of the active theme among the two given.
juce::Colour pick (juce::uint32 dark, juce::uint32 bright) noexcept;

// The palette that every painter shares.
inline constexpr ColourPair text { 0xFFFFF5E8, 0xFF182331 };
inline constexpr ColourPair accent { 0xFFFF941F, 0xFFC86400 };
inline constexpr ColourPair mutedText { 0xFF918A7A, 0xFF6F7B8A };
inline constexpr ColourPair lines { 0xFF29302E, 0xFFB6C0CE };
inline constexpr ColourPair window { 0xFF06090A, 0xFFE3E8F0 };
inline constexpr ColourPair field { 0xFF0B0E0E, 0xFFF0F3F8 };
inline constexpr ColourPair raisedField { 0xFF111311, 0xFFDBE2EC };
inline constexpr ColourPair highlight { 0xFFFFC064, 0xFFE67F18 };
inline constexpr ColourPair purpleAccent { 0xFFB987FF, 0xFF7F4FC6 };
inline constexpr ColourPair pinkAccent { 0xFFFF7AA8, 0xFFCC3F73 };
inline constexpr ColourPair toggleTrack { 0x94111311, 0xB2E3E8F0 };
inline constexpr ColourPair softShadow { 0x4C000000, 0x1F778391 };
inline constexpr ColourPair sheen { 0xFFFFFFFF, 0xFFF8FBFF };
// The outline of idle fields and the line colour of several controls (used with an alpha
// of their own).
inline constexpr ColourPair idleOutline { 0xFF4E5149, 0xFF7D8B9B };

// [message thread] The font of a size role: 0 is 10 pt, 1 11.25, 2 12.5, 3 13.5, 4 15 and
// 5 17; `styleFlags` are juce::Font's (0 plain, 1 bold, 2 italic).
juce::Font makeFont (int role, int styleFlags);

// [message thread] The keyboard focus ring; draws nothing unless `focused` and keyboard
// navigation is on.
void paintFocusOutline (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, bool focused);

// Where the focus ring's two outlines lie for an area and corner radius; an outline with
// an empty rectangle is not drawn.
struct FocusRingGeometry
{
    juce::Rectangle<float> outer;
    float outerRadius = 0.0f;
    juce::Rectangle<float> inner;
    float innerRadius = 0.0f;
};

// [any thread]
FocusRingGeometry getFocusRingGeometry (juce::Rectangle<float> area, float cornerRadius);

// [any thread] The nine-slice corner of the panel shadow along one side of the shadow's
// destination (round(length x 0.42) limited to 1..24).
int getPanelShadowCorner (float shadowLength);

// [message thread] The editor's background gradient over (0, 0, width, height).
void paintGradientBackground (juce::Graphics& g, int width, int height);

// [message thread] A raised panel with its drop shadow (the shadow is blurred once into a
// small cached image and stretched, so any size costs the same).
void paintEditorPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius);

// [message thread] A vertical divider line from (x, top) to (x, bottom).
void paintSectionDivider (juce::Graphics& g, float x, float top, float bottom);

// The decoded skin images, built once on first use and kept until the process exits.
struct SkinImages
{
    juce::Image knobFaceDark;
    juce::Image knobFaceBright;
    juce::Image knobFillMask;
    juce::Image knobFillTinted;
    juce::Image knobHandle;
    juce::Image buttonDefault;
    juce::Image buttonHover;
    juce::Image buttonPressed;
    juce::Image buttonSelected;
    juce::Image buttonDisabled;
    juce::Image buttonFocus;
};

// [message thread] The skin images (decoded on the first call).
const SkinImages& getSkinImages();

// [message thread] The bright-theme copy of a knob face (used to build SkinImages; public
// so that the recolouring can be checked pixel by pixel).
juce::Image makeBrightKnobFace (const juce::Image& darkFace);

// [message thread] An ARGB image of the mask's size in `colour` with the mask's alpha.
juce::Image makeTintedMask (const juce::Image& mask, juce::Colour colour);

// [any thread] One more open editor.
void retainSharedResources();

// [any thread] One editor fewer; the last one frees the panel shadow cache and the card
// shadow cache (a later painter builds them again).
void releaseSharedResources();

// [any thread] The number of open editors that retained the shared resources.
int getSharedResourceUseCount();

// One blurred card shadow of the tone browser's card painter, for the theme and the shadow
// parameters it was drawn with.
struct CardShadowTemplate
{
    bool dark = true;
    int radius = 0, offsetX = 0, offsetY = 0;
    float opacity = 0.0f, corner = 0.0f;
    juce::Image image;
};

// [message thread] The tone browser's cached card shadows; created on first use, never
// pruned while an editor is open, freed with the other shared caches when the last editor
// closes.
std::vector<CardShadowTemplate>& getCardShadowCache();

// [message thread] Whether each cache currently exists, and the cached panel shadow (a
// null image when there is none): what tests and diagnostics look at.
bool hasCardShadowCache();
bool hasPanelShadowCache();
juce::Image getCachedPanelShadow();

} // namespace Karvo::Pelorin::Theme
