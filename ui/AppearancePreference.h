#pragma once

namespace Karvo::Pelorin
{

// The user's theme choice, stored in the settings file as "auto", "light" or "dark".
// The numeric values are part of that contract and never change.
enum class AppearancePreference : int
{
    automatic = 0, // follow the operating system's dark mode
    light = 1,
    dark = 2
};

} // namespace Karvo::Pelorin
