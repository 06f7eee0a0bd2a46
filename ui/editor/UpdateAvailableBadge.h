#pragma once

// A small floating card that announces a newer release: "Download v<version>", opening
// the maker's download page when clicked, dismissable for that version with its close
// glyph. It stays 4.5 s after it appears, then fades over about 2.4 s unless the pointer
// rests on it. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Karvo::Pelorin
{

class UpdateAvailableBadge : public juce::Component,
                             private juce::Timer
{
public:
    static constexpr int badgeWidth = 236;
    static constexpr int badgeHeight = 70;
    static constexpr int holdMs = 4500;
    static constexpr int fadeStepMs = 16;
    static constexpr float fadeStep = 1.0f / 150.0f;

    using StateCallback = std::function<void (bool, bool, bool)>;
    // Subscribes a callback; returns what ends the subscription.
    using Subscribe = std::function<std::function<void()> (StateCallback)>;

    UpdateAvailableBadge (std::function<bool()> isUpdateAvailable, std::function<juce::String()> latestVersion, Subscribe subscribe);
    ~UpdateAvailableBadge() override;

    // [message thread] Shows a release that is newer than this program and not dismissed.
    void refresh();

    const juce::String& getShownVersion() const noexcept { return shownVersion; }
    bool isShowingRelease() const noexcept { return showingRelease; }
    bool isFading() const noexcept { return fading; }
    juce::Rectangle<int> getCloseGlyphArea() const;

    // [message thread] The download page of `version`: the configured https address with
    // the product identifier and version as query parameters; empty when the setting is
    // not an https address.
    static juce::URL makeDownloadPageUrl (const juce::String& version);

    // [message thread] Every page the badge opens goes through this opener; tests record it.
    static void setPageOpenerForTesting (std::function<bool (const juce::URL&)> opener);
    // [message thread] Opens `url` in the default browser (xdg-open, the address its own argument).
    static bool openPage (const juce::URL& url);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // [message thread] One timer step, for tests.
    void step() { timerCallback(); }

private:
    void timerCallback() override;
    bool pointerOver() const;

    std::function<bool()> isUpdateAvailable;
    std::function<juce::String()> latestVersion;
    std::function<void()> unsubscribe;
    juce::String shownVersion;
    float alpha = 1.0f;
    bool showingRelease = false, fading = false, shownForThisEditor = false, hovering = false, closeHovered = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (UpdateAvailableBadge)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateAvailableBadge)
};

} // namespace Karvo::Pelorin
