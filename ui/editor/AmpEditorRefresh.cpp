// The rig editor's state refresh: the five listener operations, the post-EQ reset on a new
// load, the amp slot's follow-up on irBypass, and the recomputation of every control that
// depends on the slots.

#include "AmpEditorComponent.h"

#include "rig/ParameterIds.h"
#include "service/Controller.h"
#include "ui/browser/LocalBrowserComponent.h"
#include "ui/ProcessFlags.h"
#include "ui/Theme.h"

namespace Karvo::Pelorin
{

namespace Ids = ParameterIds;
using Tone3000::AssetCategory;

namespace
{

// Key of the colour stored in each slider's property set, where setKnobFillColour also looks to
// see whether anything changed.
const juce::Identifier knobFillColourId ("knobFillColour");

std::size_t contentHash (const juce::MemoryBlock& data)
{
    // 0 is kept for empty data and is read as "no model" by currentModelChanged. std::hash need
    // not give the same result in another run of the program, so these values suit comparisons in
    // memory and must not be saved.
    return data.isEmpty() ? 0 : std::hash<std::string_view>() (std::string_view (static_cast<const char*> (data.getData()), data.getSize()));
}

void writeGesture (juce::RangedAudioParameter& parameter, float normalised)
{
    // The begin and end calls bracket the write so that the host sees one complete change, as if
    // the user had moved a control. The value is the normalised one from 0 to 1, not the
    // parameter's own unit.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

} // namespace

// Sources are told apart by address: pedal, amp and cab models use flags 0 to 2, the pedal impulse
// 3. Whatever else is passed lands on flag 4, the cab impulse's, so callers check first that the
// source is one they know.
int& AmpEditorComponent::firstNotificationFlag (const void* source)
{
    if (source == &pedalModelAccess)
        return firstNotificationSeen[0];

    if (source == &ampModelAccess)
        return firstNotificationSeen[1];

    if (source == &cabModelAccess)
        return firstNotificationSeen[2];

    return source == &pedalImpulseAccess ? firstNotificationSeen[3] : firstNotificationSeen[4];
}

// Decides whether a notification means a new load, which may reset the post-EQ and switch
// irBypass, or is the first, a repeated or a cleared one. Whatever the outcome, the controls are
// refreshed at the end. The decision rests on one hash per slot, kept from call to call.
void AmpEditorComponent::currentModelChanged (Karvo::NeuralAmpLoader::Access& source, const Karvo::NeuralAmpLoader::Access::CurrentModel& model)
{
    const bool known = &source == &pedalModelAccess || &source == &ampModelAccess || &source == &cabModelAccess;

    if (known)
    {
        auto& seen = firstNotificationFlag (&source);
        // The indexes 0, 1 and 2 are pedal, amp and cab, the same order as in
        // firstNotificationFlag. The last choice relies on the known test above.
        auto& lastModel = lastModelHash[(size_t) (&source == &pedalModelAccess ? 0 : &source == &ampModelAccess ? 1 : 2)];
        const auto hash = contentHash (model.data);

        if (seen == 0)
        {
            // The notification that registration fires: building the editor writes nothing.
            seen = 1;
            // Whatever the slot holds at this point counts as already seen, so a later repeat of
            // it is not taken for a load.
            lastModel = hash;
        }
        else if (! source.isLoading() && hash != 0 && hash != lastModel && ! source.wasRestoredFromState())
        {
            // The rig can repeat a model's notification (posted from its loader threads, and
            // again for its latency): only a model the editor has not seen yet is a new load.
            lastModel = hash;
            // Each slot has its own setting. The last choice is the cab because known has ruled
            // out other sources.
            const bool reset = &source == &pedalModelAccess ? eqResetBehavior.resetOnPedalLoad
                               : &source == &ampModelAccess ? eqResetBehavior.resetOnAmpLoad : eqResetBehavior.resetOnCabLoad;

            if (reset)
                resetPostEqIfConfigured();

            // Just the amp slot drives irBypass; a new pedal or cab model leaves it alone.
            if (&source == &ampModelAccess && controller != nullptr)
            {
                // An amp-and-cab combo plays without the cab slot, a plain amp with it.
                const auto summary = controller->getLoadedAmpAssetSummary();

                // Any other category, or none, leaves the switch as the user set it.
                if (summary.hasCategory && (summary.category == AssetCategory::ampCabCombo || summary.category == AssetCategory::amp))
                {
                    const bool wanted = summary.category == AssetCategory::ampCabCombo;

                    // The current value is turned into the parameter's own range and read as on
                    // from 0.5 up. The write happens just on a difference: a combo loaded with
                    // irBypass at 0 writes 1, and a second combo after it writes nothing, so the
                    // host gets no empty gesture.
                    if (auto* irBypass = parameters.getParameter (Ids::irBypass))
                        if ((irBypass->convertFrom0to1 (irBypass->getValue()) >= 0.5f) != wanted)
                            writeGesture (*irBypass, wanted ? 1.0f : 0.0f);
                }
            }
        }
        else if (hash == 0)
        {
            lastModel = 0; // cleared: the same model loaded again is a new load
        }
    }

    // Reached for first and repeated notifications too, since loading state and latency can differ
    // even when the model is the same.
    updateModelControlState();
    repaint();
}

void AmpEditorComponent::latencyChanged (Karvo::NeuralAmpLoader::Access&, int)
{
    // The refresh is what passes the new delay estimate on to the popovers.
    updateModelControlState();
    repaint();
}

void AmpEditorComponent::impulseResponseChanged (Karvo::Pelorin::CabImpulseAccess& source,
                                                 const Karvo::Pelorin::CabImpulseAccess::CurrentImpulseResponse& response)
{
    // Other sources skip the bookkeeping, which keeps them from landing on the cab impulse's flag,
    // and still refresh the controls.
    if (&source == &pedalImpulseAccess || &source == &cabImpulseAccess)
    {
        auto& seen = firstNotificationFlag (&source);

        if (seen == 0)
        {
            // As with the models, the first notification reports what is already there, so it is
            // recorded and resets nothing.
            seen = 1;
            lastImpulseHash[(size_t) (&source == &pedalImpulseAccess ? 0 : 1)] =
                contentHash (response.bytes) ^ std::hash<juce::String>() (response.name + response.path);
        }
        else
        {
            // Any one of the three is enough: a response that has a name or path but no bytes
            // still counts as present.
            const bool present = response.bytes.getSize() > 0 || response.name.isNotEmpty() || response.path.isNotEmpty();
            // Impulses share the load settings of the models in the same slot; there is no
            // separate setting for them.
            const bool flag = &source == &pedalImpulseAccess ? eqResetBehavior.resetOnPedalLoad : eqResetBehavior.resetOnCabLoad;
            // Name and path go into the key along with the bytes, so the same audio data loaded
            // from another file counts as a new response.
            const auto key = contentHash (response.bytes) ^ std::hash<juce::String>() (response.name + response.path);
            auto& lastResponse = lastImpulseHash[(size_t) (&source == &pedalImpulseAccess ? 0 : 1)];

            // A repeated notification of the same response is no new load.
            if (present && key != lastResponse && ! source.wasRestoredFromState() && flag)
                resetPostEqIfConfigured();

            // The key is remembered even when no reset took place. Clearing stores 0, so loading
            // the same response again afterwards counts as a new load.
            lastResponse = present ? key : 0;
        }
    }

    updateModelControlState();
    repaint();
}

void AmpEditorComponent::onLoadedAssetChanged (const Tone3000::LoadedAssetSelections& selections)
{
    // Stored before the refresh, which reads packs, summaries and categories from this member
    // rather than from the argument.
    loadedAssetSelections = selections;
    updateModelControlState();

    for (auto* tile : { ampTile.get(), pedalTile.get(), cabTile.get() })
        if (tile != nullptr)
            tile->refreshFromController();

    repaint();
}

// Despite its name this checks no setting: the callers test the flag of their slot first. A
// parameter that cannot be found is skipped.
void AmpEditorComponent::resetPostEqIfConfigured()
{
    for (const auto* id : { &Ids::postEqLow, &Ids::postEqMid, &Ids::postEqHigh })
        if (auto* parameter = parameters.getParameter (*id))
            writeGesture (*parameter, parameter->getDefaultValue());
}

juce::Colour AmpEditorComponent::ampCategoryColour (int category)
{
    // The same colours as the tiles' accents, which number the categories alike.
    return NamModelDropper::accentColour (category);
}

void AmpEditorComponent::setKnobFillColour (juce::Slider& knob, juce::Colour colour)
{
    // The colour is kept as a signed int because juce::var has no unsigned 32-bit type; the bits
    // are the same and the comparison below is between two values made this way.
    const juce::var wanted ((int) colour.getARGB());

    // This runs for each coloured knob at each refresh, so an unchanged colour returns early and
    // costs no repaint.
    if (knob.getProperties()[knobFillColourId] == wanted)
        return;

    knob.getProperties().set (knobFillColourId, wanted);
    knob.repaint();
}

// The one place where slot state is turned into control state; the listener operations, the theme
// change and the opening of a delay popover all end up here. It finishes with a full layout, so it
// must not be called from inside one.
void AmpEditorComponent::updateModelControlState()
{
    // Notifications can arrive while the editor is being built or torn down. The tiles are used
    // below without a null test, so built has to be true first.
    if (destroying || ! built)
        return;

    const auto pedal = loadedAssetSelections.pedal.pack;
    const auto amp = loadedAssetSelections.amp.pack;
    const auto cab = loadedAssetSelections.cab.pack;

    // Spinners of the amp and pedal tiles.
    const bool tunerClear = ! tunerOpen && tunerProgress <= 0.0001 && ! tunerSnapshotCapturing;
    // Busy means that either the loader is working or the slot's pack reports loading, so the
    // spinner covers both stages.
    const bool ampBusy = ampModelAccess.isLoading() || amp.isLoading;
    const bool pedalBusy = pedalModelAccess.isLoading() || pedal.isLoading;
    // The tuner affects just the visibility: with tunerProgress at 0.3 during closing, a busy
    // spinner is hidden but keeps its spinning state, and a refresh after the tuner is gone shows
    // it.
    ampSpinner.setVisible (ampBusy && tunerClear);
    ampSpinner.setSpinning (ampBusy);
    pedalSpinner.setVisible (pedalBusy && tunerClear);
    pedalSpinner.setSpinning (pedalBusy);

    // Slot switches: on means the slot is switched off.
    slotSwitchedOff = { pedalPower.getToggleState(), ampPower.getToggleState(), cabPower.getToggleState() };
    pedalTile->setBypassed (slotSwitchedOff[0]);
    ampTile->setBypassed (slotSwitchedOff[1]);
    cabTile->setBypassed (slotSwitchedOff[2]);

    // Favourite stars from each slot's summary.
    const auto favorite = [this] (NamModelDropper& tile, const Tone3000::LoadedAssetSummary& summary, Tone3000::LoadedAssetSlot slot)
    {
        // The order of the tests protects the controller call from a null controller. A slot
        // without a tone, or with a favourite state not yet known, counts as unavailable.
        const bool available = controller != nullptr && summary.favoriteKnown && controller->getLoadedAssetInfo (slot).hasTone;
        // During a sync the star stays available, but the second argument turns false until the
        // sync has ended.
        tile.setFavoriteState (available, available && ! summary.favoriteSyncInProgress, summary.isFavorite, false);
    };
    favorite (*pedalTile, loadedAssetSelections.pedal.summary, Tone3000::LoadedAssetSlot::pedal);
    favorite (*ampTile, loadedAssetSelections.amp.summary, Tone3000::LoadedAssetSlot::amp);
    favorite (*cabTile, loadedAssetSelections.cab.summary, Tone3000::LoadedAssetSlot::cab);

    pedalPackSelector.setSelection (pedal);
    ampPackSelector.setSelection (amp);
    cabPackSelector.setSelection (cab);

    // The size switch shows while a loaded model can run smaller.
    sizeSwitchAvailable = ampModelAccess.isCurrentModelSlimmable() || pedalModelAccess.isCurrentModelSlimmable()
                          || cabModelAccess.isCurrentModelSlimmable();

    // Knob fills: the slot's colour, muted while the slot is off.
    const auto muted = Theme::mutedText.get();
    const auto pedalColour = slotSwitchedOff[0] ? muted : Theme::purpleAccent.get();
    setKnobFillColour (pedalOutKnob, pedalColour);
    setKnobFillColour (pedalMixKnob, pedalColour);
    setKnobFillColour (cabOutKnob, slotSwitchedOff[2] ? muted : Theme::pinkAccent.get());
    const auto& ampSummary = loadedAssetSelections.amp.summary;
    // Shifted by one so that 0 can mean "no category": a category with the enum value 2 becomes 3.
    const int ampCategory = ampSummary.hasCategory ? (int) ampSummary.category + 1 : 0;
    setKnobFillColour (ampOutKnob, slotSwitchedOff[1] ? muted : ampCategoryColour (ampCategory));

    // The delay-compensation popovers follow their slots.
    const std::array<Karvo::NeuralAmpLoader::Access*, 3> accesses { &pedalModelAccess, &ampModelAccess, &cabModelAccess };

    // accesses has to list the slots in the order of pdcPopovers, since the same index is used for
    // both.
    for (size_t i = 0; i < pdcPopovers.size(); ++i)
        if (pdcPopovers[i] != nullptr)
        {
            pdcPopovers[i]->setEnabled (true);
            pdcPopovers[i]->setEstimatedOffset (accesses[i]->getPdcEstimateSamples());
        }

    // The layout comes last because it reads values worked out above: the phone settings page, for
    // one, has its rows computed from sizeSwitchAvailable.
    resized();
    repaint();
}

// JUCE controls keep the colours they were given, so a theme change has to hand them out again one
// by one. The theme must already have switched when this is called, as the colours are read from
// it on the spot.
void AmpEditorComponent::appearanceChanged()
{
    const bool dark = darkAppearanceActive;
    const auto text = Theme::text.get();
    const auto muted = Theme::mutedText.get();

    for (auto* label : { &powerCaption, &versionLabel })
    {
        label->setColour (juce::Label::textColourId, label == &versionLabel ? muted : text);
        label->setFont (Theme::makeFont (label == &versionLabel ? 0 : 1, label == &versionLabel ? 0 : juce::Font::bold));
    }

    for (auto* readout : { &inputReadout, &gateReadout, &pedalOutReadout, &pedalMixReadout, &eqHighReadout, &eqLowReadout,
                           &eqMidReadout, &ampOutReadout, &mixReadout, &outputReadout, &cabOutReadout })
    {
        readout->setColour (juce::Label::textColourId, text);
        readout->setColour (juce::TextEditor::textColourId, text);
        readout->setColour (juce::TextEditor::outlineColourId, Theme::accent.get());
        readout->setColour (juce::TextEditor::backgroundColourId, Theme::field.get());
        readout->setColour (juce::TextEditor::focusedOutlineColourId, Theme::accent.get());
        readout->repaint();
    }

    // Its skin is dark in both themes, so its label stays light.
    audioSetupButton.setColour (juce::TextButton::textColourOffId, juce::Colour (Theme::text.dark));
    zoomLabel.setColour (juce::Label::textColourId, text);

    // The tiles must exist by now; there is no null test here, unlike in onLoadedAssetChanged.
    for (auto* tile : { ampTile.get(), pedalTile.get(), cabTile.get() })
        tile->applyTheme();

    for (auto* selector : { &ampPackSelector, &pedalPackSelector, &cabPackSelector })
        selector->refreshIcons();

    for (auto* spinner : { &ampSpinner, &pedalSpinner })
    {
        spinner->trackColour = juce::Colour (Theme::pick (0x8F29302E, 0x8FB6C0CE));
        spinner->arcColour = Theme::accent.get();
    }

    // The panel asks for light, so the dark flag is turned round.
    tunerPanel.setLightAppearance (! dark);

    if (toneBrowser != nullptr)
    {
        toneBrowser->configureControls();
        toneBrowser->getLocalBrowser().applyTheme();
        toneBrowser->updateHeaderAndAuthUi();
        toneBrowser->repaint();
    }

    for (auto& popover : pdcPopovers)
        if (popover != nullptr)
            popover->applyTheme();

    if (eqResetSettingsButton != nullptr)
        eqResetSettingsButton->reloadIcon();

    // Takes the preference from the manager, so that the switch follows a change that did not come
    // from it.
    if (appearanceSwitch != nullptr)
        appearanceSwitch->preference = appearanceManager->getPreference();

    // Re-applied so that they repaint in the new colours.
    for (auto* toggle : std::initializer_list<juce::Button*> { &autoLoadSwitch, &modelSizeSwitch, tunerButton.get() })
        if (toggle != nullptr)
            toggle->setToggleState (toggle->getToggleState(), juce::dontSendNotification);

    // The knob fills depend on the theme too: recomputed now, not at the next notification.
    updateModelControlState();
    repaint();
}

} // namespace Karvo::Pelorin
