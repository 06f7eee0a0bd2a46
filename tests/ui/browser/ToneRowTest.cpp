/*
 * Checks what a tone browser row writes and where it places things. Label, badge, layout and
 * hit-test functions are given Model values from a small builder and compared by exact text and
 * pixel size. Whole rows come from a fixture that keeps JUCE's GUI running; each needs a size
 * before its list bounds and scroll range mean anything. The key test switches the process-wide
 * keyboardNavigationActive flag and puts it back, and the last test measures scrollbar thumbs and
 * menu items.
 */
#include "ui/browser/ModelListPainting.h"
#include "ui/browser/RowPainters.h"
#include "ui/browser/ToneBrowserRowComponent.h"
#include "ui/browser/ToneBrowserRowControls.h"
#include "ui/ProcessFlags.h"
#include "ui/ToneBrowserLookAndFeel.h"

#include <gtest/gtest.h>

namespace uitest
{

using namespace Karvo::Pelorin;
using namespace Karvo::Pelorin::ToneBrowser;

namespace
{
using namespace Karvo::Pelorin::Tone3000;

Model model (const juce::String& size, const juce::String& architecture, const juce::String& format = "nam")
{
    Model m;
    m.size = size;
    m.architectureVersion = architecture;
    m.format = format;
    return m;
}

TEST (ToneRowLabels, architectureAndSizeLabels)
{
    EXPECT_EQ (formatArchitectureLabel (model ("", "2")), "A2");
    EXPECT_EQ (formatArchitectureLabel (model ("", "custom")), "custom");
    EXPECT_EQ (formatArchitectureLabel (model ("", "")), "");
    // The format outranks the architecture: the same "2" that gives A2 for a nam model gives IR
    // here.
    EXPECT_EQ (formatArchitectureLabel (model ("", "2", "ir")), "IR");

    EXPECT_EQ (formatModelSizeLabel (model (" FULL ", "2")), "Full");
    EXPECT_EQ (formatModelSizeLabel (model ("full", "1")), "");
    EXPECT_EQ (formatModelSizeLabel (model ("nano", "2")), "Nano");
    // An unlisted size is trimmed but keeps its own spelling, while FULL above is recognised in
    // capitals and comes back as Full.
    EXPECT_EQ (formatModelSizeLabel (model (" xl ", "2")), "xl");
    auto lite = model ("standard", "2");
    lite.supportsLite = true;
    EXPECT_EQ (formatModelSizeLabel (lite), "Lite");
}

TEST (ToneRowLabels, metaLineJoinsThePresentParts)
{
    Tone tone;
    tone.manual = true;
    tone.userName = "ana";
    tone.makes = { "Marshall", "Fender" };
    tone.tags = { "crunch", "rock" };
    tone.downloadsCount = 12;
    // Both makes are listed but only the first tag, so rock is absent. A default tone has none of
    // these parts and leaves no stray separators.
    EXPECT_EQ (ToneBrowserRowComponent::buildMetaLine (tone), "Manual  |  ana  |  Marshall, Fender  |  crunch  |  12 downloads");
    EXPECT_EQ (ToneBrowserRowComponent::buildMetaLine (Tone()), "");
}

TEST (ToneRowModelLines, badgeWidthsAndTheRemoveButton)
{
    struct Case { ModelDownloadState state; bool selected; bool manual; const char* text; int width; };
    // Selection outranks the download state: the first case is not downloaded yet reads Selected.
    for (const auto& c : { Case { ModelDownloadState::notDownloaded, true, false, "Selected", 54 },
                           Case { ModelDownloadState::notDownloaded, false, false, "Not Downloaded", 85 },
                           Case { ModelDownloadState::downloaded, false, true, "Local", 44 } })
    {
        auto m = model ("", "");
        m.downloadState = c.state;
        m.selected = c.selected;
        m.manual = c.manual;
        EXPECT_EQ (modelStatusBadgeText (m), c.text);
        // Passed by reference: the columns are cut from it and what remains is the name area, so
        // each case needs a fresh rectangle.
        juce::Rectangle<int> content (0, 0, 400, 24);
        const auto columns = layoutModelListLine (content, m, {}, {}, 10.0f, 0, false, false);
        EXPECT_EQ (columns.statusBadge.getWidth(), c.width) << c.text;
    }

    ModelListLineStyle style;
    style.showRemoveButton = true;
    auto downloaded = model ("", "2");
    downloaded.downloadState = ModelDownloadState::downloaded;
    EXPECT_FALSE (hitTestModelList ({ 0, 0, 300, 34 }, downloaded, style).isEmpty());
    auto downloading = downloaded;
    downloading.downloadState = ModelDownloadState::downloading;
    // A running download takes the button away; an empty rectangle means there is nothing to hit.
    EXPECT_TRUE (hitTestModelList ({ 0, 0, 300, 34 }, downloading, style).isEmpty());
    style.showRemoveButton = false;
    EXPECT_TRUE (hitTestModelList ({ 0, 0, 300, 34 }, downloaded, style).isEmpty());

    // A line narrower than its columns leaves no name area.
    juce::Rectangle<int> narrow (0, 0, 60, 24);
    // The remaining width has to stop at 0, not go negative, when the columns want more than the
    // 60 pixels offered.
    layoutModelListLine (narrow, downloaded, "A2", "Full", 10.0f, 118, true, false);
    EXPECT_EQ (narrow.getWidth(), 0);
}

class ToneRowGeometry : public ::testing::Test
{
protected:
    // Components need JUCE's GUI to exist before them and to outlive them. A fixture member does
    // both for rows local to a test body.
    juce::ScopedJuceInitialiser_GUI juce;

    std::unique_ptr<ToneBrowserRowComponent> makeRow (int models, bool overlay, bool loading = false)
    {
        RowData data;
        data.tone.id = 9;
        data.tone.modelsExpanded = true;
        data.tone.modelsLoading = loading;
        data.isGrid = overlay;
        data.isOverlayCard = overlay;
        data.onModelChosen = [] (const Model&) {};
        for (int i = 0; i < models; ++i)
        {
            Model m;
            m.id = i + 1;
            data.models.add (m);
        }
        return std::make_unique<ToneBrowserRowComponent> (std::move (data));
    }
};

TEST_F (ToneRowGeometry, lineIndicesAndTheOverlayScrollRange)
{
    auto list = makeRow (3, false);
    list->setSize (600, 66 + 34 * 3);
    EXPECT_EQ (list->modelIndexAt ({ 100, 58 }), 0);
    // 68 + 10 below the first probe is ten pixels into the third 34-pixel line.
    EXPECT_EQ (list->modelIndexAt ({ 100, 58 + 34 * 2 + 10 }), 2);
    EXPECT_EQ (list->modelIndexAt ({ 100, list->getModelListBounds().getBottom() }), -1);
    EXPECT_EQ (list->getMaxModelListScroll(), 0);

    // Ten models in a 200-px overlay list scroll by at most 140.
    auto card = makeRow (10, true);
    card->setSize (500, 200 + 32 + 104);
    EXPECT_EQ (card->getModelListBounds().getHeight(), 200);
    // Ten lines of 34 need 340, less the 200 in view leaves 140; the scroll by 1000 is cut to
    // that.
    EXPECT_EQ (card->getMaxModelListScroll(), 140);
    card->scrollModelListBy (1000);
    EXPECT_EQ (card->getModelListScroll(), 140);
    EXPECT_TRUE (card->getScrollbarFocus().isVisible());

    // Models that fit show no scroll target and ignore the wheel.
    auto fits = makeRow (2, true);
    fits->setSize (500, 336);
    EXPECT_FALSE (fits->getScrollbarFocus().isVisible());
}

TEST_F (ToneRowGeometry, returnOnRowButtonsActsOnlyDuringKeyboardNavigation)
{
    auto card = makeRow (1, true);
    int closes = 0;
    card->onCloseOverlay = [&] { ++closes; };
    card->setSize (500, 300);
    keyboardNavigationActive = false;
    EXPECT_FALSE (card->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    // Escape closes with navigation off, Return only with it on. Those two calls make up the count
    // of 2.
    EXPECT_TRUE (card->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    keyboardNavigationActive = true;
    EXPECT_TRUE (card->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    // The flag outlives this test, so it is put back; the close button's check below also needs it
    // off to see Return ignored.
    keyboardNavigationActive = false;
    EXPECT_EQ (closes, 2);
    EXPECT_FALSE (static_cast<juce::Component&> (card->getOverlayCloseButton()).keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
}

TEST (BrowserLookAndFeel, verticalThumbsAndMenuItemSizes)
{
    // A size of 20 gives a height of 14, six less, but 10 gives 8 and not 4. A start of -4 still
    // lands at y 3, and a track too narrow or too low gives no thumb.
    EXPECT_EQ (ToneBrowserLookAndFeel::verticalThumbBounds (0, 0, 10, 100, 5, 10).getHeight(), 8);
    EXPECT_EQ (ToneBrowserLookAndFeel::verticalThumbBounds (0, 0, 10, 100, 5, 20).getHeight(), 14);
    EXPECT_EQ (ToneBrowserLookAndFeel::verticalThumbBounds (0, 0, 10, 100, -4, 20).getY(), 3);
    EXPECT_TRUE (ToneBrowserLookAndFeel::verticalThumbBounds (0, 0, 4, 100, 0, 20).isEmpty());
    EXPECT_TRUE (ToneBrowserLookAndFeel::verticalThumbBounds (0, 0, 10, 6, 0, 20).isEmpty());

    ToneBrowserLookAndFeel lf;
    int w = 0, h = 0;
    lf.getIdealPopupMenuItemSizeWithOptions ({}, true, 20, w, h, {});
    EXPECT_EQ (h, 8);
    lf.getIdealPopupMenuItemSizeWithOptions ("Amps", false, 20, w, h, {});
    EXPECT_EQ (h, 32);
    EXPECT_GT (w, 48);
    EXPECT_EQ (lf.getPopupMenuBorderSizeWithOptions ({}), 1);
    EXPECT_EQ (ToneBrowserLookAndFeel::categoryItemColour ("All"), ToneBrowserLookAndFeel::categoryItemColour ("Anything"));
}

} // namespace
} // namespace uitest
