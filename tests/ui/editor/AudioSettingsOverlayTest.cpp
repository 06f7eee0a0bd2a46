// The standalone application's audio settings overlay over a device manager driven by a
// device type of the test's own: the input channel list that replaces JUCE's, the rows it
// reorders, the label column, both arrangements with their numbers, the colours, the
// audio system choice and its placeholder, teardown with changes still pending, and
// snapshots of both arrangements in both themes for a person to look at.

#include "tests/ui/UiTestFixture.h"
#include "TestAudioDevices.h"

#include "ComponentSnapshot.h"

#include "ui/ScopedMessageBox.h"
#include "ui/editor/AudioSettingsOverlay.h"

namespace uitest
{
namespace
{

using Karvo::Pelorin::AudioSettingsOverlay;
using Karvo::Pelorin::InputChannelList;
using Karvo::Pelorin::ScopedMessageBox;

// Each test gets a device manager and an overlay built on it. The order matters: open a device,
// then build, and drop the overlay before its manager is replaced or destroyed. Message boxes go
// to a recorder instead of the screen, and the overlay's close requests are counted.
class AudioSettingsOverlayTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Title and message are kept as one string. The returned function is what dismisses the
        // box, so a test can tell a box still open from one taken down.
        ScopedMessageBox::setPresenterForTesting ([this] (juce::MessageBoxIconType, const juce::String& title, const juce::String& message)
                                                  {
                                                      shownBoxes.add (title + ": " + message);
                                                      return [this] { ++dismissedBoxes; };
                                                  });
    }

    // The overlay goes first, while its manager and the presenter are still there. The presenter
    // captures this fixture, so it is removed before the fixture is gone.
    void TearDown() override
    {
        overlay.reset();
        manager.reset();
        ScopedMessageBox::setPresenterForTesting ({});
        UiTest::TearDown();
    }

    // A manager with one test device type of `inputs` input channels, its device open.
    void openDevice (int inputs, int outputs = 2, juce::BigInteger refused = {})
    {
        // Assigning destroys the previous manager, so a looping test resets its overlay
        // beforehand. The assertion below ends only this helper when it fails, not the calling
        // test.
        manager = std::make_unique<juce::AudioDeviceManager>();
        manager->addAudioDeviceType (std::make_unique<TestAudioDeviceType> ("Test Audio", inputs, outputs, refused));
        ASSERT_EQ (openTestDevice (*manager, "Test Audio"), juce::String());
    }

    // Needs a manager from openDevice, which is dereferenced here. The mode is set before the
    // bounds, so the size is laid out in the wanted arrangement.
    AudioSettingsOverlay& build (int mode, int width, int height)
    {
        overlay = std::make_unique<AudioSettingsOverlay> (*manager, [this] { ++closeRequests; });
        overlay->setLayoutMode (mode);
        overlay->setBounds (0, 0, width, height);
        return *overlay;
    }

    // Searches the selector anew on each call, so it can be asked again after a rearrangement.
    // Null means no attached label has this text.
    juce::Label* label (const juce::String& text) { return AudioSettingsOverlay::findAttachedLabel (overlay->getSelector(), text); }

    // The bounds of `c` in the selector's coordinates.
    juce::Rectangle<int> inSelector (juce::Component& c)
    {
        // Bounds are relative to a component's parent, and labels and controls need not share one;
        // converting makes their edges comparable.
        return overlay->getSelector().getLocalArea (c.getParentComponent(), c.getBounds());
    }

    void writeSnapshot (juce::Component& c, const juce::String& name)
    {
        snapshot::writeComponentSnapshot (c, juce::File (juce::String::fromUTF8 (PELORIN_OVERLAY_SNAPSHOT_DIR)), name);
    }

    // Declared before the overlay, so the reverse order of member destruction also removes the
    // overlay first.
    std::unique_ptr<juce::AudioDeviceManager> manager;
    std::unique_ptr<AudioSettingsOverlay> overlay;
    juce::StringArray shownBoxes;
    int dismissedBoxes = 0;
    int closeRequests = 0;
};

TEST_F (AudioSettingsOverlayTest, aSelectorWithoutAnInputChannelLabelHidesTheReplacementList)
{
    // A device without inputs: JUCE builds no input channel list and no label for it.
    openDevice (0);
    auto& o = build (AudioSettingsOverlay::fullLayout, 1160, 715);
    // The plural is JUCE's own wording, the singular is the heading shown once the replacement
    // list is in place; neither may exist here.
    EXPECT_EQ (label ("Active input channels:"), nullptr);
    EXPECT_EQ (label ("Active input channel:"), nullptr);
    EXPECT_FALSE (o.getInputChannelList().isVisible());

    // The same on a bare tree, and for a label whose list has no parent to swap into.
    juce::Component bare, orphanList;
    juce::Label orphan ({}, "Active input channels:");
    // An attached label normally joins its owner's parent. This owner has none, so the label is
    // added to the bare tree by hand.
    orphan.attachToComponent (&orphanList, true);
    bare.addAndMakeVisible (orphan);
    InputChannelList replacement (*manager);
    // Visible beforehand, so the last check proves that the failed swap hid it.
    replacement.setVisible (true);
    EXPECT_FALSE (AudioSettingsOverlay::swapChannelList (bare, replacement));
    EXPECT_FALSE (replacement.isVisible());
}

TEST_F (AudioSettingsOverlayTest, theReplacementListIsSizedForUpToTwentyTwoChannelsInTheSelectorsPlace)
{
    // JUCE's own list is two rows high for one or two channels and four (90 pixels) for
    // more; the replacement fits its 20-pixel rows into that room and scrolls the rest.
    struct Case { int inputs; int rows; int height; };
    // The height is 20 per row plus 2, with at most four rows in view: one channel gives 22, eight
    // give 4 x 20 + 2 = 82. The row count has its own limit, so 30 inputs count as 22.
    const Case cases[] { { 1, 1, 22 }, { 2, 2, 42 }, { 8, 8, 82 }, { 22, 22, 82 }, { 30, 22, 82 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.inputs);
        overlay.reset();
        openDevice (c.inputs);
        auto& o = build (AudioSettingsOverlay::fullLayout, 1160, 715);
        auto& list = o.getInputChannelList();

        auto* heading = label ("Active input channel:");
        ASSERT_NE (heading, nullptr);
        // A JUCE label follows the visibility of the component it is attached to, so the heading
        // has to be shown again after the selector's own list is hidden.
        EXPECT_TRUE (heading->isVisible());
        // The heading stays attached to the hidden list, which makes it the way to reach that list
        // and its parent.
        auto* own = heading->getAttachedComponent();
        EXPECT_FALSE (own->isVisible());
        EXPECT_EQ (list.getParentComponent(), own->getParentComponent());
        EXPECT_TRUE (list.isVisible());
        EXPECT_EQ (list.getChannelNames().size(), c.inputs);
        EXPECT_EQ (list.getShownRowCount(), c.rows);
        // Every channel is listed, so the 30th of a large interface can still be chosen.
        EXPECT_EQ (list.getModel()->getNumRows(), c.inputs);
        EXPECT_EQ (list.getRowHeight(), 20);
        EXPECT_EQ (list.getHeight(), c.height);

        // Inputs above outputs, and nothing below the list overlaps it.
        auto* input = label ("Input:");
        auto* output = label ("Output:");
        auto* outputChannels = label ("Active output channels:");
        ASSERT_TRUE (input != nullptr && output != nullptr && outputChannels != nullptr);
        EXPECT_LT (input->getAttachedComponent()->getY(), output->getAttachedComponent()->getY());
        EXPECT_LT (list.getY(), outputChannels->getAttachedComponent()->getY());
        EXPECT_GE (outputChannels->getAttachedComponent()->getY(), list.getBottom());
        auto* rate = label ("Sample rate:");
        ASSERT_NE (rate, nullptr);
        EXPECT_GE (rate->getAttachedComponent()->getY(), outputChannels->getAttachedComponent()->getBottom());
        // JUCE clips children to their parent, so the sample rate box must fit the selector as a
        // whole and also its direct parent.
        EXPECT_LE (inSelector (*rate->getAttachedComponent()).getBottom(), o.getSelector().getHeight());
        EXPECT_LE (rate->getAttachedComponent()->getBottom(), rate->getAttachedComponent()->getParentComponent()->getHeight());

        // With 30 inputs this is index 29, beyond the 22 counted rows.
        list.chooseChannel (c.inputs - 1);
        EXPECT_TRUE (list.isChannelActive (c.inputs - 1));
    }
}

TEST_F (AudioSettingsOverlayTest, aRowMakesItsChannelTheOnlyInputAndARefusalShowsUntilTheListGoes)
{
    juce::BigInteger refused;
    // Bits count from zero: this refuses the fourth channel.
    refused.setBit (3);
    openDevice (4, 2, refused);
    auto& o = build (AudioSettingsOverlay::fullLayout, 1160, 715);
    auto& list = o.getInputChannelList();

    list.chooseChannel (2);
    // The mask is 4, bit 2 alone: choosing a channel replaces the active inputs and does not add
    // to them.
    EXPECT_EQ (manager->getCurrentAudioDevice()->getActiveInputChannels().toInteger(), 1 << 2);
    EXPECT_TRUE (list.isChannelActive (2));
    EXPECT_FALSE (list.isChannelActive (0));
    EXPECT_TRUE (shownBoxes.isEmpty());

    list.chooseChannel (3);
    ASSERT_EQ (shownBoxes.size(), 1);
    EXPECT_TRUE (shownBoxes[0].startsWith ("Input Channel Unavailable: "));
    EXPECT_TRUE (list.isShowingRefusal());
    EXPECT_EQ (dismissedBoxes, 0);

    // The refusal's box stays up as long as the overlay lives; destroying the overlay runs the
    // dismiss function once.
    overlay.reset();
    EXPECT_EQ (dismissedBoxes, 1);
}

TEST_F (AudioSettingsOverlayTest, theSameLayoutModeTwiceDoesNothingTheSecondTime)
{
    openDevice (2);
    auto& o = build (AudioSettingsOverlay::fullLayout, 1160, 715);
    const auto laidOut = o.getCloseButton().getBounds();
    // Wrong bounds serve as a marker that a layout pass would overwrite. They survive setting the
    // mode already in force and vanish when the mode changes.
    o.getCloseButton().setBounds (1, 2, 3, 4);
    o.setLayoutMode (AudioSettingsOverlay::fullLayout);
    EXPECT_EQ (o.getCloseButton().getBounds(), juce::Rectangle<int> (1, 2, 3, 4));

    o.setLayoutMode (AudioSettingsOverlay::compactLayout);
    EXPECT_EQ (o.getLayoutMode(), AudioSettingsOverlay::compactLayout);
    EXPECT_NE (o.getCloseButton().getBounds(), juce::Rectangle<int> (1, 2, 3, 4));
    o.setLayoutMode (AudioSettingsOverlay::fullLayout);
    EXPECT_EQ (o.getCloseButton().getBounds(), laidOut);
}

TEST_F (AudioSettingsOverlayTest, theCompactLayoutStacksItsFieldsInsideATwelvePixelMargin)
{
    openDevice (2);
    auto& o = build (AudioSettingsOverlay::compactLayout, 480, 800);
    using R = juce::Rectangle<int>;
    // 12 off each side: 480 - 24 = 456 and 800 - 24 = 776.
    EXPECT_EQ (o.getInnerBounds(), R (12, 12, 456, 776));
    EXPECT_EQ (o.getCloseButton().getBounds(), R (438, 8, 30, 30));
    EXPECT_EQ (o.getTitleLabel().getBounds(), R (12, 12, 418, 22));
    // The box gets what the button leaves, 456 - 84 - 8 = 364, and the button starts at 12 + 364 +
    // 8 = 384.
    EXPECT_EQ (o.getDeviceTypeBox().getBounds(), R (12, 38, 364, 32));
    EXPECT_EQ (o.getRescanButton().getBounds(), R (384, 38, 84, 32));
    EXPECT_EQ (o.getSummaryLabel().getBounds(), R (12, 76, 456, 36));
    EXPECT_EQ (o.getSectionLabel().getBounds(), R (12, 135, 456, 24));
    // The viewport takes the height left over, 788 - 165 = 623. The selector is 54 narrower than
    // it, 456 - 54 = 402.
    EXPECT_EQ (o.getViewport().getBounds(), R (12, 165, 456, 623));
    EXPECT_EQ (o.getSelector().getWidth(), 402);

    // A narrow panel keeps a 354-pixel viewport's worth of selector, and scrolls.
    o.setBounds (0, 0, 300, 600);
    // The viewport shrinks to 300 - 24 = 276, while the selector stops at 354 - 54 = 300 and is
    // wider than what shows.
    EXPECT_EQ (o.getViewport().getWidth(), 276);
    EXPECT_EQ (o.getSelector().getWidth(), 300);
}

TEST_F (AudioSettingsOverlayTest, theFullLayoutCentresACappedPanelAndStacksItsBlock)
{
    openDevice (2);
    auto& o = build (AudioSettingsOverlay::fullLayout, 1160, 715);
    using R = juce::Rectangle<int>;
    // 760 x 580 is the cap: (1160 - 760) / 2 = 200, and (715 - 580) / 2 = 67.5 is cut to 67. The
    // inner area lies 28 inside each edge.
    EXPECT_EQ (o.getPanelBounds(), R (200, 67, 760, 580));
    EXPECT_EQ (o.getInnerBounds(), R (228, 95, 704, 524));
    // Flush with the inner right edge, 902 + 30 = 932, and centred in the 54-pixel title row, 95 +
    // 12 = 107.
    EXPECT_EQ (o.getCloseButton().getBounds(), R (902, 107, 30, 30));
    EXPECT_EQ (o.getTitleLabel().getBounds(), R (228, 95, 666, 54));
    EXPECT_EQ (o.getDeviceTypeBox().getBounds(), R (228, 167, 170, 30));
    EXPECT_EQ (o.getRescanButton().getBounds(), R (406, 167, 84, 30));
    EXPECT_EQ (o.getSummaryLabel().getBounds(), R (228, 199, 704, 34));
    EXPECT_EQ (o.getSectionLabel().getBounds(), R (228, 259, 704, 24));
    // Runs from 289 to the inner bottom at 95 + 524 = 619, hence 330.
    EXPECT_EQ (o.getViewport().getBounds(), R (228, 289, 704, 330));
    // The selector does not follow the viewport here: 704 - 54 would be 650.
    EXPECT_EQ (o.getSelector().getWidth(), 542);
    EXPECT_EQ (o.getTitleLabel().getFont().getHeight(), 14.0f);
    EXPECT_TRUE (o.getTitleLabel().getFont().isBold());

    // The collapsed window: the panel keeps its margins and the viewport scrolls.
    o.setBounds (0, 0, 1050, 411);
    // The height is the window's less 24 above and below, 411 - 48 = 363. The width keeps its cap,
    // so x is (1050 - 760) / 2 = 145.
    EXPECT_EQ (o.getPanelBounds(), R (145, 24, 760, 363));
}

TEST_F (AudioSettingsOverlayTest, theLabelColumnFitsItsLongestLabelAndTheControlsStayInside)
{
    for (int width : { 480, 1160 })
    {
        SCOPED_TRACE (width);
        overlay.reset();
        openDevice (4);
        auto& o = build (width < 700 ? AudioSettingsOverlay::compactLayout : AudioSettingsOverlay::fullLayout, width, 800);
        auto& selector = o.getSelector();
        const int column = AudioSettingsOverlay::labelColumnWidth (selector);
        EXPECT_GE (column, 170);

        juce::Array<juce::Label*> labels;
        AudioSettingsOverlay::collectAttachedLabels (selector, labels);
        // Without a minimum the loop below could pass by checking nothing.
        ASSERT_GE (labels.size(), 5);

        for (auto* l : labels)
        {
            if (! l->isVisible())
                continue;

            SCOPED_TRACE (l->getText());
            auto* owner = l->getAttachedComponent();
            // Rounded up, with the label's border added, since the text has to fit inside that
            // border.
            const int textWidth = (int) std::ceil (l->getFont().getStringWidthFloat (l->getText())) + l->getBorderSize().getLeftAndRight();
            EXPECT_GE (l->getWidth(), textWidth);
            EXPECT_GE (l->getX(), 0);
            EXPECT_LE (inSelector (*l).getRight(), inSelector (*owner).getX());
            // Eight pixels separate the label column from the controls, and eight stay free at the
            // right edge.
            EXPECT_EQ (inSelector (*owner).getX(), column + 8);
            const auto row = AudioSettingsOverlay::groupRow (selector, *l);
            EXPECT_LE (row.bounds.getRight(), selector.getWidth() - 8);
        }
    }
}

TEST_F (AudioSettingsOverlayTest, restylingSetsTheSevenColoursOfTheThemeOnTheWholeTree)
{
    juce::Component root, middle;
    // Two levels down, so the colours arrive only if the restyling descends past the direct
    // children. It gets all seven, even those defined for other component classes.
    juce::ComboBox leaf;
    root.addAndMakeVisible (middle);
    middle.addAndMakeVisible (leaf);
    const int ids[] { juce::Label::textColourId, juce::ComboBox::backgroundColourId, juce::ComboBox::textColourId,
                      juce::ComboBox::outlineColourId, juce::ListBox::backgroundColourId, juce::TextButton::buttonColourId,
                      juce::TextButton::textColourOffId };

    AudioSettingsOverlay::restyle (root, true);
    juce::Array<juce::Colour> dark;
    for (int id : ids)
    {
        // Tells a colour set on the component itself from one that findColour would fetch from the
        // look-and-feel.
        EXPECT_TRUE (leaf.isColourSpecified (id));
        dark.add (leaf.findColour (id));
    }

    AudioSettingsOverlay::restyle (root, false);
    EXPECT_EQ (leaf.findColour (juce::Label::textColourId), juce::Colour (0xFF182331));
    EXPECT_EQ (dark[0], juce::Colour (0xFFFFF5E8));

    // An id skipped by the second pass would still hold its dark value and fail here.
    for (int i = 0; i < (int) std::size (ids); ++i)
        EXPECT_NE (leaf.findColour (ids[i]), dark[i]) << i;
}

TEST_F (AudioSettingsOverlayTest, theAudioSystemBoxReplacesTheSelectorsOwnAndFollowsTheManager)
{
    // Assembled by hand because openDevice registers a single device type, and switching needs
    // two.
    manager = std::make_unique<juce::AudioDeviceManager>();
    manager->addAudioDeviceType (std::make_unique<TestAudioDeviceType> ("Test Audio", 2, 2));
    manager->addAudioDeviceType (std::make_unique<TestAudioDeviceType> ("Wide Audio", 6, 2));
    ASSERT_EQ (openTestDevice (*manager, "Test Audio"), juce::String());
    auto& o = build (AudioSettingsOverlay::fullLayout, 1160, 715);

    auto* ownType = label ("Audio device type:");
    ASSERT_NE (ownType, nullptr);
    EXPECT_FALSE (ownType->getAttachedComponent()->isVisible());
    auto& box = o.getDeviceTypeBox();
    ASSERT_EQ (box.getNumItems(), 2);
    EXPECT_EQ (box.getText(), "Test Audio");
    EXPECT_TRUE (o.getSummaryLabel().getText().contains ("48 kHz"));

    // Item ids count from 1, so 2 is the second type. The box reports its choice through the
    // message loop, hence the wait.
    box.setSelectedId (2);
    ASSERT_TRUE (pumpUntil ([this] { return manager->getCurrentAudioDeviceType() == "Wide Audio"; }));
    ASSERT_EQ (openTestDevice (*manager, "Wide Audio"), juce::String());
    // The new device reaches the list by way of messages; the wait covers both its six channels
    // and the four-row height of 82.
    ASSERT_TRUE (pumpUntil ([&o] { return o.getInputChannelList().getChannelNames().size() == 6 && o.getInputChannelList().getHeight() == 82; }));
    EXPECT_TRUE (o.getInputChannelList().isVisible());
    EXPECT_EQ (box.getText(), "Wide Audio");
    EXPECT_NE (label ("Active input channel:"), nullptr);

    // Rescanning asks the device type again and rearranges after the change message.
    auto* type = dynamic_cast<TestAudioDeviceType*> (manager->getCurrentDeviceTypeObject());
    // Earlier steps may have scanned already, so the count before the click is the baseline. The
    // click is posted to the message loop, hence the wait.
    const int scans = type->scans;
    o.getRescanButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([type, scans] { return type->scans > scans; }));
}

TEST_F (AudioSettingsOverlayTest, theAudioSystemBoxsPlaceholderReadsLikeTheThemesOtherPlaceholders)
{
    // JUCE paints the text of a box with nothing chosen in the look-and-feel's own text
    // colour at half strength. Its strongest pixel is held against the theme's placeholder
    // (the search field's) over the same field.
    struct Case { bool dark; juce::uint32 placeholder; };
    // The first byte is the opacity: 0x85 is about 52 percent, 0xEB about 92.
    const Case cases[] { { true, 0x85FFF5E8 }, { false, 0xEB6F7B8A } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dark ? "dark" : "bright");
        Karvo::Pelorin::darkAppearanceActive = c.dark;
        overlay.reset();
        openDevice (2);
        auto& box = build (AudioSettingsOverlay::fullLayout, 1160, 715).getDeviceTypeBox();
        // Id 0 clears the choice; without a notification the manager keeps its device type.
        box.setSelectedId (0, juce::dontSendNotification);
        ASSERT_EQ (box.getText(), juce::String());

        // At scale 1 image pixels and component coordinates agree, which the margins in the loop
        // below count on.
        const auto image = box.createComponentSnapshot (box.getLocalBounds(), true, 1.0f);
        const auto field = box.findColour (juce::ComboBox::backgroundColourId);
        const auto luminance = [] (juce::Colour colour) { return colour.getPerceivedBrightness(); };
        // Glyph edges blend into the field, so the largest difference comes nearest the true text
        // colour. Taking it as an absolute value serves light text on dark and dark on light.
        float strongest = 0.0f;

        // The text's own area, left of the chevron and inside the outline.
        for (int y = 4; y < image.getHeight() - 4; ++y)
            for (int x = 6; x < image.getWidth() - 30; ++x)
                strongest = std::max (strongest, std::abs (luminance (image.getPixelAt (x, y)) - luminance (field)));

        // The placeholder colour is translucent, so it is laid over the field before its
        // brightness is compared.
        const auto expected = std::abs (luminance (field.overlaidWith (juce::Colour (c.placeholder))) - luminance (field));
        EXPECT_NEAR (strongest, expected, 0.15f);
    }
}

TEST_F (AudioSettingsOverlayTest, teardownWithChangesPendingLeavesNoListenerBehind)
{
    openDevice (3);
    build (AudioSettingsOverlay::fullLayout, 1160, 715);
    overlay->getCloseButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return closeRequests == 1; }));

    // A change is still queued for the overlay and its list when they go; the manager
    // then broadcasts to whoever is left (a dangling listener fails under AddressSanitizer).
    manager->sendChangeMessage();
    // The synchronous form calls the listeners before it returns. Pumping after it would deliver
    // what they postponed and leave nothing pending at the reset.
    manager->sendSynchronousChangeMessage();
    overlay.reset();
    manager->sendSynchronousChangeMessage();
    manager->sendChangeMessage();
    ASSERT_TRUE (messagepump::pumpUntilPostedMessagesDelivered());
    ASSERT_EQ (openTestDevice (*manager, "Test Audio"), juce::String());
    ASSERT_TRUE (messagepump::pumpUntilPostedMessagesDelivered());
}

// Nothing is compared here; the test writes images. The overlay outlives each pass as a fixture
// member, so it is reset before openDevice replaces its manager.
TEST_F (AudioSettingsOverlayTest, snapshotsOfBothArrangementsInBothThemes)
{
    for (const bool dark : { true, false })
    {
        Karvo::Pelorin::darkAppearanceActive = dark;
        const juce::String theme = dark ? "dark" : "bright";
        overlay.reset();
        openDevice (4);

        // Over a stand-in for the window, as the user sees it.
        juce::Component window;
        window.setSize (1160, 715);
        window.setOpaque (true);
        struct Backdrop : juce::Component
        {
            // Reads the theme flag while painting, so the backdrop matches the overlay in both
            // passes.
            void paint (juce::Graphics& g) override
            {
                g.fillAll (juce::Colour (Karvo::Pelorin::darkAppearanceActive ? 0xFF06090A : 0xFFE3E8F0));
                g.setColour (juce::Colour (0xFFFF941F));
                g.drawText ("rig editor", getLocalBounds(), juce::Justification::centred);
            }
        } backdrop;
        backdrop.setBounds (window.getLocalBounds());
        window.addAndMakeVisible (backdrop);

        auto& full = build (AudioSettingsOverlay::fullLayout, 1160, 715);
        full.getInputChannelList().chooseChannel (1);
        // Added after the backdrop, so it is painted on top.
        window.addAndMakeVisible (full);
        // Device and channel changes travel as messages; they are let through before the picture
        // is taken.
        pumpFor (30);
        writeSnapshot (window, "audio_settings_full_" + theme);

        // A plain component does not lay out its children, so overlay, window and backdrop are
        // each resized by hand.
        full.setBounds (0, 0, 1050, 411);
        window.setSize (1050, 411);
        backdrop.setBounds (window.getLocalBounds());
        pumpFor (30);
        writeSnapshot (window, "audio_settings_full_collapsed_" + theme);
        // The compact pictures are drawn from the overlay alone. Removing it from the window does
        // not delete it; the fixture still owns it.
        window.removeChildComponent (&full);

        overlay->setLayoutMode (AudioSettingsOverlay::compactLayout);
        overlay->setBounds (0, 0, 420, 760);
        pumpFor (30);
        writeSnapshot (*overlay, "audio_settings_compact_" + theme);

        // No audio system chosen: the box shows its placeholder.
        overlay->getDeviceTypeBox().setSelectedId (0, juce::dontSendNotification);
        // The fourth image of this theme; the theme in each name keeps the second pass from
        // reusing the first one's names.
        writeSnapshot (*overlay, "audio_settings_compact_no_system_" + theme);
    }
}

} // namespace
} // namespace uitest
