/*
 * Draws one model as a line and finds its remove button for clicks, both through layoutFor so that
 * they agree on the geometry. layoutFor insets the line, makes the labels and hands them to
 * layoutModelListLine, which adds up the column widths, cuts one block off the right and deals the
 * columns out from right to left. The painter skips a column that comes back empty. Nothing is
 * kept between calls: the geometry is worked out again from the model and the style.
 */
#include "ui/browser/ModelListPainting.h"

#include "ui/browser/RowPainters.h"
#include "ui/Theme.h"

namespace Karvo::Pelorin::ToneBrowser
{
using Tone3000::Model;
using Tone3000::ModelDownloadState;

// The order matters: a selected model that is also downloaded and manual reads "Selected", not
// "Local". The layout measures this text and the painter draws it, so new wording also changes the
// badge width.
juce::String modelStatusBadgeText (const Model& model)
{
    if (model.selected)
        return "Selected";
    if (model.downloadState == ModelDownloadState::downloaded && model.manual)
        return "Local";
    return Tone3000::downloadStateLabel (model.downloadState);
}

namespace
{
int codePoints (const juce::String& text) { return text.length(); }

juce::Rectangle<int> takeRight (juce::Rectangle<int>& block, int width)
{
    return block.removeFromRight (juce::jmin (width, block.getWidth()));
}
} // namespace

ModelLineColumns layoutModelListLine (juce::Rectangle<int>& content, const Model& model, const juce::String& architectureLabel,
                                      const juce::String& sizeLabel, float badgeFontHeight, int minimumColumnsWidth,
                                      bool showRemove, bool showProgress)
{
    const auto status = modelStatusBadgeText (model);
    // Widths are estimated from character counts, not measured with a font. At font height 10,
    // "Selected" gives 10 * 8 * 0.52 + 12 = 53.6, so 54 px, while "Local" gives 38 and is raised
    // to 44.
    const int badgeWidth = status.isEmpty() ? 0 : juce::jlimit (44, 88, juce::roundToInt (badgeFontHeight * (float) codePoints (status) * 0.52f + 12.0f));
    const int archWidth = architectureLabel.isEmpty() ? 0 : juce::jlimit (16, 70, juce::roundToInt ((float) codePoints (architectureLabel) * 5.2f + 8.0f));
    const int n = codePoints (sizeLabel);
    // "Lite" gives 6 * 4 + 14 = 38 px; from ten characters on the width stays at 72.
    const int sizeWidth = sizeLabel.isEmpty() ? 0 : (n < 4 ? 34 : juce::jmin (6 * n, 58) + 14);
    const bool check = model.selected;

    // This sum must hold the same widths and gaps as the cuts below, or the leftmost columns get
    // squeezed. A selected model with a 54-px badge, "A2" (18) and "Full" (38) needs 54 + 19 + 23
    // + 43 = 139 px.
    int needed = 0;
    if (showRemove) needed += 18 + 3;
    if (showProgress) needed += 24 + 3;
    needed += badgeWidth;
    if (check) needed += 16 + 3;
    if (archWidth > 0) needed += archWidth + 5;
    if (sizeWidth > 0) needed += sizeWidth + 5;
    // Width added by the minimum stays blank at the block's left end. The content width wins over
    // the minimum, so on a narrow line the name area can shrink to nothing and the size chip is
    // the first column to go.
    needed = juce::jmin (juce::jmax (needed, minimumColumnsWidth), content.getWidth());

    auto block = content.removeFromRight (needed);
    ModelLineColumns columns;
    if (showRemove)
    {
        const auto r = takeRight (block, 18);
        columns.removeButton = { r.getX() + 1, r.getY() + 1, juce::jmax (r.getWidth() - 2, 0), juce::jmax (r.getHeight() - 2, 0) };
        takeRight (block, 3);
    }
    if (showProgress)
    {
        columns.progressRing = takeRight (block, 24);
        takeRight (block, 3);
    }
    if (badgeWidth > 0)
        columns.statusBadge = takeRight (block, badgeWidth);
    if (check)
    {
        takeRight (block, 3);
        columns.checkMark = takeRight (block, 16);
    }
    if (archWidth > 0)
    {
        takeRight (block, 5);
        columns.architectureLabel = takeRight (block, archWidth);
    }
    if (sizeWidth > 0)
    {
        takeRight (block, 5);
        columns.sizeChip = takeRight (block, sizeWidth);
    }
    return columns;
}

namespace
{
ModelLineColumns layoutFor (juce::Rectangle<int> lineArea, const Model& model, const ModelListLineStyle& style, juce::Rectangle<int>& nameArea)
{
    nameArea = { lineArea.getX() + style.insetX, lineArea.getY() + style.insetY,
                 juce::jmax (lineArea.getWidth() - 2 * style.insetX, 0), juce::jmax (lineArea.getHeight() - 2 * style.insetY, 0) };
    const bool downloaded = model.downloadState == ModelDownloadState::downloaded;
    // The remove button and the progress ring exclude each other, as one needs a downloaded model
    // and the other a downloading one. nameArea goes in as the whole inset line and comes back as
    // what the columns leave.
    return layoutModelListLine (nameArea, model, formatArchitectureLabel (model), formatModelSizeLabel (model), style.badgeFontHeight,
                                style.minimumColumnsWidth, downloaded && style.showRemoveButton,
                                model.downloadState == ModelDownloadState::downloading);
}
} // namespace

void paintModelList (juce::Graphics& g, juce::Rectangle<int> lineArea, const Model& model, const ModelListLineStyle& style)
{
    if (style.drawBackground && style.hovered)
    {
        g.setColour (Theme::raisedField.get().brighter (0.08f));
        g.fillRoundedRectangle ((float) lineArea.getX(), (float) lineArea.getY() + 2.0f, (float) lineArea.getWidth(),
                                (float) juce::jmax (lineArea.getHeight() - 4, 0), 5.0f);
    }

    juce::Rectangle<int> nameArea;
    const auto columns = layoutFor (lineArea, model, style, nameArea);

    if (! columns.removeButton.isEmpty())
    {
        g.setColour (juce::Colour (style.removeButtonHovered ? 0x2ED06B5F : 0x223D372F));
        g.fillRoundedRectangle (columns.removeButton.toFloat(), 4.0f);
        auto* icon = (style.removeButtonHovered && style.removeIconHover != nullptr) ? style.removeIconHover : style.removeIcon;
        if (icon != nullptr)
        {
            const auto r = columns.removeButton;
            // A 34-px line with the default insets has a 16 x 22 button, which leaves 10 x 16 for
            // the icon; jmax keeps a tiny button from giving a negative size.
            icon->drawWithin (g, juce::Rectangle<int> (r.getX() + 3, r.getY() + 3, juce::jmax (r.getWidth(), 6) - 6, juce::jmax (r.getHeight(), 6) - 6).toFloat(),
                              juce::RectanglePlacement::centred, 1.0f);
        }
    }
    if (! columns.progressRing.isEmpty())
        paintDownloadProgressRing (g, columns.progressRing, model.downloadProgress);

    const auto statusColour = modelStatusColour (model);
    if (! columns.statusBadge.isEmpty())
    {
        g.setColour (statusColour);
        g.setFont (juce::Font (style.badgeFontHeight, juce::Font::bold));
        g.drawFittedText (modelStatusBadgeText (model), columns.statusBadge, juce::Justification::centredRight, 1);
    }
    if (! columns.checkMark.isEmpty())
        paintCheckMark (g, columns.checkMark, statusColour);
    if (! columns.sizeChip.isEmpty())
        paintSizeChip (g, columns.sizeChip, model, style.sizeChipFontHeight);
    if (! columns.architectureLabel.isEmpty())
    {
        g.setColour (architectureLabelColour (model));
        g.setFont (juce::Font (style.badgeFontHeight, juce::Font::bold));
        g.drawFittedText (formatArchitectureLabel (model), columns.architectureLabel, juce::Justification::centred, 1);
    }

    g.setColour (Theme::text.get());
    g.setFont (juce::Font (style.nameFontHeight, juce::Font::bold));
    const auto name = model.name.isNotEmpty() ? model.name : "Model " + juce::String (model.id);
    g.drawFittedText (name, nameArea, juce::Justification::centredLeft, 1);
}

juce::Rectangle<int> hitTestModelList (juce::Rectangle<int> lineArea, const Model& model, const ModelListLineStyle& style)
{
    // The button is cut first from the right, so the other columns do not move it; the line area
    // and insets must match those used for painting.
    if (! style.showRemoveButton || model.downloadState != ModelDownloadState::downloaded)
        return {};
    juce::Rectangle<int> nameArea;
    return layoutFor (lineArea, model, style, nameArea).removeButton;
}

} // namespace Karvo::Pelorin::ToneBrowser
