// The preset bar's construction, layout, painting, mouse handling, settings and the
// parameter notifications that mark a preset modified. Loading and saving are in
// PresetsLoadSave.cpp, the list and the browser in PresetsList.cpp.

#include "presets/Presets.h"

#include "presets/PresetBrowser.h"
#include "presets/PresetDialogs.h"
#include "presets/PresetFileFormat.h"
#include "presets/PresetNameFont.h"
#include "presets/PresetsBgOverlay.h"
#include "ui/ProcessFlags.h"
#include "ui/Theme.h"

namespace BrixPresetMenu
{
namespace
{

// Only builds the path; the constructor creates the folder. A configured folder is used as it
// stands and has to be an absolute path, as juce::File expects.
juce::File folderFromConfig (const Config& config, const juce::String& companyName, const juce::String& productName)
{
    if (config.presetFolder.isNotEmpty())
        return juce::File (config.presetFolder);

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (companyName)
        .getChildFile (productName)
        .getChildFile ("Presets");
}

} // namespace

// Must run on the message thread: the constructing thread's ID is kept, and
// audioProcessorParameterChanged compares against it to choose between marking directly and
// deferring.
Presets::Presets (juce::AudioProcessor& processorToUse, const juce::String& companyName, const juce::String& productName,
                  const Config& config, const juce::String&)
    : processor (processorToUse),
      presetsFolder (folderFromConfig (config, companyName, productName)),
      presetFileExtension (config.fileExtension.isNotEmpty() ? config.fileExtension : PresetFileFormat::getPresetFileExtension()),
      keepXmlPresetFiles (config.keepXmlPresetFiles),
      messageThread (juce::Thread::getCurrentThreadId())
{
    if (presetsFolder == juce::File() || ! presetsFolder.exists())
        presetsFolder.createDirectory();

    // From here on notifications can arrive on other threads; the atomics and the trigger they use
    // are members and already built.
    processor.addListener (this);
    setAlwaysOnTop (true);
    setWantsKeyboardFocus (true);
    scanPresetFolder();

    for (auto* button : std::initializer_list<juce::Component*> { &saveButton, &manageButton, &previousButton, &nextButton })
        addAndMakeVisible (button);

    saveButton.onClick = [this] { saveClicked(); };
    manageButton.onClick = [this] { PresetDialogs::openFolder (presetsFolder); };
    previousButton.onClick = [this] { loadPreviousPreset(); };
    nextButton.onClick = [this] { loadNextPreset(); };

    // No preset is loaded yet, so this turns the empty displayed name into "PRESETS".
    refreshPresetName();
}

// The order matters: leaving the processor ends the source of new trigger requests, stopping the
// trigger ends the source of new updates, and only then is an update that is already pending
// cancelled.
Presets::~Presets()
{
    processor.removeListener (this);
    modifiedTrigger.stop();
    modifiedUpdate.cancelPendingUpdate();
    // Weak references read null from here on, so calls still in the message queue do nothing, and
    // so does any made while the browser is torn down.
    masterReference.clear();

    // Removing a listener that is not registered has no effect, so this needs no check whether the
    // host was being watched.
    if (auto* host = getParentComponent())
        host->removeComponentListener (this);

    // Left to the members' own destruction, the overlay would go first, being declared later; this
    // takes the browser down before it.
    browser.reset();
    browserOverlay.reset();
}

//==============================================================================
void Presets::addListener (Listener* listener)
{
    // The newcomer is told the present state at once, inside this call, so it must be ready for
    // callbacks before it registers. The file is empty when no preset is loaded.
    listeners.add (listener);
    listener->presetLoaded (currentPresetFile);
    listener->presetModifiedChanged (currentPresetWasModified);
    listener->presetSelected (juce::File());
    listener->presetNameChanged (displayedPresetName);
}

void Presets::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void Presets::setCurrentPresetWasModified (bool modified)
{
    if (modified == currentPresetWasModified)
        return;

    // While a preset loads, a request to mark it modified is stored as false, so parameter changes
    // caused by the load leave no mark; listeners hear the stored value, not the requested one.
    currentPresetWasModified = modified && ! isLoadingPreset.load();
    listeners.call ([this] (Listener& l) { l.presetModifiedChanged (currentPresetWasModified); });

    // Listeners are told at once, but the name with its "*" follows in a posted call. The bar may
    // be deleted before that call runs, hence the weak reference.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<Presets> (this)] {
        if (auto* self = weak.get())
        {
            self->refreshPresetName();
            self->repaint();
        }
    });
}

void Presets::refreshPresetName()
{
    // The file is looked up on disk each time: a modified "Lead" shows as "Lead*", and goes back
    // to "PRESETS" at the next refresh once its file is deleted.
    const bool hasPreset = currentPresetFile.existsAsFile();
    const auto name = hasPreset ? currentPresetFile.getFileNameWithoutExtension() + (currentPresetWasModified ? "*" : "")
                                : juce::String ("PRESETS");

    if (name == displayedPresetName)
        return;

    // Stored before the listeners are called, so one that asks the bar for its displayed name
    // already gets the new one.
    displayedPresetName = name;
    listeners.call ([&name] (Listener& l) { l.presetNameChanged (name); });
    repaint();
}

//==============================================================================
bool Presets::isMeterParameter (int index) const
{
    const auto& parameters = processor.getParameters();

    // An index outside the parameter list counts as an ordinary parameter, not as a meter.
    if (! juce::isPositiveAndBelow (index, parameters.size()))
        return false;

    const auto category = parameters.getUnchecked (index)->getCategory();
    return category == juce::AudioProcessorParameter::compressorLimiterGainReductionMeter
           || category == juce::AudioProcessorParameter::expanderGateGainReductionMeter;
}

// A count rather than a flag, because gestures can overlap: after two begins and one end the depth
// is 1, and changes still mark the preset.
void Presets::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (! isMeterParameter (index))
        ++gestureDepth;
}

void Presets::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (isMeterParameter (index))
        return;

    // Never goes below zero, even for an end whose begin came before the bar was listening. A
    // plain decrement would give -1, the next begin would only reach 0, and the edits of that
    // gesture would go unnoticed. A failed exchange reloads depth, and the test is repeated.
    for (int depth = gestureDepth.load(); depth > 0 && ! gestureDepth.compare_exchange_weak (depth, depth - 1);)
    {
    }
}

void Presets::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float)
{
    // Outside a gesture (host automation, a state restore) nothing is marked.
    if (isLoadingPreset.load() || isSavingPreset.load() || gestureDepth.load() <= 0 || isMeterParameter (index))
        return;

    if (juce::Thread::getCurrentThreadId() == messageThread)
    {
        markModifiedIfPresetExists();
        return;
    }

    // The flag goes up before the request, so the update that the request leads to finds it set;
    // the other way round the update could run first and the mark would be lost.
    modifiedPending.store (true);
    modifiedTrigger.request();
}

void Presets::ModifiedUpdate::handleAsyncUpdate()
{
    // Reads and clears in one step: several changes before this point make one mark, and a change
    // after it raises the flag again for its own request.
    if (presets.modifiedPending.exchange (false))
        presets.markModifiedIfPresetExists();
}

void Presets::markModifiedIfPresetExists()
{
    // A sound that belongs to no existing preset file has nothing to differ from, so it gets no
    // mark.
    if (! currentPresetFile.existsAsFile())
        return;

    setCurrentPresetWasModified (true);
    repaint();
}

//==============================================================================
void Presets::getStateForPreset (juce::MemoryBlock& destination)
{
    processor.getStateInformation (destination);
}

void Presets::setStateFromPreset (const void* data, size_t sizeInBytes)
{
    // The processor takes the size as an int, so the stream may hold at most 2147483647 bytes.
    processor.setStateInformation (data, (int) sizeInBytes);
}

//==============================================================================
void Presets::setBackgroundColour (juce::Colour colour)
{
    backgroundColour = colour;
    repaint();
}

void Presets::setOutlineColour (juce::Colour colour)
{
    outlineColour = colour;
    repaint();
}

void Presets::setBackgroundAlpha (float alpha)
{
    // Kept as given, even outside 0 to 1; paint limits it.
    backgroundAlpha = alpha;
    repaint();
}

void Presets::setSideButtonInset (int inset)
{
    sideButtonInset = inset;
    resized();
    repaint();
}

void Presets::setShowCloseButton (bool shouldShow)
{
    showCloseButton = shouldShow;

    if (isBrowserShowing())
        showPresetBrowser (true);
}

void Presets::setBrowserTopOffset (int offset)
{
    browserTopOffset = offset;
    updateBrowserBounds();
}

//==============================================================================
void Presets::resized()
{
    // Lays out from the right. For 300 by 40 with arrows and the default inset, next starts at 260
    // and previous at 212, the gap being 8; the field is 202 by 38 at (1, 1), Manage starts at 9
    // and Save at 157. With both arrows hidden the field fills the bar. The jmin and jmax calls
    // keep widths and positions from going negative in a narrow bar.
    const int w = getWidth();
    const int h = getHeight();
    textArea = { 0, 0, w, h };
    const int gap = juce::roundToInt (h * 0.2);

    if (previousButton.isVisible() || nextButton.isVisible())
    {
        const int nextWidth = juce::jmin (w, h);
        nextButton.setBounds (w - nextWidth, 0, nextWidth, h);
        const int previousRight = juce::jmax (0, nextButton.getX() - juce::jmin (gap, nextButton.getX()));
        const int previousWidth = juce::jmin (previousRight, h);
        previousButton.setBounds (previousRight - previousWidth, 0, previousWidth, h);
        const int fieldRight = juce::jmax (0, previousButton.getX() - juce::jmin (gap, previousButton.getX()) - 2);
        textArea = { 1, 1, juce::jmax (0, fieldRight), juce::jmax (0, h - 2) };
    }

    // A negative inset selects the default of a fifth of the height; 0 puts the buttons flush with
    // the field's ends.
    const int inset = sideButtonInset < 0 ? juce::roundToInt (h * 0.2) : sideButtonInset;
    const int side = textArea.getHeight();
    const int manageCentre = juce::roundToInt (textArea.getX() + side / 2.0 + inset);
    const int saveCentre = juce::roundToInt (textArea.getX() + textArea.getWidth() - side / 2.0 - inset);
    manageButton.setBounds (manageCentre - side / 2, textArea.getY(), side, side);
    saveButton.setBounds (saveCentre - side / 2, textArea.getY(), side, side);
}

juce::Font Presets::nameFont() const
{
    return PresetNameFont::get();
}

void Presets::paint (juce::Graphics& g)
{
    auto font = nameFont();
    const int w = getWidth();
    const int h = getHeight();
    const bool browserShowing = isBrowserShowing();

    const float corner = (float) juce::jmax (h - 4, 0) * 0.2f;

    if (customBackgroundPainter)
    {
        // Gets the whole bar, not just the field, and replaces the outline as well as the fill.
        customBackgroundPainter (g, { 0, 0, w, h }, isMouseOver(), browserShowing);
    }
    else
    {
        // Limited before the cast, which would otherwise wrap: 1.2 gives 306, and that becomes 50
        // in eight bits.
        const auto alpha = backgroundAlpha <= 0.0f ? (juce::uint8) 0
                           : backgroundAlpha >= 1.0f ? (juce::uint8) 0xff
                                                     : (juce::uint8) juce::roundToInt (backgroundAlpha * 255.0f);
        g.setColour (backgroundColour.withAlpha (alpha));
        g.fillRoundedRectangle (textArea.toFloat(), corner);
        g.setColour (outlineColour.withAlpha (isPressed ? (juce::uint8) 0xff : isHovered ? (juce::uint8) 0xe6 : (juce::uint8) 0xbf));
        g.drawRoundedRectangle (textArea.toFloat(), corner, 1.0f);
    }

    // A custom style can set the colour but not the font, which is replaced below. Without one the
    // name takes the colour last set, the outline's after the default background, and a height of
    // 55% of the bar: 22 for a bar of 40, and 23 instead of 27.5 for one of 50.
    if (customTextStyle)
        customTextStyle (g, isMouseOver(), browserShowing);
    else
        font.setHeight (juce::jmin (h * 0.55f, 23.0f));

    // The name shrinks in steps of 0.1 to fit between the buttons, down to a least
    // height; a name still too wide there is cut short with an ellipsis. No room at all
    // (a bar narrower than its buttons) draws no name.
    const float limit = (float) (textArea.getWidth() - 2 * saveButton.getWidth() - 25);

    // With a field 202 wide and buttons 38 wide, the limit is 202 - 76 - 25 = 101.
    if (limit > 0.0f && displayedPresetName.isNotEmpty())
    {
        const auto fitted = PresetNameFont::fitToWidth (font, displayedPresetName, limit);
        g.setFont (fitted.font);

        if (fitted.fits)
            g.drawText (displayedPresetName, textArea, juce::Justification::centred, false);
        else
            g.drawText (displayedPresetName, textArea.withSizeKeepingCentre ((int) limit, textArea.getHeight()),
                        juce::Justification::centred, true);
    }

    // The field itself holds the focus (not the Save button inside it).
    Karvo::Pelorin::Theme::paintFocusOutline (g, textArea.toFloat(), corner, hasKeyboardFocus (false));
}

//==============================================================================
void Presets::mouseMove (const juce::MouseEvent& event)
{
    // Follows the field rather than the whole bar, so the pointer in the gaps beside the arrows
    // does not highlight it.
    isHovered = textArea.contains (event.getPosition());
    repaint();
}

void Presets::mouseExit (const juce::MouseEvent&)
{
    isHovered = false;
    repaint();
}

void Presets::mouseDown (const juce::MouseEvent& event)
{
    if (! textArea.contains (event.getPosition()))
        return;

    isPressed = true;
    repaint();
}

void Presets::mouseUp (const juce::MouseEvent& event)
{
    if (! textArea.contains (event.getPosition()))
        return;

    // Opening or closing the browser can end with this bar deleted, so no member may be touched
    // afterwards until the weak reference has been checked. An existing browser object means open,
    // which makes the click a toggle.
    juce::WeakReference<Presets> weak (this);
    showPresetBrowser (browser == nullptr);

    if (weak.get() == nullptr)
        return;

    isPressed = false;
    repaint();
}

bool Presets::keyPressed (const juce::KeyPress& key)
{
    // As the keyboard-authorised controls do: only Return, only during keyboard navigation,
    // so a host's key commands are not taken by a field that merely had the focus.
    if (! Karvo::Pelorin::keyboardNavigationActive || key.getKeyCode() != juce::KeyPress::returnKey
        || key.getModifiers().isAnyModifierKeyDown())
        return false;

    // Nothing of the bar is used after this call, so unlike mouseUp it needs no weak reference.
    // Returning true keeps the key from travelling on to the parents.
    showPresetBrowser (browser == nullptr);
    return true;
}

void Presets::componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized)
{
    // The browser covers the host: it follows the host's size as well as its moves.
    if (&component == getParentComponent() && (wasMoved || wasResized) && browser != nullptr)
        updateBrowserBounds();
}

juce::Component* Presets::alertParent()
{
    // Null while the bar is not inside a plugin editor, so callers have to cope with having no
    // parent.
    return findParentComponentOfClass<juce::AudioProcessorEditor>();
}

} // namespace BrixPresetMenu
