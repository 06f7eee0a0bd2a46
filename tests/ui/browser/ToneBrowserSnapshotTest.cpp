// The browser panel in its main states, drawn in the dark and the bright theme and written
// as PNGs under the build folder (browser-snapshots/) for a person to look at: signed out,
// loading, results as a grid and as a list, an opened pack, an error with retry, the local
// tree and its empty state.

#include "BrowserFixture.h"

#include "ui/browser/LocalBrowserComponent.h"
#include "ui/browser/LocalBrowserTreeContent.h"
#include "ui/ProcessFlags.h"

namespace uitest
{

using namespace Karvo::Pelorin;
using namespace Karvo::Pelorin::ToneBrowser;

namespace
{

// The path comes from a build definition and is read as UTF-8, so a build folder with non-ASCII
// characters works.
const juce::File snapshotFolder { juce::String::fromUTF8 (PELORIN_BROWSER_SNAPSHOT_DIR) };

// No picture is compared with a reference. The tests fail when a state is not reached or a PNG
// cannot be opened for writing, and the look itself is left to a person.
class ToneBrowserSnapshotTest : public BrowserFixture
{
protected:
    void TearDown() override
    {
        // forEachTheme ends in the bright theme and the flag is global, so dark is restored here
        // for the tests that follow.
        darkAppearanceActive = true;
        BrowserFixture::TearDown();
    }

    // Draws the window as it stands into <name>_dark.png or <name>_bright.png, chosen by the theme
    // flag. Colours are reapplied first, because controls keep those they were given under the
    // previous theme.
    void write (const juce::String& name)
    {
        // What the rig editor does after an appearance change.
        panel->configureControls();
        auto& local = panel->getLocalBrowser();
        local.configureControls();
        local.updateRootLabel();
        local.updateTargetToggles();
        local.getTreeViewport().getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, Theme::pick (0xC2FF941F, 0xC2C86400));
        local.repaint();
        panel->resized();
        // Lets pending layout and asynchronous updates run before the picture is taken.
        pumpFor (60);
        const auto image = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
        snapshotFolder.createDirectory();
        const auto file = snapshotFolder.getChildFile (name + (darkAppearanceActive ? "_dark" : "_bright") + ".png");
        // A JUCE FileOutputStream appends to an existing file, so without the delete a second run
        // would add its PNG behind the old one.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (stream.openedOk());
        juce::PNGImageFormat().writeImageToStream (image, stream);
    }

    // Six tones of several categories, one with artwork and saved files.
    void showResults()
    {
        signIn();
        makePanel (1100, 640);
        juce::StringArray tones;
        const char* gears[] = { "amp", "pedal", "cab", "full-rig", "amp", "pedal" };
        const char* titles[] = { "Plexi 1968 Super Lead", "Klon Centaur Clone", "Mesa 4x12 V30 Cab", "Vox AC30 Top Boost Full Rig",
                                 "Fender Twin Reverb", "Tube Screamer TS808" };
        // Ids run from 500 to 505 in row order, which openModels relies on. Download counts are 40
        // * i + 3, so 3, 43 and so on up to 203. Only the cab, at index 2, has the format "ir".
        for (int i = 0; i < 6; ++i)
            tones.add ("{\"id\": " + juce::String (500 + i) + ", \"title\": \"" + titles[i] + "\", \"gear\": \"" + gears[i]
                       + "\", \"format\": \"" + (i == 2 ? "ir" : "nam") + "\", \"user\": {\"username\": \"maker" + juce::String (i)
                       + "\"}, \"makes\": [\"Marshall\"], \"tags\": [\"crunch\"], \"downloads_count\": " + juce::String (40 * i + 3) + "}");
        const auto body = "{\"page\": 1, \"total_pages\": 1, \"data\": [" + tones.joinIntoString (",") + "]}";
        scriptSearch ("{\"body\": " + juce::JSON::toString (body) + "}");
        controller->submitCurrentSourceRequest (false);
        ASSERT_TRUE (pumpUntil ([&] { return panel->getRows().size() == 6u && ! panel->getState().loading; }));
    }

    // Needs showResults first, as row n is taken to be tone 500 + n. The row is activated once,
    // which would close it if it were already open.
    void openModels (int rowIndex)
    {
        juce::StringArray models;
        const char* names[] = { "Plexi Crunch", "Plexi Lead Boosted", "Plexi Clean Edge" };
        const char* sizes[] = { "standard", "lite", "feather" };
        for (int i = 0; i < 3; ++i)
            models.add ("{\"id\": " + juce::String (900 + i) + ", \"name\": \"" + names[i] + "\", \"gear\": \"amp\", \"format\": \"nam\", \"size\": \""
                        + sizes[i] + "\", \"architecture\": \"2\", \"model_url\": \"" + server().origin() + "/files/m" + juce::String (i) + ".nam\"}");
        const auto reply = "{\"body\": " + juce::JSON::toString ("{\"data\": [" + models.joinIntoString (",") + "]}") + "}";
        server().script ("/api/v1/models", "[" + reply + "," + reply + "]");
        // No replies are scripted for the model files themselves, so auto-load is turned off and
        // the click only opens the list.
        panel->autoLoadFirstModelOnClick = false;
        panel->rebuildRows();
        panel->getRows()[(size_t) rowIndex]->onActivate();
        // The models must have arrived for this very tone, for example 501 for row 1, and its
        // loading mark must be gone, or the picture would show a half-loaded pack.
        ASSERT_TRUE (pumpUntil ([&] { return panel->getState().modelsByTone.count (500 + rowIndex) != 0
                                             && ! panel->getState().tones[rowIndex].modelsLoading; }));
        pumpFor (100);
    }

    // Deletes any "My Models" folder in the user's home directory before filling it, so the tree
    // holds exactly the six files listed.
    juce::File makeLocalFolder()
    {
        const auto root = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("My Models");
        root.deleteRecursively();
        for (const auto* name : { "Amps/Plexi Crunch.nam", "Amps/Twin Clean.nam", "Cabs/V30 4x12.wav", "Cabs/Greenback.wav",
                                  "Drive.nam", "Room.wav" })
        {
            const auto file = root.getChildFile (name);
            file.getParentDirectory().createDirectory();
            // One letter is enough because the files are only listed, never loaded as models.
            file.replaceWithText ("x");
        }
        return root;
    }

    // Each theme restyled as the rig editor restyles the panel after a switch.
    void forEachTheme (const std::function<void()>& body)
    {
        // Dark comes first and bright stays active after the loop. The body runs synchronously, so
        // it may capture locals by reference.
        for (const bool dark : { true, false })
        {
            darkAppearanceActive = dark;
            panel->configureControls();
            panel->getLocalBrowser().applyTheme();
            panel->updateHeaderAndAuthUi();
            body();
        }
    }
};

TEST_F (ToneBrowserSnapshotTest, signedOutLoadingAndError)
{
    makePanel (1100, 640);
    forEachTheme ([&] { write ("browser_signed_out"); });

    // The final true goes with the Retry caption checked below. This has to come before signIn,
    // which replaces the error state.
    controller->setAuthState (AuthState::serviceUnavailable, "TONE3000 did not answer in time. Please try again.", true);
    forEachTheme ([&] { write ("browser_error_retry"); });
    EXPECT_EQ (panel->loginCardButton.getButtonText(), "Retry");

    signIn();
    // Loading is set by hand with no search submitted here, so the state holds still while both
    // themes are drawn.
    controller->updateViewStateForTesting ([] (BrowserViewState& s) { s.loading = true; });
    controller->publishStateChange();
    EXPECT_TRUE (panel->getState().loading);
    forEachTheme ([&] { write ("browser_loading"); });
}

TEST_F (ToneBrowserSnapshotTest, resultsAsGridListAndAnOpenedPack)
{
    showResults();
    controller->setViewMode (BrowserViewMode::grid);
    forEachTheme ([&] { write ("browser_results_grid"); });

    controller->setViewMode (BrowserViewMode::list);
    openModels (0);
    forEachTheme ([&] { write ("browser_results_list"); });
    // A second activation of the same row toggles it shut, so the grid does not start with tone
    // 500 still open when row 1 is activated.
    panel->getRows()[0]->onActivate(); // closes the list again

    controller->setViewMode (BrowserViewMode::grid);
    openModels (1);
    ASSERT_NE (panel->getExpandedCard(), nullptr);
    forEachTheme ([&] { write ("browser_opened_pack"); });
}

TEST_F (ToneBrowserSnapshotTest, theLocalTreeAndItsEmptyState)
{
    makePanel (1100, 640);
    controller->setBrowserSource (BrowserSource::local);
    ASSERT_TRUE (pumpUntil ([&] { return panel->getState().source == BrowserSource::local; }));
    forEachTheme ([&] { write ("browser_local_empty"); });

    const auto root = makeLocalFolder();
    auto& local = panel->getLocalBrowser();
    local.setRootDirectory (root);
    std::set<std::string> expanded { root.getChildFile ("Cabs").getFullPathName().toStdString() };
    // The scan is called directly and its result handed over at once, so the tree does not depend
    // on the timing of a background scan.
    local.takeScanResult (LocalBrowserComponent::scanDirectory (root, expanded, false, {}));
    local.toggleExpansion (local.getRows()[1]);
    local.takeScanResult (LocalBrowserComponent::scanDirectory (root, expanded, false, {}));
    // Turned off before the selection, so that selecting a row does not try to load one of the
    // one-letter files.
    local.setAutoLoadOnClick (false);
    local.selectRow (2, false);
    forEachTheme ([&] { write ("browser_local_tree"); });
    // Six rows: the folders Amps and Cabs, the two files of the one expanded folder, and Drive.nam
    // and Room.wav at the root. The collapsed folder hides its two files.
    EXPECT_EQ (local.getRows().size(), 6u);
}

} // namespace
} // namespace uitest
