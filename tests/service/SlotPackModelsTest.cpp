// The models of the tones the slots hold: asked for once each when the user signs in,
// and what the slots' pack selectors show while the list is only what a restored state
// knew, while it is being fetched, and once the service answered.

#include "BrowsingFixture.h"

namespace servicetest
{
namespace
{

const juce::String modelsPath = "/api/v1/models";

juce::String modelsReply (const juce::String& models, double delay = 0.0)
{
    return "{\"delay\": " + juce::String (delay) + ", \"body\": " + juce::JSON::toString ("{\"data\": [" + models + "]}") + "}";
}

juce::String ampModelJson (std::int64_t id, const juce::String& name)
{
    return "{\"id\": " + juce::String (id) + ", \"name\": \"" + name
         + R"(", "architecture": "1", "size": "standard", "format": "nam", "gear": "amp", "model_url": "https://files.example/m.nam"})";
}

class SlotPackModelsTest : public BrowsingFixture
{
protected:
    // Signs in the way a restored or fresh session ends: through the user's reply.
    void signInThroughTheUserReply()
    {
        server().acceptTokens ({ "token" }, { "refresh" });
        controller->setSessionForTesting ({ "token", "refresh", juce::Time::currentTimeMillis() + 3600000 });
        controller->fetchUser();
        ASSERT_TRUE (pumpUntil ([&] { return state().authState == AuthState::signedIn; }));
    }

    // The models requests received, as "<tone id>" or "<tone id> a2", sorted and joined by commas.
    juce::String modelsRequests()
    {
        juce::StringArray seen;
        for (const auto& request : server().requests (modelsPath))
            seen.add (request["query"]["tone_id"].toString() + (request["query"].hasProperty ("architecture") ? " a2" : ""));
        seen.sort (false);
        return seen.joinIntoString (",");
    }

    Model libraryModel (std::int64_t id, std::int64_t toneId, AssetCategory category, const juce::String& format)
    {
        Model model;
        model.id = id;
        model.toneId = toneId;
        model.name = "Model " + juce::String (id);
        model.category = category;
        model.format = format;
        model.localFilePath = librarytest::writeFile (home().getChildFile ("lib/" + juce::String (id) + (format == "ir" ? ".wav" : ".nam")), "{}");
        return model;
    }

    // The amp slot as a saved project restores it: tone 9 with its model 5, known only
    // from the state.
    void restoreAmpSlotOfToneNine()
    {
        juce::ValueTree tree ("Tone3000Browser");
        tree.setProperty ("currentNamToneMetadataJson", R"({"id": "9", "gear": "amp", "format": "nam", "title": "Twin"})", nullptr);
        tree.setProperty ("currentNamModelMetadataJson",
                          R"({"id": "5", "toneId": "9", "name": "Twin", "gear": "amp", "format": "nam", "category": "amp", "architectureVersion": "1"})", nullptr);
        controller->restoreBrowserState (tree);
    }

    LoadedModelPackSelection ampPack() const { return controller->getLoadedModelPackSelection (LoadedAssetSlot::amp); }
};

TEST_F (SlotPackModelsTest, aSignInAsksOnceForTheModelsOfEachToneTheSlotsHold)
{
    // The pedal and the cab hold files of one tone, the amp another.
    controller->loadLibraryModelIntoSlot (libraryModel (1, 7, AssetCategory::pedal, "nam"), false);
    controller->loadLibraryModelIntoSlot (libraryModel (2, 8, AssetCategory::amp, "nam"), false);
    controller->loadLibraryModelIntoSlot (libraryModel (3, 7, AssetCategory::cab, "ir"), false);
    ASSERT_EQ (controller->getLoadedAssetInfo (LoadedAssetSlot::cab).serviceToneId(), 7);

    signInThroughTheUserReply();
    // Each NAM tone once: its default list and its architecture-2 list.
    ASSERT_TRUE (pumpUntil ([&] { return server().requests (modelsPath).size() >= 4; }));
    ASSERT_TRUE (waitUntilRepliesHandled());
    EXPECT_EQ (modelsRequests(), "7,7 a2,8,8 a2");
    for (const auto& request : server().requests (modelsPath))
        EXPECT_EQ (request["headers"]["authorization"].toString(), "Bearer token");
}

TEST_F (SlotPackModelsTest, aManualSlotFileAsksNothing)
{
    auto manual = libraryModel (1, 7, AssetCategory::amp, "nam");
    manual.manual = true;
    controller->loadLibraryModelIntoSlot (manual, false);
    controller->loadLibraryModelIntoSlot (libraryModel (2, 8, AssetCategory::cab, "ir"), false);

    signInThroughTheUserReply();
    ASSERT_TRUE (pumpUntil ([&] { return ! modelsRequests().isEmpty(); }));
    ASSERT_TRUE (waitUntilRepliesHandled());
    EXPECT_EQ (modelsRequests(), "8");
}

TEST_F (SlotPackModelsTest, aRestoredPackIsIncompleteUntilTheServiceListsTheToneAfterSignIn)
{
    restoreAmpSlotOfToneNine();

    // Signed out the selector lists what the state knew, as not yet complete.
    auto pack = ampPack();
    ASSERT_TRUE (pack.hasPack);
    EXPECT_TRUE (pack.isTone3000Pack);
    EXPECT_FALSE (pack.isLoading);
    EXPECT_FALSE (pack.isModelListComplete);
    ASSERT_EQ (pack.models.size(), 1);
    EXPECT_EQ (pack.models[0].id, 5);

    // The restored list is cached, yet the sign-in still asks the service for the tone.
    server().script (modelsPath, "[" + modelsReply (ampModelJson (5, "Twin") + ", " + ampModelJson (6, "Deluxe"), 0.6) + ", " + modelsReply ({}) + "]");
    signInThroughTheUserReply();
    ASSERT_TRUE (pumpUntil ([&] { return ! modelsRequests().isEmpty(); }));
    pack = ampPack();
    EXPECT_TRUE (pack.isLoading);
    EXPECT_FALSE (pack.isModelListComplete);

    ASSERT_TRUE (pumpUntil ([&] { return ! ampPack().isLoading; }));
    pack = ampPack();
    EXPECT_TRUE (pack.isModelListComplete);
    ASSERT_EQ (pack.models.size(), 2);
    ASSERT_TRUE (pack.selectedIndex == 0 || pack.selectedIndex == 1);
    EXPECT_EQ (pack.models[pack.selectedIndex].id, 5); // the slot's model stays the selected one
    EXPECT_EQ (modelsRequests(), "9,9 a2");

    // The fetched list is final: a later sign-in and the rig editor's request ask nothing more.
    signInThroughTheUserReply();
    controller->showModelsForTone (LoadedAssetSlot::amp);
    ASSERT_TRUE (waitUntilRepliesHandled());
    EXPECT_EQ (modelsRequests(), "9,9 a2");
    EXPECT_TRUE (ampPack().isModelListComplete);
}

TEST_F (SlotPackModelsTest, theRigEditorAsksForARestoredPackOnceWhileItsRequestIsOut)
{
    restoreAmpSlotOfToneNine();
    signIn();
    server().script (modelsPath, "[" + modelsReply (ampModelJson (5, "Twin"), 0.6) + ", " + modelsReply ({}) + "]");

    controller->showModelsForTone (LoadedAssetSlot::amp);
    ASSERT_TRUE (pumpUntil ([&] { return ! modelsRequests().isEmpty(); }));
    EXPECT_TRUE (ampPack().isLoading);
    controller->showModelsForTone (LoadedAssetSlot::amp); // the first request is still unanswered

    ASSERT_TRUE (pumpUntil ([&] { return ampPack().isModelListComplete; }));
    EXPECT_FALSE (ampPack().isLoading);
    ASSERT_TRUE (waitUntilRepliesHandled());
    EXPECT_EQ (modelsRequests(), "9,9 a2");
}

TEST_F (SlotPackModelsTest, aFailedListLeavesTheRestoredPackIncompleteAndTheNextSignInAsksAgain)
{
    restoreAmpSlotOfToneNine();
    server().script (modelsPath, "[" + statusReply (500) + ", " + statusReply (500) + "]");

    signInThroughTheUserReply();
    ASSERT_TRUE (pumpUntil ([&] { return server().requests (modelsPath).size() >= 2; }));
    ASSERT_TRUE (pumpUntil ([&] { return ! ampPack().isLoading; }));
    EXPECT_FALSE (ampPack().isModelListComplete);
    EXPECT_EQ (ampPack().models.size(), 1);

    signInThroughTheUserReply();
    ASSERT_TRUE (pumpUntil ([&] { return server().requests (modelsPath).size() >= 4; }));
    EXPECT_EQ (modelsRequests(), "9,9,9 a2,9 a2");
}

} // namespace
} // namespace servicetest
