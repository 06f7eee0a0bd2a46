/*
 * Draws one row and turns clicks on it into requests to the owner. A row never loads a preset or
 * lays out the list by itself: it flips its own flags, and the owner does the rest. Without an
 * owner it still paints, at scale 1, but ignores clicks.
 */
#include "presets/PresetBrowserElement.h"

#include "presets/PresetIcons.h"
#include "presets/Presets.h"

namespace BrixPresetMenu::PresetBrowser
{

Element::Element (const juce::File& fileToShow, Presets* ownerToUse, const PresetIcons::RowIcons& rowIcons)
    : file (fileToShow),
      owner (ownerToUse),
      folder (fileToShow.isDirectory())
{
    // A preset row fills only the first two slots, so paint must keep its index below 2 for such a
    // row.
    const auto copies = [this] (const std::unique_ptr<juce::Drawable>* from, int count) {
        for (int i = 0; i < count; ++i)
            icons[i] = from[i] != nullptr ? from[i]->createCopy() : nullptr;
    };

    if (folder)
        copies (rowIcons.folders, 4);
    else
        copies (rowIcons.presets, 2);
}

Element::~Element() = default;

int Element::getDepth() const
{
    if (owner == nullptr)
        return 1;

    // Counts the parts of the relative path: "Bass/Warm/Deep.pelorinpreset" gives 3.
    return juce::StringArray::fromTokens (file.getRelativePathFrom (owner->getPresetsFolder()), "/", "").size();
}

float Element::getContentLeft() const
{
    // Depth 3 gives 71. The cap keeps the indent inside a row that is narrower than that or has no
    // width.
    return juce::jmin ((float) getWidth(), 22.0f * (float) getDepth() + 5.0f);
}

void Element::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void Element::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void Element::mouseUp (const juce::MouseEvent& event)
{
    if (owner == nullptr)
        return;

    if (folder)
    {
        expanded = ! expanded;
        // The flag alone moves nothing; the owner has to resize the list so that the rows below
        // follow.
        owner->updateBrowserBounds();
    }
    else if (event.getNumberOfClicks() == 1)
    {
        // The second release of a double click reports 2 clicks, so the preset is not requested
        // twice.
        owner->requestPresetLoad (file, false, {});
    }
}

void Element::mouseDoubleClick (const juce::MouseEvent&)
{
    // Deletes this row with the browser: nothing may follow.
    if (! folder && owner != nullptr)
        owner->showPresetBrowser (false);
}

void Element::paint (juce::Graphics& g)
{
    auto area = getLocalBounds().toFloat();
    const float h = area.getHeight();
    const float scale = owner != nullptr ? owner->getBrowserScale() : 1.0f;
    const bool current = owner != nullptr && file == owner->getCurrentPresetFile();

    if (hovered)
        g.fillAll (juce::Colours::white.withAlpha ((juce::uint8) 0x40));

    area.removeFromLeft (getContentLeft());
    area.removeFromRight (juce::jmin (area.getWidth(), 5.0f));

    const juce::Drawable* icon = folder ? icons[(expanded ? 2 : 0) + (hovered ? 1 : 0)].get()
                                        : icons[hovered || current ? 1 : 0].get();
    auto iconArea = area.removeFromLeft (juce::jmin (area.getWidth(), h));
    // Takes 2 pixels off each side, but at most half the size: an area 3 wide loses 1.5 per side
    // and ends at zero, not below.
    const float shrink = juce::jmin (2.0f, iconArea.getWidth() * 0.5f, iconArea.getHeight() * 0.5f);
    PresetIcons::drawCentred (g, icon, iconArea.reduced (shrink));
    area.removeFromLeft (juce::jmin (area.getWidth(), 5.0f));

    g.setFont (juce::Font (textHeightAtScale1 * scale));
    // The casts choose the overload that takes alpha from 0 to 255 (230 and 153 here); the float
    // one expects 0 to 1.
    g.setColour (juce::Colours::white.withAlpha (hovered || current ? (juce::uint8) 0xe6 : (juce::uint8) 0x99));
    // Folder names are shown whole, since a folder "v1.2" would otherwise lose its ".2".
    g.drawText (folder ? file.getFileName() : file.getFileNameWithoutExtension(), area,
                juce::Justification::centredLeft, true);
}

} // namespace BrixPresetMenu::PresetBrowser
