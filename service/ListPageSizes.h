#pragma once

// The page sizes the controller asks the service for. A reply holding more records than
// its page asked for is cut to that many before any record is read, so a faulty or
// hostile reply costs no more than an honest one.

namespace Karvo::Pelorin::Tone3000::ListPageSizes
{

inline constexpr int search = 25;
inline constexpr int userList = 30;        // the favorited and created lists
inline constexpr int downloaded = 100;     // the recent source's one page
inline constexpr int favoriteState = 100;  // the recent source's walk of the favorited list
inline constexpr int models = 100;         // each models request of a tone

} // namespace Karvo::Pelorin::Tone3000::ListPageSizes
