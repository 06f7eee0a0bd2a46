// A collection index (".tone3000-library.json") as another instance, another program or
// a user's editor may leave it, in every collection: read as the library reads its
// indexes when it comes up (entries checked, their files looked for, the folders
// rescanned), queried as the browser queries it, and written back.

#include "FuzzEnvironment.h"
#include "FuzzTarget.h"
#include "InputFile.h"
#include "LibraryFixture.h"

#include "library/LibraryStore.h"

namespace
{
namespace tone3000 = Karvo::Pelorin::Tone3000;

constexpr tone3000::ModelCollection collections[] { tone3000::ModelCollection::temporary, tone3000::ModelCollection::favorites,
                                                    tone3000::ModelCollection::created, tone3000::ModelCollection::manual };

struct Folders
{
    juce::File root = fuzzenv::freshFolder ("library");
    juce::File tempRoot = fuzzenv::freshTempRoot();
    juce::File settings = root.getSiblingFile ("library-settings.json");
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    fuzzenv::initialise();
    static const Folders folders;
    // Holds the temporary session open, as another instance would, so that every store
    // below joins it and finds the temporary collection's index there.
    static tone3000::TempSessionStore session (folders.tempRoot);

    for (auto collection : collections)
    {
        const auto folder = collection == tone3000::ModelCollection::temporary
                                ? session.sessionDirectory()
                                : folders.root.getChildFile (collection == tone3000::ModelCollection::created  ? "Created"
                                                             : collection == tone3000::ModelCollection::manual ? "Manual"
                                                                                                               : "Favorites");
        fuzzlibrary::writeFixtureFiles (folder);
        fuzzinput::writeFile (folder.getChildFile (".tone3000-library.json"), data, size);
    }

    tone3000::LibraryStore library ({ folders.root, false }, folders.tempRoot, folders.settings);

    library.collectLibraryTonesFor ({}, false);
    library.collectLibraryTonesFor ("twin", true);
    for (auto collection : collections)
    {
        library.hasAssetsInCollection (collection);
        library.collectLibraryTones ({}, false, collection);
    }

    for (const auto& asset : std::vector<tone3000::LibraryAsset> (library.assets))
    {
        library.assetImageFile (asset);
        library.hasAssetForTone (asset.toneId, asset.collection);

        tone3000::Model model;
        model.id = asset.modelId;
        model.toneId = asset.toneId;
        model.category = asset.category;
        model.format = asset.format;
        model.localFilePath = library.assetFile (asset);
        library.applyToModel (model);
        library.resolveFavoriteModel (model);
        library.findAssetByFile (model.localFilePath);
    }

    for (auto collection : collections)
        library.writeIndex (collection);

    fuzzenv::dispatchPendingMessages();
    return 0;
}
