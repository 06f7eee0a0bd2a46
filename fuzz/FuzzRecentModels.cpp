// The recent-models file ("recent-models.json") as another instance or a user's editor
// may leave it: read under its lock as a store comes up, listed against the library as
// the recent source lists it, and changed and written back as a load records a model.

#include "FuzzEnvironment.h"
#include "FuzzTarget.h"
#include "InputFile.h"
#include "LibraryFixture.h"

#include "library/LibraryStore.h"
#include "library/RecentModelsStore.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    namespace tone3000 = Karvo::Pelorin::Tone3000;

    fuzzenv::initialise();
    static const auto folder = fuzzenv::freshFolder ("recents");
    static tone3000::LibraryStore library ({ folder.getChildFile ("Library"), false }, fuzzenv::freshTempRoot(),
                                           folder.getChildFile ("library-settings.json"));
    static const bool laid = [] {
        fuzzlibrary::writeFixtureFiles (library.collectionDirectory (tone3000::ModelCollection::favorites));
        return true;
    }();
    (void) laid;

    static const auto file = fuzzenv::freshRecentModelsFile();
    fuzzinput::writeFile (file, data, size);

    tone3000::RecentModelsStore recents (file);
    recents.loadRecentPacks (library, {}, tone3000::BrowserCategory::all, false);
    recents.loadRecentPacks (library, "twin", tone3000::BrowserCategory::amp, true);

    tone3000::Tone tone;
    tone.id = 42;
    tone.title = "Twin";
    tone.gear = "amp";
    tone.format = "nam";
    tone3000::Model model;
    model.id = 5;
    model.toneId = 42;
    model.name = "Twin";
    model.format = "nam";
    model.gear = "amp";
    recents.recordModel (model, tone);

    fuzzenv::dispatchPendingMessages();
    return 0;
}
