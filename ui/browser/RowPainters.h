#pragma once

// The small painters and colours of the browser's tone rows: category accents, model
// status colours, the card background, the artwork square, the chips, the download ring
// and the check mark. Each reads darkAppearanceActive when it runs.

#include "service/AssetCategory.h"
#include "service/Model.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Karvo::Pelorin::ToneBrowser
{

// [message thread] The accent of an asset category (orange for any unknown value).
juce::Colour categoryAccentColour (Tone3000::AssetCategory category);

// [message thread] The status text colour of a model line.
juce::Colour modelStatusColour (const Tone3000::Model& model);
// [message thread] The architecture label's colour, at alpha B8.
juce::Colour architectureLabelColour (const Tone3000::Model& model);

// [message thread] The tile of a row whose size less one pixel is width x height.
void paintCardBackground (juce::Graphics& g, juce::Colour accent, bool hovered, float width, float height, float cornerSize);
// [message thread] The cached artwork of `localImagePath`, or the category's placeholder.
void paintToneArtwork (juce::Graphics& g, const juce::String& localImagePath, juce::Rectangle<int> area, Tone3000::AssetCategory category);
// [message thread] The key under which the thumbnails of an image file are cached.
juce::int64 thumbnailKey (const juce::String& imagePath);

void paintDownloadProgressRing (juce::Graphics& g, juce::Rectangle<int> area, double progress);
void paintCheckMark (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour);
void paintSizeChip (juce::Graphics& g, juce::Rectangle<int> area, const Tone3000::Model& model, float fontHeight);
void paintCategoryChip (juce::Graphics& g, juce::Rectangle<int> area, Tone3000::AssetCategory category, juce::Colour colour);
void paintSavedChip (juce::Graphics& g, juce::Rectangle<int> area);
void paintLoadingModelsText (juce::Graphics& g, juce::Rectangle<int> area, bool centred);

// [any thread] "IR", "", "custom" or "A" + version.
juce::String formatArchitectureLabel (const Tone3000::Model& model);
// [any thread] "Lite", "Full" (version 2 standard), "Feather", "Nano", "" or the size text.
juce::String formatModelSizeLabel (const Tone3000::Model& model);

} // namespace Karvo::Pelorin::ToneBrowser
