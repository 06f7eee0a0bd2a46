/*
 * Exercises the tone browser's rows, opened pack and focus chain through a live panel whose web
 * replies are scripted in advance. Each online test follows one path: script the replies, submit a
 * search or activate a row, then pump until the panel's published state or a model slot shows the
 * result. Replies must be scripted before the step that requests them. Clicks are made by calling
 * the controls' callbacks directly, so apart from the focus tests no real input is involved. Rows
 * and cards are looked up again after a wait instead of being held across it.
 */
#include "BrowserFixture.h"
#include "display/FocusRingCheck.h"

#include "ui/browser/LocalBrowserComponent.h"
#include "ui/browser/LocalBrowserTreeContent.h"
#include "ui/browser/RowPainters.h"
#include "ui/browser/ToneBrowserComponentParts.h"
#include "ui/browser/ToneBrowserRowControls.h"
#include "ui/ProcessFlags.h"

namespace uitest
{

using namespace Karvo::Pelorin;
using namespace Karvo::Pelorin::ToneBrowser;

namespace
{

// Every test starts signed in with a list-mode panel. Tests of the grid switch the mode
// themselves, and tests that need real focus replace the panel with a visible one.
class ToneBrowserRowsTest : public BrowserFixture
{
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        signIn();
        makePanel();
        controller->setViewMode (BrowserViewMode::list);
    }

    // One page of tones of `gear`, shown.
    void showTones (int first, int count, const juce::String& gear)
    {
        // Scripted before the submit, so the reply is ready when the request arrives. Tone ids
        // count up from `first`, which is why each test uses its own range.
        scriptSearch (tonesPage (first, count, 1, 1, gear));
        controller->submitCurrentSourceRequest (false);
        // Waits for the end of loading as well as the row count. A failed ASSERT leaves only this
        // helper, not the test that called it.
        ASSERT_TRUE (pumpUntil ([&] { return (int) panel->getRows().size() == count && ! panel->getState().loading; }));
    }

    // The models reply of a tone: both requests (architecture 2 and all) get `models`.
    void scriptModels (const juce::String& modelsJson)
    {
        // The body is a string inside the script's own JSON, so the inner document is quoted and
        // escaped by JSON::toString. Pasting it in raw would make the body an object.
        const auto reply = "{\"body\": " + juce::JSON::toString ("{\"data\": [" + modelsJson + "]}") + "}";
        server().script ("/api/v1/models", "[" + reply + "," + reply + "]");
    }

    // Has a side effect: besides returning the JSON it scripts the download that model_url points
    // to. For "Plexi" that is /files/Plexi.nam. The name goes unescaped into both the path and the
    // JSON, so keep it free of quotes and spaces, and unique within a test.
    juce::String modelJson (int id, const juce::String& name, const juce::String& gear)
    {
        server().script ("/files/" + name + ".nam", R"([{"body": "model bytes"}])");
        return "{\"id\": " + juce::String (id) + ", \"name\": \"" + name + "\", \"gear\": \"" + gear
               + "\", \"format\": \"nam\", \"size\": \"standard\", \"architecture\": \"2\", \"model_url\": \"" + server().origin()
               + "/files/" + name + ".nam\"}";
    }

    // Checked, so a test whose rows never came fails instead of crashing.
    ToneBrowserRowComponent& row (size_t index) { return *panel->getRows().at (index); }
};

// Gear "amp" must fill the amp slot and leave the pedal and cab slots empty. The download and the
// opened list are awaited separately, as neither implies the other.
TEST_F (ToneBrowserRowsTest, aCardClickWithAutoLoadOpensTheToneAndLoadsItsFirstModel)
{
    showTones (300, 2, "amp");
    scriptModels (modelJson (1, "Plexi", "amp") + "," + modelJson (2, "Lead", "amp"));
    panel->autoLoadFirstModelOnClick = true;
    panel->rebuildRows();
    row (0).onActivate();

    ASSERT_TRUE (pumpUntil ([&] { return ! ampModel.files.empty(); }));
    EXPECT_TRUE (pedalModel.files.empty());
    EXPECT_TRUE (cabModel.files.empty());
    // row (0) is fetched anew on each poll, because a published state may rebuild the rows. With
    // two models the height checked below comes to 134 px.
    ASSERT_TRUE (pumpUntil ([&] { return row (0).getTone().modelsExpanded && row (0).getModels().size() == 2; }));
    // An open list row: 66 px and one 34-px line per model.
    EXPECT_EQ (row (0).getHeight(), 66 + 34 * 2);
}

TEST_F (ToneBrowserRowsTest, withoutAutoLoadAClickOnlyOpensTheModelList)
{
    showTones (310, 1, "amp");
    scriptModels (modelJson (11, "Clean", "amp"));
    panel->autoLoadFirstModelOnClick = false;
    panel->rebuildRows();
    row (0).onActivate();
    ASSERT_TRUE (pumpUntil ([&] { return row (0).getModels().size() == 1; }));
    // An empty slot proves nothing while work may still be under way, so everything settles before
    // the check that no model was loaded.
    ASSERT_TRUE (waitUntilSettled());
    EXPECT_TRUE (ampModel.files.empty());
}

// The counterpart of the amp test: auto-load is off, so the pedal slot can only be filled by the
// explicit choice of a model line.
TEST_F (ToneBrowserRowsTest, aChosenModelLoadsIntoTheSlotItsCategoryNames)
{
    showTones (320, 1, "pedal");
    scriptModels (modelJson (21, "Drive", "pedal"));
    panel->autoLoadFirstModelOnClick = false;
    panel->rebuildRows();
    row (0).onActivate();
    ASSERT_TRUE (pumpUntil ([&] { return row (0).getModels().size() == 1; }));

    row (0).onModelChosen (row (0).getModels()[0]);
    ASSERT_TRUE (pumpUntil ([&] { return ! pedalModel.files.empty(); }));
    EXPECT_TRUE (ampModel.files.empty());
}

TEST_F (ToneBrowserRowsTest, theFavoriteStarSendsTheFavoriteRequest)
{
    showTones (330, 1, "amp");
    auto& star = row (0).getFavoriteButton();
    ASSERT_TRUE (star.isVisible());
    // Calling onClick directly skips the button's own click handling, so the toggle state checked
    // next is set by the handler. It is checked before any pumping, so the star must change
    // without waiting for the server.
    star.onClick();
    EXPECT_TRUE (star.getToggleState());
    ASSERT_TRUE (pumpUntil ([&] { return ! server().requests ("/api/v1/tones/330/favorite").isEmpty(); }));
    EXPECT_EQ (server().requests ("/api/v1/tones/330/favorite")[0]["method"].toString(), "PUT");
}

// Both tones point at the same file, so two rows asking for a thumbnail may leave at most one load
// pending. Zero is accepted too, as the load may already be done.
TEST_F (ToneBrowserRowsTest, thumbnailsAreDecodedOncePerFileIntoTheImageCache)
{
    showTones (340, 2, "amp");
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("art");
    folder.createDirectory();
    const auto png = folder.getChildFile ("cover.png");
    {
        juce::Image image (juce::Image::ARGB, 8, 8, true);
        juce::Graphics (image).fillAll (juce::Colours::red);
        // The inner block closes this stream before the panel is told about the file, so a decoder
        // cannot meet a half-written PNG.
        juce::FileOutputStream out (png);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }
    // A copy of the state is edited and handed straight to the panel. The controller's own state
    // keeps its tones without these image paths.
    auto snapshot = controller->getViewState();
    snapshot.tones.getReference (0).localImagePath = png;
    snapshot.tones.getReference (1).localImagePath = png;
    panel->controllerChanged (snapshot);
    EXPECT_LE (panel->getPendingThumbnailCount(), 1);
    ASSERT_TRUE (pumpUntil ([&] { return juce::ImageCache::getFromHashCode (thumbnailKey (png.getFullPathName())).isValid(); }));
    ASSERT_TRUE (pumpUntil ([&] { return panel->getPendingThumbnailCount() == 0; }));

    // A folder and an empty path are not image files. Neither may stay in the pending count, which
    // would otherwise never return to zero.
    panel->queueThumbnailLoad (folder.getFullPathName());
    panel->queueThumbnailLoad ({});
    EXPECT_EQ (panel->getPendingThumbnailCount(), 0);
}

TEST_F (ToneBrowserRowsTest, theOpenedPackOfTheGridIsACardOverTheResults)
{
    showTones (350, 3, "amp");
    scriptModels (modelJson (31, "One", "amp"));
    controller->setViewMode (BrowserViewMode::grid);
    panel->autoLoadFirstModelOnClick = false;
    panel->rebuildRows();
    row (1).onActivate();
    // The card can appear before its models do, so both are awaited. The focus chain read below
    // depends on the model line being there.
    ASSERT_TRUE (pumpUntil ([&] { return panel->getExpandedCard() != nullptr && panel->getExpandedCard()->getModels().size() == 1; }));
    auto* card = panel->getExpandedCard();
    EXPECT_TRUE (card->getIsOverlayCard());
    EXPECT_EQ (card->getParentComponent(), window.get());

    // Its Tab order stays inside the card: close, favourite, the model line.
    const auto chain = panel->collectFocusChain();
    // One model gives one line, hence three entries. The ASSERT also guards the indexing that
    // follows.
    ASSERT_EQ (chain.size(), 3u);
    EXPECT_EQ (chain[0], &card->getOverlayCloseButton());
    EXPECT_EQ (chain[1], &card->getFavoriteButton());
    EXPECT_EQ (chain[2], card->getModelFocusButton (0));

    // Closing it with its button asks the controller once.
    card->getOverlayCloseButton().onClick();
    ASSERT_TRUE (pumpUntil ([&] { return panel->getExpandedCard() == nullptr; }));

    // Opened again, a click on the darkened overlay closes it once, after the click.
    row (1).onActivate();
    ASSERT_TRUE (pumpUntil ([&] { return panel->getExpandedCard() != nullptr; }));
    // The overlay is found by type among the window's direct children, the same level at which the
    // card itself sits.
    ToneBrowserComponent::PopupDismissOverlay* overlay = nullptr;
    for (auto* child : window->getChildren())
        if (auto* found = dynamic_cast<ToneBrowserComponent::PopupDismissOverlay*> (child))
            overlay = found;
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->getBounds(), window->getLocalBounds());
    const auto at = juce::Point<float> (5, 5);
    const auto now = juce::Time::getCurrentTime();
    // The handler is called directly, so no hit test takes place and the point (5, 5) only has to
    // be a plausible position.
    overlay->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0, 0, 0, 0, 0, overlay, overlay, now, at, now, 1, false));
    EXPECT_NE (panel->getExpandedCard(), nullptr); // not during the click itself
    ASSERT_TRUE (pumpUntil ([&] { return panel->getExpandedCard() == nullptr; }));
    // Activating a row can also open a pack, so a second close request might bring the card back.
    // Settling and checking again would reveal that.
    ASSERT_TRUE (waitUntilSettled());
    EXPECT_EQ (panel->getExpandedCard(), nullptr);
}

TEST_F (ToneBrowserRowsTest, theOpenedPackKeepsTheKeyboardFocusWhereTheUserLeftIt)
{
    // On screen, so components can hold the focus; the visible refresh signs in again.
    panel.reset();
    // The hidden panel is destroyed first, so that two panels never exist side by side.
    makePanel (1100, 800, true);
    ASSERT_NO_FATAL_FAILURE (waitForVisibleSignIn());
    controller->setViewMode (BrowserViewMode::grid);
    showTones (370, 2, "amp");
    scriptModels (modelJson (41, "First", "amp") + "," + modelJson (42, "Second", "amp"));
    panel->autoLoadFirstModelOnClick = false;
    panel->rebuildRows();
    row (0).onActivate();
    // Waiting for modelsLoading to clear keeps a late models update from disturbing the focus that
    // is set next.
    ASSERT_TRUE (pumpUntil ([&] { return panel->getExpandedCard() != nullptr && panel->getExpandedCard()->getModels().size() == 2
                                         && ! panel->getExpandedCard()->getTone().modelsLoading; }));

    // Choosing the second model by keyboard: the focus stays on its line while the
    // controller downloads and republishes.
    keyboardNavigationActive = true;
    auto* line = panel->getExpandedCard()->getModelFocusButton (1);
    ASSERT_NE (line, nullptr);
    line->grabKeyboardFocus();
    line->onClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! ampModel.files.empty(); }));
    ASSERT_TRUE (waitUntilSettled());
    ASSERT_NE (panel->getExpandedCard(), nullptr);
    // The line is fetched again from the current card, since republishing may have replaced the
    // button held in `line`. Passing true also accepts focus on a child of it.
    EXPECT_TRUE (panel->getExpandedCard()->getModelFocusButton (1)->hasKeyboardFocus (true));

    // Closed with its close button, the focus goes back to the tone's card.
    panel->getExpandedCard()->getOverlayCloseButton().onClick();
    ASSERT_TRUE (pumpUntil ([&] { return panel->getExpandedCard() == nullptr; }));
    // Passing false demands that the row itself has the focus, not one of its buttons.
    EXPECT_TRUE (row (0).hasKeyboardFocus (false));
    EXPECT_TRUE (keyboardNavigationActive);
    // The flag is global, so it is put back for the tests that run after this one.
    keyboardNavigationActive = false;
}

TEST_F (ToneBrowserRowsTest, theFocusChainFollowsThePanelsOrder)
{
    showTones (360, 2, "amp");
    auto chain = panel->collectFocusChain();
    // Guards the fixed indices up to 6 and leaves room for at least one entry after the sort
    // combo.
    ASSERT_GE (chain.size(), 8u);
    EXPECT_EQ (chain[0], &panel->browseTab);
    EXPECT_EQ (chain[4], &panel->localTab);
    EXPECT_EQ (chain[5], &panel->categoryCombo);
    EXPECT_EQ (chain[6], &panel->sortCombo);
    // The rows follow, each with its own controls in visual order: the expansion button
    // sits 2 px above the favourite.
    const auto first = std::find (chain.begin(), chain.end(), &row (0));
    ASSERT_NE (first, chain.end());
    EXPECT_EQ (*(first + 1), &row (0).getExpansionButton());
    EXPECT_EQ (*(first + 2), &row (0).getFavoriteButton());

    // Shift+Tab enters at the last control (the scroll bar is hidden here).
    EXPECT_EQ (panel->getLastFocusTarget(), chain.back());

    // A row scrolled halfway out of view is not in the chain.
    row (0).setTopLeftPosition (row (0).getX(), -20);
    chain = panel->collectFocusChain();
    EXPECT_EQ (std::find (chain.begin(), chain.end(), &row (0)), chain.end());

    // Hidden or disabled areas never hold the focus.
    auto& field = panel->searchBox;
    // The field is passed as both arguments, so containment is a given and only its visibility and
    // enabled state can change the answer.
    EXPECT_TRUE (containsKeyboardFocus (&field, &field));
    field.setVisible (false);
    EXPECT_FALSE (containsKeyboardFocus (&field, &field));
    field.setVisible (true);
    // Disabling the panel is enough, because a JUCE component counts as disabled when any of its
    // parents is.
    panel->setEnabled (false);
    EXPECT_FALSE (containsKeyboardFocus (&field, &field));
    panel->setEnabled (true);
}

TEST_F (ToneBrowserRowsTest, everyControlOfTheChainShowsTheFocusRingOnScreen)
{
    if (! hosttest::haveDisplay())
        GTEST_SKIP() << "needs an X display";

    panel.reset();
    makePanel (1100, 800, true);
    ASSERT_NO_FATAL_FAILURE (waitForVisibleSignIn());
    showTones (380, 3, "amp");
    keyboardNavigationActive = true;

    // Each control of the chain in turn, as Tab would reach it; then the same in an opened
    // pack of the grid.
    const auto check = [&]
    {
        // The pointers are held through the whole loop, so the panel must have finished loading
        // before this lambda runs. An ASSERT inside it ends only the lambda.
        const auto chain = panel->collectFocusChain();
        EXPECT_FALSE (chain.empty());

        for (auto* c : chain)
        {
            SCOPED_TRACE ((juce::String (typeid (*c).name()) + " \"" + c->getName() + "\"").toStdString());
            c->grabKeyboardFocus();
            ASSERT_TRUE (c->hasKeyboardFocus (false));
            const auto area = focusring::shownArea (*window, *c);
            ASSERT_FALSE (area.isEmpty());
            // Two separate checks: the control must paint ring pixels, and the real screen must
            // then show that area, which may take up to three seconds.
            EXPECT_GT (focusring::ringPixels (*window, area), 0) << "draws no focus ring";
            EXPECT_TRUE (pumpUntil ([&] { return focusring::screenShows (*window, area); }, 3000)) << "the screen does not show it";
        }
    };
    check();

    scriptModels (modelJson (51, "One", "amp") + "," + modelJson (52, "Two", "amp"));
    controller->setViewMode (BrowserViewMode::grid);
    panel->autoLoadFirstModelOnClick = false;
    panel->rebuildRows();
    row (0).onActivate();
    ASSERT_TRUE (pumpUntil ([&] { return panel->getExpandedCard() != nullptr && panel->getExpandedCard()->getModels().size() == 2
                                         && ! panel->getExpandedCard()->getTone().modelsLoading; }));
    check();
    keyboardNavigationActive = false;
}

TEST_F (ToneBrowserRowsTest, theLocalChainEndsWithTheSearchControlsWithoutARoot)
{
    controller->setBrowserSource (BrowserSource::local);
    ASSERT_TRUE (pumpUntil ([&] { return panel->getState().source == BrowserSource::local; }));
    const auto chain = panel->collectFocusChain();
    ASSERT_FALSE (chain.empty());
    // With the local source, the root button takes the position that the category combo has
    // online.
    EXPECT_EQ (chain[5], &panel->getLocalBrowser().rootButton);
    // Without a root the search field is disabled, so the target toggles end the chain.
    EXPECT_EQ (chain.back(), &panel->getLocalBrowser().cabTargetButton);
    // The cast gives std::find the element type of the chain. With no root there is nothing in the
    // tree to focus, so it must be absent.
    EXPECT_EQ (std::find (chain.begin(), chain.end(), (juce::Component*) &panel->getLocalBrowser().getTreeContent()), chain.end());
    EXPECT_TRUE (panel->searchBox.getAlpha() < 0.5f);
}

} // namespace
} // namespace uitest
