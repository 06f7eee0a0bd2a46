#pragma once

// The process-wide owner of the appearance preference (follow the system, bright, dark)
// and of the resulting dark or bright state. It publishes the state in
// darkAppearanceActive, which every painter reads at paint time, follows the desktop's
// setting while the preference is automatic, and tells its listeners when the state
// changes. The preference is kept in the settings file ("appearance"/"mode").
//
// The desktop's setting is read (SystemAppearance) when the manager is created, when the
// preference is set to automatic, and when JUCE reports a change of the desktop theme
// (juce::DarkModeSettingListener, which this JUCE raises on an XSettings theme-name
// change).
//
// Created on the first getInstance (the first editor of the process) and destroyed with
// JUCE's other DeletedAtShutdown objects, so a second editor finds the state already set.

#include "ui/AppearancePreference.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Karvo::Pelorin
{

class AppearanceManager : public juce::DeletedAtShutdown,
                          private juce::DarkModeSettingListener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // [message thread] The theme was chosen again or changed: repaint and recolour.
        virtual void appearanceChanged() = 0;
    };

    // [message thread] The manager, created on the first call (which notifies nobody).
    static AppearanceManager* getInstance();

    // [message thread] The manager when one exists, else null.
    static AppearanceManager* getInstanceWithoutCreating() noexcept;

    // [message thread] Removes itself from the desktop's listeners and clears the
    // singleton; darkAppearanceActive keeps its last value.
    ~AppearanceManager() override;

    // [message thread] Stores a new preference in memory and in the settings file and
    // tells every listener, even when the dark state stays the same; the same preference
    // again does nothing.
    void setPreference (AppearancePreference newPreference);

    AppearancePreference getPreference() const noexcept { return preference; }
    bool isDark() const noexcept { return darkActive; }

    // [message thread] Listeners are called as juce::ListenerList::call calls them.
    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    // [message thread] Sets the state; unless forced, an unchanged state does nothing.
    // Otherwise updates darkAppearanceActive and calls every listener.
    void setDarkMode (bool dark, bool force);

    // [message thread] The desktop's setting changed: in automatic mode, reads it again
    // and tells the listeners only when the state really changed.
    void darkModeSettingChanged() override;

private:
    AppearanceManager();

    // The state a preference gives; automatic asks the desktop.
    static bool darkStateFor (AppearancePreference preference);

    juce::ListenerList<Listener> listeners;
    AppearancePreference preference = AppearancePreference::automatic;
    bool darkActive = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppearanceManager)
};

} // namespace Karvo::Pelorin
