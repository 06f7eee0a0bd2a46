#include "library/LibraryIndexFields.h"

namespace Karvo::Pelorin::Tone3000::LibraryIndexFields
{
namespace
{

// Calls `visit (member, linked)` for each field of the index that holds a field of another
// record, with the entry's member and that record's field; `linkOf` picks which record's
// fields: the tone's or the model's.
template <typename LinkOf, typename Visit>
void forEachLinkedField (LinkOf linkOf, Visit&& visit)
{
    forEachField<all> ([&linkOf, &visit]<const auto& field>
    {
        // Tested at run time: with the undefined-behaviour sanitizer, GCC takes no comparison
        // of an address for a constant.
        if (const auto* linked = linkOf (field); linked != nullptr)
            visit (field.member, *linked);
    });
}

constexpr auto toneLink = [] (const auto& field) { return field.tone; };
constexpr auto modelLink = [] (const auto& field) { return field.model; };

// Whether a value of the tone's description says anything: a text or a list not empty, a
// count above 0 (the service's counts are never negative; an odd one says nothing).
template <typename Value>
bool saysSomething (const Value& value)
{
    return ! isUnsetValue (value);
}

bool saysSomething (std::int32_t count)
{
    return count > 0;
}

template <typename ValueOf>
bool takeDescription (LibraryAsset& entry, ValueOf valueOf)
{
    bool changed = false;
    forEachLinkedField (toneLink, [&entry, &valueOf, &changed] (auto member, const auto& toneField)
    {
        if (toneField.role != FieldRole::description)
            return;
        const auto& value = valueOf (member, toneField);
        if (saysSomething (value) && entry.*member != value)
        {
            entry.*member = value;
            changed = true;
        }
    });
    return changed;
}

} // namespace

void copyToneIntoEntry (const Tone& tone, LibraryAsset& entry)
{
    forEachLinkedField (toneLink, [&] (auto member, const auto& toneField) { entry.*member = tone.*toneField.member; });
}

void copyEntryIntoTone (const LibraryAsset& entry, Tone& tone)
{
    forEachLinkedField (toneLink, [&] (auto member, const auto& toneField) { tone.*toneField.member = entry.*member; });
}

void copyModelIntoEntry (const Model& model, LibraryAsset& entry)
{
    forEachLinkedField (modelLink, [&] (auto member, const auto& modelField) { entry.*member = model.*modelField.member; });
}

void copyEntryIntoModel (const LibraryAsset& entry, Model& model)
{
    forEachLinkedField (modelLink, [&] (auto member, const auto& modelField) { model.*modelField.member = entry.*member; });
}

bool takeToneDescription (LibraryAsset& entry, const Tone& source)
{
    return takeDescription (entry, [&source] (auto, const auto& toneField) -> const auto& { return source.*toneField.member; });
}

bool takeToneDescription (LibraryAsset& entry, const LibraryAsset& source)
{
    return takeDescription (entry, [&source] (auto member, const auto&) -> const auto& { return source.*member; });
}

bool sameEntry (const LibraryAsset& a, const LibraryAsset& b)
{
    bool same = true;
    forEachField<all> ([&a, &b, &same]<const auto& field> { same = same && a.*field.member == b.*field.member; });
    return same;
}

} // namespace Karvo::Pelorin::Tone3000::LibraryIndexFields
