#pragma once

// The rig editor's desktop geometry as one pure function of its size and two state values,
// so that placing the children, painting the panels and the tuner transition agree to the
// pixel. All rectangles are in the editor's own coordinates; a rectangle that does not
// apply is all zero.

#include <juce_graphics/juce_graphics.h>

namespace Karvo::Pelorin
{

struct EditorLayout
{
    juce::Rectangle<int> headerArea, rigPanel, tileRowArea, knobRowArea, lowerArea, browserHeaderArea, browserArea,
        inputMeterArea, inputMeterStrip, inputGainKnobArea, gateKnobArea, tileColumnsUnion, pedalTile, pedalPackArea,
        pedalOutKnobArea, pedalMixKnobArea, pedalPowerArea, ampTile, ampPackArea, ampOutKnobArea, ampPowerArea,
        cabOutKnobArea, cabPowerArea, cabTile, cabPackArea, postEqArea, eqHighKnobArea, eqLowKnobArea, eqMidKnobArea,
        mixKnobArea, outputSectionArea, outputMeterStrip, outputKnobArea, powerSectionArea;
};

// [any thread] The layout of a content area `width` x `height` (the editor less its margins
// and footer band); `standalone` centres a collapsed standalone block, `browserProgress` runs
// from 0 (browser collapsed) to 1 (expanded).
EditorLayout computeEditorLayout (int width, int height, bool standalone, double browserProgress);

// [any thread] The content size that the editor and its painter hand to computeEditorLayout
// for an editor of `editorWidth` x `editorHeight`: the bottom band is the status footer.
juce::Point<int> editorLayoutContentSize (int editorWidth, int editorHeight);

// [any thread] The status footer's strip of an editor of this size.
juce::Rectangle<int> editorFooterStrip (int editorWidth, int editorHeight);

} // namespace Karvo::Pelorin
