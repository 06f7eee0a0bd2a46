#pragma once

// Field tables: a record's fields listed once, so that each stored form of the record takes
// the fields it keeps, under its own keys and in the record's order, from one list instead
// of naming them one by one in every reader and writer.
//
// A table is a tuple of constexpr field descriptors (service/ToneFields.h, service/
// ModelFields.h, library/LibraryIndexFields.h), in the order of the record's members, which
// is the order every form writes its keys in. A descriptor holds the member, the key and the
// forms that store it; a form walks the table with forEachField and brings its own codec, one overload per value type, for what a value becomes in that form (an id
// is a JSON number in one file and a decimal text in another). The walk is unrolled at
// compile time, so each field keeps its own type and a form's codec needs overloads only
// for the types of the fields it stores.

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Karvo::Pelorin::Tone3000
{

// The stored forms of the service's records, as the marks a field carries.
enum class RecordForm : unsigned
{
    recentModels = 1u << 0, // the recent-models file
    savedState = 1u << 1,   // the tone and model JSON texts of the saved browser state
};

constexpr unsigned operator| (RecordForm a, RecordForm b)
{
    return static_cast<unsigned> (a) | static_cast<unsigned> (b);
}

// The marks of a field that every form stores, and of one that only the saved state does.
inline constexpr unsigned storedEverywhere = RecordForm::recentModels | RecordForm::savedState;
inline constexpr unsigned storedInSavedStateOnly = static_cast<unsigned> (RecordForm::savedState);

// What a field tells of its record, for the helpers that copy some fields between two
// copies of one record.
enum class FieldRole
{
    identity,     // which record it is: category and ids
    description,  // what the service says of it: texts, lists, counts
    userMark,     // the signed-in user's marks (favourite, created)
    localState,   // this machine's: files, collection, downloads, sync
    browserState, // the browser's own, never stored
};

// One field of `Record`: its member, its key (the program's own name, which the recent-models
// file and the saved browser state use), the key of the service's JSON object it is read from
// as it stands (empty when the reader derives it or does not read it), its role and the
// forms that store it.
template <typename Record, typename Value>
struct RecordField
{
    using RecordType = Record;
    using ValueType = Value;

    Value Record::*member;
    const char* key;
    const char* serviceKey;
    FieldRole role;
    unsigned forms = 0;

    constexpr bool isStoredIn (RecordForm form) const { return (forms & static_cast<unsigned> (form)) != 0; }
    constexpr bool isSentByTheService() const { return serviceKey[0] != '\0'; }
};

// [any thread] Calls `visit.template operator()<field>()` for each field of `table`, in
// order: the visitor is a template lambda, `[&]<const auto& field> { ... }`, in which the
// field is a constant, so that `if constexpr (field.isStoredIn (form))` leaves the fields of
// other forms, and their types, out of the walk.
template <const auto& table, typename Visit>
void forEachField (Visit&& visit)
{
    [&visit]<std::size_t... index> (std::index_sequence<index...>)
    {
        (visit.template operator()<std::get<index> (table)>(), ...);
    }(std::make_index_sequence<std::tuple_size_v<std::decay_t<decltype (table)>>> {});
}

// [any thread] Whether a value is its type's default: an empty text or list, 0, false.
template <typename Value>
bool isUnsetValue (const Value& value)
{
    return value == Value {};
}

} // namespace Karvo::Pelorin::Tone3000
