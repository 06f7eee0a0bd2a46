/*
 * Keeps the recently loaded packs in a JSON file and builds the browser's list from them.
 * Recording a model and listing packs both enter the named lock and replace the packs in memory
 * with the file's content; recording then merges its model and writes the list back. Listing works
 * on copies, filters them and asks the library for each model's present state, so nothing it
 * resolves reaches the file. Two static helpers need neither file nor lock: they carry known flags
 * over to a tone and add models to a tone's entry in maps the caller passes in.
 */
#include "library/RecentModelsStore.h"

#include "library/LibraryFiles.h"
#include "library/LibraryStore.h"
#include "library/RecentModelsJson.h"
#include "service/AssetKind.h"
#include "service/ModelLists.h"
#include "service/RecordWords.h"
#include "service/ToneFields.h"

#include <algorithm>

namespace Karvo::Pelorin::Tone3000
{
namespace
{

// Enters the named lock for one scope, without a time limit.
class ScopedRecentsLock
{
public:
    explicit ScopedRecentsLock (const juce::String& name) : lock (name), entered (lock.enter (-1)) {}
    ~ScopedRecentsLock()
    {
        if (entered)
            lock.exit();
    }

    // Declared before `entered`, whose initialiser calls enter() on it; members are built in the
    // order of declaration.
    juce::InterProcessLock lock;
    const bool entered;
};

// `lowerSearch` must arrive in lower case, since only the tone's side is lowered here. The
// category's display name counts too, so a pack can be found by a word that stands in none of its
// own texts.
bool toneMatches (const Tone& tone, const juce::String& lowerSearch)
{
    const auto contains = [&lowerSearch] (const juce::String& text) { return text.toLowerCase().contains (lowerSearch); };

    for (const auto* text : { &tone.title, &tone.description, &tone.userName, &tone.gear, &tone.format })
        if (contains (*text))
            return true;

    if (contains (categoryDisplayName (tone.category)))
        return true;

    for (const auto* list : { &tone.makes, &tone.tags })
        for (const auto& text : *list)
            if (contains (text))
                return true;

    return false;
}

// Asks the disk, not the model's download state; a default File means that no path is known.
bool hasExistingFile (const Model& model)
{
    return model.localFilePath != juce::File() && model.localFilePath.existsAsFile();
}

} // namespace

RecentModelsStore::RecentModelsStore (juce::File recentsFile) : file (std::move (recentsFile))
{
    // If the lock is not entered the list starts empty, and the next recording or listing that
    // enters it reads the file.
    const ScopedRecentsLock scoped (lockName());
    if (scoped.entered)
        read();
}

juce::String RecentModelsStore::lockName() const
{
    return LibraryFiles::sharedLockName ("Pelorin-Tone3000-Recent-", file);
}

void RecentModelsStore::read()
{
    // Cleared before parsing, so a missing or malformed file gives an empty list, not the packs of
    // an earlier read. Elements that packFromJson() refuses are left out, and the next write()
    // drops them from the file as well.
    packs.clear();

    const auto root = LibraryFiles::readJson (file);
    // `elements` points into `root`, so `root` has to live until the loop is done.
    auto* elements = root.getDynamicObject() != nullptr ? root["packs"].getArray() : nullptr;
    if (elements == nullptr)
        return;

    for (const auto& element : *elements)
        if (auto pack = RecentModelsJson::packFromJson (element))
            packs.push_back (std::move (*pack));

    sortAndTrim();
}

void RecentModelsStore::sortAndTrim()
{
    std::stable_sort (packs.begin(), packs.end(), [] (const RecentPack& a, const RecentPack& b)
    {
        return a.updatedAtMilliseconds > b.updatedAtMilliseconds;
    });

    if (packs.size() > maximumPacks)
        packs.resize (maximumPacks);
}

void RecentModelsStore::write() const
{
    file.getParentDirectory().createDirectory();
    LibraryFiles::writeJson (file, RecentModelsJson::toJson (packs));
}

void RecentModelsStore::recordModel (const Model& model, const Tone& tone)
{
    const ScopedRecentsLock scoped (lockName());
    if (! scoped.entered)
        return;

    // The file may have changed since the last read by another instance; merging into the old list
    // would write that instance's entries away.
    read();

    RecentPack pack;
    pack.tone = tone;

    const auto stored = std::find_if (packs.begin(), packs.end(), [&tone] (const RecentPack& p) { return p.tone.id == tone.id; });
    if (stored != packs.end())
    {
        fillMissingToneFields (pack.tone, stored->tone);
        pack.models = stored->models;
        // Erased only after its tone and models have been used, because erasing invalidates
        // `stored`. It also keeps the pack's own old time out of the comparison below.
        packs.erase (stored);
    }

    // Raises the time above every other pack's, so that the sort leaves this pack in front. With
    // the clock at 1000 and the others at 1500 and 1200, the first raises it to 1501 and the
    // second changes nothing.
    auto time = LibraryFiles::nowMilliseconds();
    for (const auto& other : packs)
        if (other.updatedAtMilliseconds >= time)
            time = other.updatedAtMilliseconds + 1;
    pack.updatedAtMilliseconds = time;

    // Runs backwards so that a removal does not shift entries still to be visited. The model then
    // goes in at the front, which moves a model loaded again to the top instead of listing it
    // twice.
    for (int i = pack.models.size(); --i >= 0;)
        if (isSameModel (pack.models.getReference (i), model))
            pack.models.remove (i);
    pack.models.insert (0, model);

    packs.insert (packs.begin(), std::move (pack));
    // With 24 other packs in the list the new one makes 25, and the trim drops the oldest.
    sortAndTrim();
    write();
}

RecentToneList RecentModelsStore::loadRecentPacks (LibraryStore& library, const juce::String& searchText,
                                                   BrowserCategory category, bool architectureTwoOnly)
{
    // Without the lock the listing goes on with the packs of the last read.
    const ScopedRecentsLock scoped (lockName());
    if (scoped.entered)
        read();

    RecentToneList result;
    const auto search = searchText.trim().toLowerCase();

    for (const auto& pack : packs)
    {
        // The category is worked out again from the gear and format texts, and a pack whose texts
        // name none is not listed. It has to be set on the copy before the filters below, because
        // toneMatches() also searches the category's name.
        const auto toneCategory = assetCategoryFromText (pack.tone.gear, pack.tone.format);
        if (pack.models.isEmpty() || ! toneCategory.has_value())
            continue;

        auto tone = pack.tone;
        tone.category = *toneCategory;

        if (category != BrowserCategory::all && browserCategoryFor (tone.category) != category)
            continue;

        if (search.isNotEmpty() && ! toneMatches (tone, search))
            continue;

        juce::Array<Model> models;
        for (const auto& stored : pack.models)
        {
            if (! RecentModelsJson::isListableModel (stored))
                continue;

            // The architecture filter touches NAM models only; impulse responses pass whatever
            // their version field holds.
            if (architectureTwoOnly && assetKindFromText (stored.format) == AssetKind::nam
                && ! isArchitectureTwo (stored.architectureVersion))
                continue;

            // A model whose library file is gone stays listed, as not downloaded.
            auto resolved = library.applyToModel (stored);
            if (resolved.downloadState != ModelDownloadState::downloaded)
            {
                // Goes back to the stored record, so nothing the library filled in is kept.
                // Clearing the path also makes hasExistingFile() false for this model below.
                resolved = stored;
                resolved.localFilePath = juce::File();
                resolved.downloadState = ModelDownloadState::notDownloaded;
            }
            models.add (resolved);
        }

        // A pack whose models were all filtered out would show as an empty tone, so it is skipped.
        if (models.isEmpty())
            continue;

        // The models travel with the tone in this result, so it counts as already requested and
        // not as loading.
        tone.modelsRequested = true;
        tone.modelsLoading = false;
        tone.favorited = tone.favorited || library.hasAssetForTone (tone.id, ModelCollection::favorites);
        tone.created = tone.created || library.hasAssetForTone (tone.id, ModelCollection::created);
        // A positive count is kept, even when fewer models are listed; a count of 0 with three
        // listed models becomes 3.
        if (tone.availableModelsCount <= 0)
            tone.availableModelsCount = models.size();
        tone.hasDownloadedModels = std::any_of (models.begin(), models.end(), hasExistingFile);

        result.tones.add (tone);
        result.modelsByTone[tone.id] = models;
    }

    return result;
}

// Flags are only ever switched on here: a cached copy without a flag does not clear it in `tone`.
void RecentModelsStore::mergeFavoriteState (Tone& tone, const std::map<int, juce::Array<Tone>>& cachedToneLists,
                                            const std::map<std::int64_t, juce::Array<Model>>& modelsByTone, bool copyFavorite)
{
    const Tone* cached = nullptr;
    // The lists are visited in ascending key order and the first copy with the tone's id wins;
    // later copies are not merged.
    for (const auto& [list, tones] : cachedToneLists)
    {
        for (const auto& candidate : tones)
            if (candidate.id == tone.id)
            {
                cached = &candidate;
                break;
            }
        if (cached != nullptr)
            break;
    }

    if (cached != nullptr)
    {
        if (copyFavorite)
            tone.favorited = tone.favorited || cached->favorited;
        tone.created = tone.created || cached->created;
        tone.hasDownloadedModels = tone.hasDownloadedModels || cached->hasDownloadedModels;
        tone.hasSavedModels = tone.hasSavedModels || cached->hasSavedModels;

        if (! tone.localImagePath.existsAsFile() && cached->localImagePath.existsAsFile())
            tone.localImagePath = cached->localImagePath;
    }

    // An entry marks the models as requested even when its array is empty. A model still loading
    // already counts as downloaded.
    if (const auto known = modelsByTone.find (tone.id); known != modelsByTone.end())
    {
        tone.modelsRequested = true;
        for (const auto& model : known->second)
            if (hasExistingFile (model) || model.downloadState == ModelDownloadState::downloaded
                || model.downloadState == ModelDownloadState::loading)
                tone.hasDownloadedModels = true;
    }
}

void RecentModelsStore::appendModels (std::map<std::int64_t, juce::Array<Model>>& modelsByTone, std::int64_t toneId,
                                      const juce::Array<Model>& models)
{
    // Returns before operator[] can create an empty entry, which mergeFavoriteState() would take
    // as a sign that the models were requested.
    if (models.isEmpty())
        return;

    auto& entry = modelsByTone[toneId];
    // A tone's first models are taken in the order given. Later ones go through dedupeModels(),
    // and the entry is sorted only when that returns true.
    if (entry.isEmpty())
        entry = models;
    else if (dedupeModels (entry, models.begin(), models.size()))
        sortByNaturalName (entry);
}

} // namespace Karvo::Pelorin::Tone3000
