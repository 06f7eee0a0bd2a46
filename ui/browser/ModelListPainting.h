#pragma once

// One model of a tone drawn as a list line: its name on the left and, from the right, the
// remove button, download progress, status badge, check mark, architecture label and size
// chip. The painter and the hit test share one layout, so the remove button is clicked
// where it is drawn.

#include "ui/browser/ModelListLineStyle.h"

#include "service/Model.h"

#include <array>

namespace Karvo::Pelorin::ToneBrowser
{

// The six columns of a line, each empty when not shown.
struct ModelLineColumns
{
    juce::Rectangle<int> removeButton, progressRing, statusBadge, checkMark, architectureLabel, sizeChip;
};

// [any thread] "Selected", "Local" for a downloaded manual model, else the state's label
// ("Unknown" outside the five states).
juce::String modelStatusBadgeText (const Tone3000::Model& model);

// [any thread] Cuts the column block from the right of `content`, leaving the name area.
ModelLineColumns layoutModelListLine (juce::Rectangle<int>& content, const Tone3000::Model& model,
                                      const juce::String& architectureLabel, const juce::String& sizeLabel,
                                      float badgeFontHeight, int minimumColumnsWidth, bool showRemove, bool showProgress);

// [message thread] Draws the line.
void paintModelList (juce::Graphics& g, juce::Rectangle<int> lineArea, const Tone3000::Model& model, const ModelListLineStyle& style);

// [any thread] The remove button of the line; empty unless offered and the model is downloaded.
juce::Rectangle<int> hitTestModelList (juce::Rectangle<int> lineArea, const Tone3000::Model& model, const ModelListLineStyle& style);

} // namespace Karvo::Pelorin::ToneBrowser
