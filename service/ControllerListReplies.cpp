// Replies to the tone list requests: a search page and a page of the user's favorited or
// created tones. A reply is applied only while its revision is the latest; a failure
// keeps the list and its paging, shows the failure's sentence and offers a retry (the
// request layer has already refreshed the session once on a 401; sign-in is left alone
// here). A reply holding more records than its page asked for is cut to the page, on the
// pool thread and again as it is parsed (ListReplyTrim); one the cut refuses is an empty
// page. A page is parsed and joined with the library outside the lock, then appended or
// put in place under it, and published once. Each reply also leaves a trace line, and a
// successful one a summary of what its body held, for a sink a test installs; without
// one they are not even composed.

#include "service/Controller.h"

#include "library/LibraryStore.h"
#include "service/BoundedJson.h"
#include "service/BrowserStateKeys.h"
#include "service/CachedTones.h"
#include "service/FavoriteRecords.h"
#include "service/JsonValues.h"
#include "service/ListPageSizes.h"
#include "service/ListPaging.h"
#include "service/ListReplyTrim.h"
#include "service/ModelLists.h"
#include "service/RecordWords.h"
#include "service/ResponseMessages.h"
#include "service/ServiceTrace.h"
#include "service/ToneFilters.h"
#include "service/ToneJson.h"
#include "service/ToneListQueries.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

// True for a tone known by little more than its id, with no author, text, pictures, tags or
// counts. The search handler queues a metadata refresh for such library tones; manual tones and
// ids of zero or below are excluded.
bool isBare (const Tone& tone)
{
    return ! tone.manual && tone.id > 0 && tone.userName.isEmpty() && tone.description.isEmpty() && tone.imageUrl.isEmpty()
        && tone.userAvatarUrl.isEmpty() && tone.makes.isEmpty() && tone.tags.isEmpty() && tone.downloadsCount == 0
        && tone.favoritesCount == 0;
}

bool existsAsFile (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && file.existsAsFile();
}

// The fallback stands in for an absent member; a member that is present goes through jsonInt32,
// whatever its type.
int pageNumber (const juce::var& root, const char* key, int fallback)
{
    const auto value = jsonMember (root, key);
    return value.isVoid() ? fallback : jsonInt32 (value);
}

// The page after `page`: the largest page number a reply can name has none after it.
void appendOrReplace (juce::Array<Tone>& visible, std::map<std::int64_t, juce::Array<Model>>& modelsByTone,
                      const juce::Array<Tone>& page, bool append)
{
    // A replaced list starts with no models, because the cached ones belonged to the tones that
    // just left.
    if (! append)
    {
        visible = page;
        modelsByTone.clear();
        return;
    }

    // Pages can overlap when the service's list shifts between requests. Visible 1, 2, 3 plus page
    // 3, 4 gives 1, 2, 3, 4, and the row already shown is kept.
    std::set<std::int64_t> present;
    for (const auto& tone : visible)
        present.insert (tone.id);

    for (const auto& tone : page)
        if (present.insert (tone.id).second)
            visible.add (tone);
}

// Reads the visible list, so it is called after that list has been rebuilt. Page 2 of 5 reports
// more results; page 5 of 5 reports the end, or no results if nothing is shown.
juce::String pagingStatus (const BrowserViewState& view, int page, int totalPages)
{
    if (totalPages > page)
        return "More results available.";
    return view.tones.isEmpty() ? "No results found." : "No more results found.";
}

} // namespace

void Controller::showListFailure (const juce::String& handler, int revision, const juce::String& listWord, const HttpResponse& response)
{
    // Every failure class takes this road; the list, its models and its paging stay, so
    // the same request can be made again. Sign-in is the request layer's business. An
    // error body is never cut, so its line (which escapes the whole body) is composed only
    // when a sink reads it.
    if (hasServiceTraceSink())
        traceServiceLine (handler + ": revision=" + juce::String (revision) + " " + listWord + " error " + describeResponseForLog (response, true));
    {
        const juce::ScopedLock guard (lock);
        // Clearing both flags lets the next request for more pass the one-page-at-a-time check.
        viewState.loading = false;
        viewState.loadingMore = false;
        viewState.statusMessage = userMessageForResponse (response);
        viewState.canRetry = true;
    }
    publishStateChange();
}

// Reads the page numbers and keeps the tones whose gear and format are recognised and whose
// browser group fits the request. A body that is not a JSON object yields a default page.
Controller::ToneListPage Controller::parsePageInfo (const juce::String& body, std::optional<AssetCategory> requested, int pageSize)
{
    ToneListPage result;
    const auto root = parseListReply (body, pageSize);

    if (! isJsonObject (root))
        return result;

    result.page = pageNumber (root, "page", 1);
    // Without a total, the page counts as the last: page 3 alone becomes 3 of 3, so no further
    // page is offered.
    result.totalPages = pageNumber (root, "total_pages", result.page);
    const auto data = jsonMember (root, "data");

    // getArray gives null when the member is missing or not an array, and the page then has no
    // tones but keeps its numbers.
    if (const auto* elements = data.getArray())
    {
        // A page holds no more tones than were asked for. The text was cut before it was
        // parsed; the count holds also where the cut could not follow the text.
        const auto kept = juce::jmin (elements->size(), juce::jmax (0, pageSize));

        for (int i = 0; i < kept; ++i)
        {
            const auto& element = elements->getReference (i);
            // Amp is the fallback category for an unfiltered request; the mapping below replaces
            // it for each tone that is kept.
            auto tone = toneFromApiJson (element, requested.value_or (AssetCategory::amp));
            const auto mapped = assetCategoryFromText (tone.gear, tone.format);

            // Skipped records still count towards `kept`, so a page may hold fewer tones than its
            // size, or none, while later pages exist.
            if (! mapped.has_value())
                continue;

            tone.category = *mapped;

            // Compared by browser group, not by asset category, so different asset categories of
            // the same group pass together.
            if (requested.has_value() && browserCategoryFor (*mapped) != browserCategoryFor (*requested))
                continue;

            result.tones.add (std::move (tone));
        }
    }

    return result;
}

void Controller::traceListReply (const juce::String& handler, int revision, const juce::String& listWord, const HttpResponse& response,
                                 std::optional<AssetCategory> requested)
{
    // The summary parses the body a second time, so neither line is composed unless a
    // sink reads it.
    if (! hasServiceTraceSink())
        return;

    // Composed before the page is parsed, so the trace exists even if the reply later proves to be
    // superseded.
    traceServiceLine (handler + ": revision=" + juce::String (revision) + " " + listWord + " " + describeResponseForLog (response, true));
    traceServiceLine (handler + " summary: " + listWord + " " + describeToneListParse (response.body, requested));
}

// Walks the body on its own for the trace and changes no state. A body without an object or a data
// array is named as such instead of being counted.
juce::String Controller::describeToneListParse (const juce::String& body, std::optional<AssetCategory> requested)
{
    const auto root = parseJsonWithNestingLimit (body);
    if (! isJsonObject (root))
        return "parse=invalid-json";

    const auto pages = "page=" + juce::String (pageNumber (root, "page", 1)) + " totalPages=" + juce::String (pageNumber (root, "total_pages", 1));
    const auto* elements = jsonMember (root, "data").getArray();
    if (elements == nullptr)
        return "parse=missing-data-array " + pages;

    // Samples are the first six records whether accepted or not, which keeps the line short while
    // the counts cover the whole array.
    constexpr int sampleCount = 6;
    // Text from the service is escaped before it enters the log line, and empty text gets a
    // visible word.
    const auto word = [] (const juce::String& text) { return text.isEmpty() ? juce::String ("<empty>") : escapeForLog (text); };
    int accepted = 0;
    juce::StringArray samples;

    for (const auto& element : *elements)
    {
        const auto tone = toneFromApiJson (element, requested.value_or (AssetCategory::amp));
        const auto mapped = assetCategoryFromText (tone.gear, tone.format);
        const bool visible = mapped.has_value()
                          && (! requested.has_value() || *requested == AssetCategory::other
                              || browserCategoryFor (*mapped) == browserCategoryFor (*requested));
        if (visible)
            ++accepted;

        if (samples.size() < sampleCount)
            samples.add ("tone{id=" + juce::String (tone.id) + ",format=" + word (tone.format) + ",gear=" + word (tone.gear)
                         + ",mapped=" + (mapped.has_value() ? assetCategoryCode (*mapped) : juce::String ("no"))
                         + ",visible=" + (visible ? "yes" : "no") + "}");
    }

    // With 25 records of which 22 are accepted, the line reads raw=25 accepted=22 rejected=3.
    auto text = "parse=ok " + pages + " raw=" + juce::String (elements->size()) + " accepted=" + juce::String (accepted)
              + " rejected=" + juce::String (elements->size() - accepted);
    if (! samples.isEmpty())
        text << " samples=[" << samples.joinIntoString (" | ") << "]";
    return text;
}

// Writes the service's newer tone data to the library for models it already holds; tones without
// library models are passed over. Callers check libraryStore first.
void Controller::syncLibraryMetadata (const juce::Array<Tone>& tones, const LibraryToneIndex& index)
{
    for (const auto& tone : tones)
        if (const auto found = index.modelsByTone.find ((long long) tone.id); found != index.modelsByTone.end())
            for (const auto& model : found->second)
                libraryStore->syncToneMetadata (model, tone, buildToneSearchText (tone, model), tone.localImagePath);
}

// Joins a search page with the library: page tones gain the library's marks, and matching library
// tones missing from the page are added to the cached lists. Slow work runs between two lock
// scopes, so the revision is tested in both.
void Controller::handleSearchResponse (int revision, BrowserCategory category, bool appendRequested, HttpResponse response)
{
    {
        // An early test that spares a superseded reply the parsing and library work. It does not
        // replace the later one, as a newer request may start in between.
        const juce::ScopedLock guard (lock);
        if (revision != requestRevision)
            return;
    }

    const auto listWord = "category=" + BrowserStateKeys::categoryWord (category);
    if (response.statusClass != HttpStatusClass::success)
        return showListFailure ("handleSearchResponse", revision, listWord, response);

    // Asset categories are numbered one below the browser's, so browser category 3 asks for asset
    // category 2. "All" has no counterpart and leaves the request unfiltered.
    const auto requested = category == BrowserCategory::all ? std::optional<AssetCategory>()
                                                            : std::optional<AssetCategory> ((AssetCategory) ((int) category - 1));
    traceListReply ("handleSearchResponse", revision, listWord, response, requested);
    auto page = parsePageInfo (response.body, requested, ListPageSizes::search);
    const auto copy = getViewState();
    LibraryToneIndex libraryTones, searchTones;

    if (libraryStore != nullptr)
    {
        // The cached picture is attached before the tones enter the lists, so every copy made from
        // the page carries it.
        for (auto& tone : page.tones)
            tone = libraryStore->withCachedImage (tone);

        // A search page does not say what is in the Favorites collection, so only tones with an
        // asset there are recorded.
        juce::Array<Tone> favorites;
        for (const auto& tone : page.tones)
            if (libraryStore->hasAssetForTone (tone.id, ModelCollection::favorites))
                favorites.add (tone);
        libraryStore->recordFavoriteTones (favorites);

        // Collected without search text, because page tones should get their library marks even
        // when the library's own text does not match the search.
        libraryTones = libraryStore->collectLibraryTonesFor ({}, copy.a2ModelsOnly);
        syncLibraryMetadata (page.tones, libraryTones);
        // Collected with the search text: these are the tones the library may add to the results.
        searchTones = libraryStore->collectLibraryTonesFor (copy.searchText, copy.a2ModelsOnly);
    }

    // Filled under the lock and queued after it is released and the page is published.
    juce::Array<Tone> bare;
    {
        const juce::ScopedLock guard (lock);

        // Decides whether this reply may still be applied. Returning here leaves the view as the
        // newer request set it.
        if (! listPaging->takeReply (revision))
            return;

        appendOrReplace (viewState.tones, viewState.modelsByTone, page.tones, appendRequested || listPaging->appends());
        // The cached lists are derived again from the visible list, which at this point holds the
        // service's tones in the service's order.
        viewState.toneListsByCategory.clear();
        for (const auto& tone : viewState.tones)
            cachedTones->add ((int) tone.category, tone);
        applyLibraryStateToTones (libraryTones);

        // Finds the cached copies of an id without searching the lists for each library tone.
        auto positions = cachedTones->placesById();

        for (int key = 0; key <= 7; ++key)
        {
            // Under a chosen category, library lists of other browser groups add nothing.
            if (category != BrowserCategory::all && browserCategoryFor ((AssetCategory) key) != category)
                continue;

            const auto found = searchTones.tonesByCategory.find (key);
            if (found == searchTones.tonesByCategory.end())
                continue;

            for (const auto& libraryTone : found->second)
            {
                // A reference into the map, so a place added below is remembered. A tone listed
                // under a second key is then merged instead of added again.
                auto& places = positions[libraryTone.id];

                for (const auto& place : places)
                {
                    auto& tone = cachedTones->at (place);
                    // Marks are joined with "or": the library can add one but cannot take away
                    // what the service reported.
                    tone.favorited = tone.favorited || libraryTone.favorited;
                    tone.created = tone.created || libraryTone.created;
                    tone.hasDownloadedModels = tone.hasDownloadedModels || libraryTone.hasDownloadedModels;
                    tone.hasSavedModels = tone.hasSavedModels || libraryTone.hasSavedModels;
                    // A picture already on disk is kept; otherwise the library's path is taken.
                    if (! existsAsFile (tone.localImagePath))
                        tone.localImagePath = libraryTone.localImagePath;
                }

                if (places.empty())
                {
                    places.push_back (cachedTones->add (key, libraryTone));
                    if (isBare (libraryTone))
                        bare.add (libraryTone);
                }

                // Done for merged and added tones alike, so both show the models the library
                // holds.
                storeSortedModelsForTone (libraryTone.id, searchTones);
            }
        }

        refreshSlotFileFlags();
        // Star changes are applied to the cached lists before the visible list is copied from
        // them; the other way round, the visible copies would miss them.
        favoriteRecords->applyTo (viewState.toneListsByCategory);
        // Called directly instead of through rebuildVisibleTones, so the service's ranking stays
        // first under every category, with added library tones after it.
        refreshVisibleToneList();

        // Records where paging stands, from which the next request for more takes its page number.
        listPaging->notePage (BrowserSource::browse, page.page, page.totalPages);
        viewState.loading = false;
        viewState.loadingMore = false;
        // Page 2 of 5 allows another request; page 5 of 5 does not.
        viewState.hasMorePages = page.totalPages > page.page;
        viewState.statusMessage = pagingStatus (viewState, page.page, page.totalPages);
        viewState.canRetry = false;
    }
    publishStateChange();

    for (const auto& tone : bare)
        queueMetadataRefresh (tone);
}

// Works like the search handler, but the category and text filters are applied here, since the
// request carries neither. It also drops the reply if the user signed out or changed source.
void Controller::handleUserToneListResponse (int revision, BrowserSource source, bool appendRequested, HttpResponse response)
{
    {
        const juce::ScopedLock guard (lock);
        if (revision != requestRevision)
            return;
    }

    const auto listWord = "source=" + BrowserStateKeys::sourceWord (source);
    if (response.statusClass != HttpStatusClass::success)
        return showListFailure ("handleUserToneListResponse", revision, listWord, response);
    traceListReply ("handleUserToneListResponse", revision, listWord, response, std::nullopt);

    // The filters below use this copy, so the page is judged by one consistent set of choices even
    // if the live state changes meanwhile.
    const auto copy = getViewState();
    if (copy.authState != AuthState::signedIn || copy.source != source)
        return;

    auto page = parsePageInfo (response.body, std::nullopt, ListPageSizes::userList);
    // Narrows the page to tones that belong to the source, with the user's name as the measure
    // available for it.
    page.tones = filterTonesForSource (page.tones.begin(), page.tones.size(), source, copy.userName);
    LibraryToneIndex libraryTones, matching;

    if (libraryStore != nullptr)
    {
        for (auto& tone : page.tones)
            tone = libraryStore->withCachedImage (tone);

        // On the favorites source the page itself is the evidence, so each of its tones is
        // recorded.
        juce::Array<Tone> favorites;
        for (const auto& tone : page.tones)
            if (source == BrowserSource::favorites
                || (source == BrowserSource::browse && libraryStore->hasAssetForTone (tone.id, ModelCollection::favorites)))
                favorites.add (tone);
        libraryStore->recordFavoriteTones (favorites);

        libraryTones = libraryStore->collectLibraryTonesFor ({}, copy.a2ModelsOnly);
        syncLibraryMetadata (page.tones, libraryTones);
        const auto collection = source == BrowserSource::favorites ? ModelCollection::favorites
                              : source == BrowserSource::created   ? ModelCollection::created
                                                                   : ModelCollection::temporary;
        // Collects the library's matches within the source's own collection; their ids can rescue
        // tones in the text filter below.
        matching = libraryStore->collectLibraryTones (copy.searchText, copy.a2ModelsOnly, collection);
    }

    std::set<std::int64_t> matchingIds;
    for (const auto& [key, list] : matching.tonesByCategory)
        for (const auto& tone : list)
            matchingIds.insert (tone.id);

    const auto search = copy.searchText.trim();
    // Walks backwards, because removing an element shifts those after it and would make a forward
    // walk skip one.
    for (int i = page.tones.size(); --i >= 0;)
    {
        const auto& tone = page.tones.getReference (i);
        // The category must fit. With a search text, a tone stays if its own text matches or if
        // its library copy does; an empty search lets all texts pass.
        if ((copy.category != BrowserCategory::all && browserCategoryFor (tone.category) != copy.category)
            || (search.isNotEmpty() && ! toneMatchesSearchText (tone, search) && matchingIds.count (tone.id) == 0))
            page.tones.remove (i);
    }

    {
        const juce::ScopedLock guard (lock);

        // The state is tested again because the lock was free during the library work. takeReply
        // stands last, so it is not reached when the sign-in or source no longer fits.
        if (! listPaging->isInFlight (revision) || viewState.authState != AuthState::signedIn || viewState.source != source
            || ! listPaging->takeReply (revision))
            return;

        appendOrReplace (viewState.tones, viewState.modelsByTone, page.tones, appendRequested || listPaging->appends());
        viewState.toneListsByCategory.clear();
        // Indexing creates the list, so each of the eight keys exists even when no tone falls
        // under it.
        for (int key = 0; key <= 7; ++key)
            viewState.toneListsByCategory[key];
        for (const auto& tone : viewState.tones)
            cachedTones->add ((int) tone.category, tone);
        // Order matters: library marks come first, then the user's star changes, then removal of
        // cleared favorites, and last the visible list copied from the result.
        applyLibraryStateToTones (libraryTones);
        favoriteRecords->applyTo (viewState.toneListsByCategory);
        syncFavoriteToneLists();
        refreshVisibleToneList();

        // Paging uses the service's own numbers, so tones filtered out above do not affect which
        // page comes next.
        listPaging->notePage (source, page.page, page.totalPages);
        viewState.loading = false;
        viewState.loadingMore = false;
        viewState.hasMorePages = page.totalPages > page.page;
        viewState.statusMessage = pagingStatus (viewState, page.page, page.totalPages);
        viewState.canRetry = false;
    }
    publishStateChange();
}

// Brings library marks, pictures and models into the cached tones. Both callers hold the lock and
// rebuild the visible list afterwards, as this leaves the visible copies unchanged.
void Controller::applyLibraryStateToTones (const LibraryToneIndex& index)
{
    applyLibraryAvailabilityFlags();

    // Points into `index`, which outlives the map. For an id under several keys, the first copy is
    // used.
    std::map<std::int64_t, const Tone*> libraryTones;
    for (const auto& [key, list] : index.tonesByCategory)
        for (const auto& tone : list)
            libraryTones.emplace (tone.id, &tone);

    cachedTones->forEachTone ([&] (Tone& tone)
    {
        if (const auto found = libraryTones.find (tone.id); found != libraryTones.end())
        {
            const auto& libraryTone = *found->second;
            tone.favorited = tone.favorited || libraryTone.favorited;
            tone.created = tone.created || libraryTone.created;
            tone.hasSavedModels = tone.hasSavedModels || libraryTone.hasSavedModels;
            // Replaced when the tone's own file is missing and the library's exists, so a usable
            // picture is not lost.
            if (! existsAsFile (tone.localImagePath) && existsAsFile (libraryTone.localImagePath))
                tone.localImagePath = libraryTone.localImagePath;
        }

        if (const auto models = index.modelsByTone.find ((long long) tone.id); models != index.modelsByTone.end())
        {
            tone.hasSavedModels = true;
            // Starts from the models already cached, joins the library's with them and sorts the
            // result, so models known from the service are not discarded.
            auto joined = getCachedModelsForTone (tone.id);
            dedupeModels (joined, models->second.begin(), models->second.size());
            sortByNaturalName (joined);
            viewState.modelsByTone[tone.id] = joined;
        }
    });

    // Runs once after all tones are updated, so the slots' file flags reflect the joined models.
    refreshSlotFileFlags();
}

} // namespace Karvo::Pelorin::Tone3000
