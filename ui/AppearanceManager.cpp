/*
 * Turns the stored choice and desktop changes into one dark flag. After construction both routes
 * end in setDarkMode, which updates the member and the process-wide flag before it calls the
 * listeners.
 */
#include "AppearanceManager.h"

#include "ui/ProcessFlags.h"
#include "ui/SettingsStore.h"
#include "ui/SystemAppearance.h"

namespace Karvo::Pelorin
{
namespace
{

AppearanceManager* singleton = nullptr;

} // namespace

AppearanceManager* AppearanceManager::getInstance()
{
    if (singleton == nullptr)
        singleton = new AppearanceManager(); // owned by JUCE's DeletedAtShutdown list
    return singleton;
}

AppearanceManager* AppearanceManager::getInstanceWithoutCreating() noexcept
{
    return singleton;
}

AppearanceManager::AppearanceManager()
    : preference (SettingsStore::readAppearanceMode())
{
    // Published directly instead of through setDarkMode, since no listener can have been added
    // yet.
    darkActive = darkStateFor (preference);
    darkAppearanceActive = darkActive;
    juce::Desktop::getInstance().addDarkModeSettingListener (this);
}

AppearanceManager::~AppearanceManager()
{
    juce::Desktop::getInstance().removeDarkModeSettingListener (this);
    if (singleton == this)
        singleton = nullptr;
}

// Fixed choices never ask the desktop; automatic, or a value outside the enum, falls through to
// it.
bool AppearanceManager::darkStateFor (AppearancePreference preference)
{
    switch (preference)
    {
        case AppearancePreference::light: return false;
        case AppearancePreference::dark: return true;
        case AppearancePreference::automatic: break;
    }
    return SystemAppearance::isDarkModeActive();
}

void AppearanceManager::setDarkMode (bool dark, bool force)
{
    if (! force && dark == darkActive)
        return;

    // Both copies change before the listeners run, because one that repaints or calls isDark()
    // must find the new state.
    darkActive = dark;
    darkAppearanceActive = dark;
    listeners.call ([] (Listener& listener) { listener.appearanceChanged(); });
}

void AppearanceManager::setPreference (AppearancePreference newPreference)
{
    if (newPreference == preference)
        return;

    // Set before the notification, so a listener calling getPreference() gets the new choice.
    preference = newPreference;
    SettingsStore::writeAppearanceMode (preference);
    setDarkMode (darkStateFor (preference), true);
}

void AppearanceManager::darkModeSettingChanged()
{
    if (preference != AppearancePreference::automatic)
        return;
    setDarkMode (SystemAppearance::isDarkModeActive(), false);
}

} // namespace Karvo::Pelorin
