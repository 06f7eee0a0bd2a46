// The pack selector built from a slot's snapshot, without a controller: the step over
// loadable models, which model shows as selected, and what a library record keeps.

#include "library/slots/PackSelections.h"

#include <gtest/gtest.h>

namespace librarytest
{

using namespace Karvo::Pelorin::Tone3000;

namespace
{

// Every model carries tone id 9, the id that the snapshot's tone and the pending download below
// are given as well. Id 10 can therefore stand for a download that belongs to some other tone.
Model modelNamed (const juce::String& name, std::int64_t id, ModelDownloadState state)
{
    Model model;
    model.name = name;
    model.id = id;
    model.toneId = 9;
    model.downloadState = state;
    return model;
}

TEST (PackSelectionsTest, aStepLandsOnTheNextLoadableModelRoundTheList)
{
    using State = ModelDownloadState;
    LoadedModelPackSelection selection;
    // Indices 0 and 3 are on disk, 1 is still downloading and 2 would have to be downloaded first,
    // so which entries a step may land on depends on the sign-in state.
    selection.models = { modelNamed ("a", 1, State::downloaded), modelNamed ("b", 2, State::downloading),
                         modelNamed ("c", 3, State::notDownloaded), modelNamed ("d", 4, State::downloaded) };

    struct Case
    {
        AuthState auth;
        int selected;
        int step;
        std::optional<int> landsOn;
    };

    // Signed out from index 0, a step of 1 passes 1 (downloading) and 2 (not on disk) and lands on
    // 3. A step of 0 tests the selected entry itself: index 2 is refused when signed out but
    // accepted while the sign-in is refreshing.
    const Case cases[] = {
        { AuthState::signedIn, 0, 1, 2 },          // past a model still downloading
        { AuthState::signedOut, 0, 1, 3 },         // signed out: only what is on disk
        { AuthState::signedOut, 3, 1, 0 },         // round the end
        { AuthState::signedOut, 0, -1, 3 },        // and back round the start
        { AuthState::signedIn, -1, 1, 0 },         // nothing selected: the first
        { AuthState::signedOut, 2, 0, std::nullopt }, // no step, the selected one is not loadable
        { AuthState::refreshing, 2, 0, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.selected) + " step " + juce::String (c.step));
        selection.authState = c.auth;
        selection.selectedIndex = c.selected;
        EXPECT_EQ (PackSelections::steppedLoadableIndex (selection, c.step), c.landsOn);
    }

    // An empty list has no index to wrap round to, so the answer must be no value rather than 0.
    selection.models.clear();
    EXPECT_FALSE (PackSelections::steppedLoadableIndex (selection, 1).has_value());
}

TEST (PackSelectionsTest, aWaitingStepOutranksAPendingDownloadWhichOutranksTheLoadedModel)
{
    using State = ModelDownloadState;
    const juce::Array<Model> models { modelNamed ("a", 1, State::downloaded), modelNamed ("b", 2, State::notDownloaded),
                                      modelNamed ("c", 3, State::notDownloaded) };

    PackSelections::SlotSnapshot snapshot;
    snapshot.authState = AuthState::signedIn;
    snapshot.info.hasTone = true;
    snapshot.info.tone.id = 9;
    snapshot.info.tone.title = "Tone";
    snapshot.info.hasModel = true;
    snapshot.info.model = models[0];

    auto selection = PackSelections::ofServiceTone (snapshot, models, false, true);
    EXPECT_TRUE (selection.hasPack);
    EXPECT_TRUE (selection.isTone3000Pack);
    EXPECT_TRUE (selection.isModelListComplete);
    EXPECT_EQ (selection.title, "Tone");
    EXPECT_EQ (selection.selectedIndex, 0);
    EXPECT_FALSE (selection.isLoading);

    // The pending model is found in the list by its identity and shown as downloading, although
    // the list passed in still says notDownloaded; the list is const, so the change is made in the
    // selection's own models.
    snapshot.pending = { true, 9, models[1], true, false };
    selection = PackSelections::ofServiceTone (snapshot, models, false, true);
    EXPECT_EQ (selection.selectedIndex, 1);
    EXPECT_TRUE (selection.isLoading);
    EXPECT_EQ (selection.models[1].downloadState, State::downloading);

    // Three sources now point at different entries: the loaded model at 0, the download at 1 and
    // the waiting step at 2. The index returned thus tells which source won.
    snapshot.pendingIndex = 2;
    EXPECT_EQ (PackSelections::ofServiceTone (snapshot, models, false, true).selectedIndex, 2);

    // A pending download of another tone changes nothing; signed out with no models there
    // is no pack to show.
    snapshot.pending.toneId = 10;
    // The waiting step has to be taken back too, or its index 2 would still win and hide whether
    // the download of tone 10 is ignored.
    snapshot.pendingIndex = -1;
    EXPECT_EQ (PackSelections::ofServiceTone (snapshot, models, false, true).selectedIndex, 0);
    snapshot.authState = AuthState::signedOut;
    // These two calls differ in their third argument alone, which is enough to keep a pack shown
    // without models or sign-in.
    EXPECT_FALSE (PackSelections::ofServiceTone (snapshot, {}, false, false).hasPack);
    EXPECT_TRUE (PackSelections::ofServiceTone (snapshot, {}, true, false).hasPack);
}

TEST (PackSelectionsTest, aDownloadInProgressOrItsErrorStaysShownUntilTheLibraryHasTheFile)
{
    using State = ModelDownloadState;
    auto downloading = modelNamed ("a", 1, State::downloading);
    downloading.downloadProgress = 0.5;
    auto failed = modelNamed ("a", 1, State::error);
    failed.errorMessage = "Gone.";
    const auto known = modelNamed ("a", 1, State::notDownloaded);
    const auto stored = modelNamed ("a", 1, State::downloaded);

    EXPECT_EQ (PackSelections::withLibraryRecord (downloading, known).downloadState, State::downloading);
    EXPECT_EQ (PackSelections::withLibraryRecord (downloading, known).downloadProgress, 0.5);
    EXPECT_EQ (PackSelections::withLibraryRecord (failed, known).errorMessage, "Gone.");
    EXPECT_EQ (PackSelections::withLibraryRecord (downloading, stored).downloadState, State::downloaded);
    // An error without a message has nothing to tell the user, so it gives way to the library's
    // record.
    EXPECT_EQ (PackSelections::withLibraryRecord (modelNamed ("a", 1, State::error), known).downloadState, State::notDownloaded);
}

} // namespace
} // namespace librarytest
