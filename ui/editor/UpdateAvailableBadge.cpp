/*
 * Shows a newer release as a card, at most once per badge object, and drives its life with one
 * timer. The constructor and the subscription callback both end in refresh, which asks the two
 * suppliers, filters out dismissed and not newer versions, and starts the hold. The timer then
 * turns the hold into a fade and finally hides the card. The mouse handlers pause and resume that
 * timer, and a click either dismisses the version or opens the download page.
 */
#include "UpdateAvailableBadge.h"

#include "ReleaseVersion.h"
#include "rig/PluginIdentity.h"
#include "service/SystemWebBrowser.h"
#include "ui/SettingsStore.h"
#include "ui/Theme.h"

namespace Karvo::Pelorin
{

namespace
{

// One opener shared by all badges. While it is empty, openPage hands the URL to the system browser
// instead.
std::function<bool (const juce::URL&)>& pageOpener()
{
    static std::function<bool (const juce::URL&)> opener;
    return opener;
}

juce::String downloadPageSetting()
{
    const auto& identity = PluginIdentity::get();
    const auto section = SettingsStore::getSection (SettingsStore::load(), "updates");
    return SettingsStore::getString (section, "downloadPageAddress", identity.webBaseUrl + "/pelorin/download").trim();
}

} // namespace

UpdateAvailableBadge::UpdateAvailableBadge (std::function<bool()> available, std::function<juce::String()> latest, Subscribe subscribe)
    : isUpdateAvailable (std::move (available)), latestVersion (std::move (latest))
{
    setSize (badgeWidth, badgeHeight);

    // The weak reference turns a callback that arrives after the badge is gone into a no-op. Its
    // three flags are ignored because refresh queries the suppliers again.
    if (subscribe)
        unsubscribe = subscribe ([safe = juce::WeakReference<UpdateAvailableBadge> (this)] (bool, bool, bool)
                                 {
                                     if (auto* badge = safe.get())
                                         badge->refresh();
                                 });

    refresh();
}

UpdateAvailableBadge::~UpdateAvailableBadge()
{
    stopTimer();

    if (unsubscribe)
        unsubscribe();

    masterReference.clear();
}

void UpdateAvailableBadge::refresh()
{
    // A card already showing is left alone, so repeated notifications cannot restart its hold.
    // Once it has faded out or been closed, shownForThisEditor keeps it away for this object's
    // lifetime.
    if (showingRelease || shownForThisEditor || ! isUpdateAvailable || ! isUpdateAvailable() || ! latestVersion)
        return;

    const auto latest = latestVersion().trim();

    if (latest.isEmpty())
        return;

    const auto dismissed = SettingsStore::getString (SettingsStore::getSection (SettingsStore::load(), "updates"),
                                                     "dismissedReleaseVersion", {}).trim();

    if (dismissed.isNotEmpty() && dismissed == latest)
        return;

    const auto announced = parseReleaseVersion (latest);
    const auto own = parseReleaseVersion (PluginIdentity::get().versionString);

    // Versions are compared only when both texts parse; otherwise the release is announced without
    // a comparison.
    if (announced.valid && own.valid && ! announced.isNewerThan (own))
        return;

    shownVersion = latest;
    showingRelease = true;
    fading = false;
    alpha = 1.0f;
    setAlpha (1.0f);
    setVisible (true);
    toFront (false);
    repaint();

    // With the pointer already on the card no timer starts here; mouseExit starts it later.
    if (! pointerOver())
        startTimer (holdMs);
}

bool UpdateAvailableBadge::pointerOver() const
{
    return hovering || isMouseOver (true);
}

void UpdateAvailableBadge::timerCallback()
{
    if (pointerOver())
    {
        stopTimer();
        return;
    }

    // The first tick after the hold only switches to the short interval; alpha starts to drop on
    // the next one.
    if (! fading)
    {
        fading = true;
        startTimer (fadeStepMs);
        return;
    }

    // Kept apart from the component's alpha, which JUCE stores in 8 bits.
    alpha -= fadeStep;

    if (alpha <= 0.0f)
    {
        stopTimer();
        fading = false;
        setVisible (false);
        showingRelease = false;
        shownForThisEditor = true;
        return;
    }

    setAlpha (alpha);
}

juce::Rectangle<int> UpdateAvailableBadge::getCloseGlyphArea() const
{
    return { getWidth() - 28, 4, 24, 24 };
}

juce::URL UpdateAvailableBadge::makeDownloadPageUrl (const juce::String& version)
{
    const auto address = downloadPageSetting();

    // A rejected address gives an empty URL, which openPage refuses, so the click then does
    // nothing.
    if (! address.startsWithIgnoreCase ("https://") || address.containsAnyOf (" \t\r\n\"<>"))
        return {};

    return juce::URL (address).withParameter ("product", PluginIdentity::get().bundleIdentifier).withParameter ("version", version);
}

void UpdateAvailableBadge::setPageOpenerForTesting (std::function<bool (const juce::URL&)> opener)
{
    pageOpener() = std::move (opener);
}

bool UpdateAvailableBadge::openPage (const juce::URL& url)
{
    if (url.isEmpty())
        return false;

    if (pageOpener())
        return pageOpener() (url);

    return Tone3000::openInSystemWebBrowser (url);
}

void UpdateAvailableBadge::mouseMove (const juce::MouseEvent& e)
{
    hovering = true;
    closeHovered = getCloseGlyphArea().contains (e.getPosition());
    repaint();
}

void UpdateAvailableBadge::mouseEnter (const juce::MouseEvent& e)
{
    hovering = true;
    stopTimer();
    mouseMove (e);
}

void UpdateAvailableBadge::mouseExit (const juce::MouseEvent&)
{
    hovering = false;
    closeHovered = false;
    repaint();

    // The fading flag and alpha survive the pause: a half-faded card goes on from where it
    // stopped, while one still in its hold gets the full hold again. After a dismissal
    // showingRelease is false, so the timer stays off.
    if (showingRelease)
        startTimer (fading ? fadeStepMs : holdMs);
}

void UpdateAvailableBadge::mouseUp (const juce::MouseEvent& e)
{
    if (getCloseGlyphArea().contains (e.getPosition()))
    {
        SettingsStore::writeDismissedReleaseVersion (shownVersion);
        stopTimer();
        showingRelease = false;
        shownForThisEditor = true;
        setVisible (false);
        return;
    }

    // Opening the page leaves the card up, and its timer resumes when the pointer leaves.
    openPage (makeDownloadPageUrl (shownVersion));
}

void UpdateAvailableBadge::paint (juce::Graphics& g)
{
    const auto card = getLocalBounds().toFloat().reduced (1.0f);
    g.setColour (Theme::softShadow.get());
    g.fillRoundedRectangle (card.translated (0.0f, 1.0f), 10.0f);
    g.setColour (Theme::raisedField.get());
    g.fillRoundedRectangle (card, 10.0f);
    g.setColour (Theme::accent.get().withAlpha (0.8f));
    g.drawRoundedRectangle (card, 10.0f, 1.2f);

    auto inner = getLocalBounds().reduced (14, 10);
    g.setColour (Theme::mutedText.get());
    g.setFont (Theme::makeFont (0, juce::Font::bold));
    g.drawText ("UPDATE AVAILABLE", inner.removeFromTop (16), juce::Justification::centredLeft);

    const auto text = "Download v" + displayedReleaseVersion (shownVersion);
    g.setColour (Theme::text.get());
    g.setFont (Theme::makeFont (4, juce::Font::bold));
    // The inner area ends at x 222, so trimming 20 stops the text at 202, clear of the close
    // glyph's area, which starts at 208.
    const auto textRow = inner.removeFromTop (26).withTrimmedRight (20);
    g.drawFittedText (text, textRow, juce::Justification::centredLeft, 1);

    // The version pill under the text.
    const auto pill = juce::Rectangle<float> ((float) inner.getX(), (float) inner.getY() + 2.0f, 58.0f, 14.0f);
    g.setColour (Theme::accent.get().withAlpha (0.2f));
    g.fillRoundedRectangle (pill, 7.0f);
    g.setColour (Theme::accent.get());
    g.setFont (Theme::makeFont (0, 0));
    g.drawText ("NEW", pill, juce::Justification::centred);

    // The cross is drawn 8 pixels wide inside a 24 pixel area, and the whole area takes the click.
    const auto glyph = getCloseGlyphArea().toFloat().reduced (8.0f);
    g.setColour (closeHovered ? Theme::text.get() : Theme::mutedText.get());
    g.drawLine ({ glyph.getTopLeft(), glyph.getBottomRight() }, 1.5f);
    g.drawLine ({ glyph.getBottomLeft(), glyph.getTopRight() }, 1.5f);
}

} // namespace Karvo::Pelorin
