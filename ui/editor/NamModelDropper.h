#pragma once

// One slot's tile on the rig editor: what the slot holds (title, detail line, artwork,
// accent colour), a drop target for a model file, an impulse-response file or a folder, a
// clear button, a favourite star and a loading spinner, dimmed while the slot is bypassed.
//
// The tile learns of changes through the slot's access listeners and asks its callbacks
// (which go to the TONE3000 controller) what the slot holds. Artwork is read from an image
// file on a short-lived thread; the result is posted back behind a weak reference and a
// generation number, so only the latest file's image is ever shown.

#include "AssetDropperDisplayInfo.h"
#include "KeyboardAuthorizedDrawableButton.h"
#include "rig/Access.h"
#include "rig/CabImpulseAccess.h"
#include "ui/FavoriteStarButton.h"
#include "ui/FrameSpinnerComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Karvo::Pelorin
{

class NamModelDropper : public juce::Component,
                        public juce::FileDragAndDropTarget,
                        public Karvo::NeuralAmpLoader::Access::Listener,
                        public Karvo::Pelorin::CabImpulseAccess::Listener
{
public:
    struct Labels
    {
        juce::String slotName, emptyTitle, emptyHint, clearTooltip, acceptedWildcard;
        int accentKind = 0;
    };

    // [message thread] Registers with both accesses, which report at once.
    NamModelDropper (Karvo::NeuralAmpLoader::Access& access, Karvo::Pelorin::CabImpulseAccess* impulseAccess,
                     std::function<void (const juce::File&)> onFileDropped, std::function<juce::File()> getCurrentFile,
                     std::function<AssetDropperDisplayInfo()> getDisplayInfo, std::function<void()> onClear, Labels labels);
    ~NamModelDropper() override;

    // [message thread] Favourite state from the slot's record; lays out and repaints on a change.
    void setFavoriteState (bool available, bool interactive, bool on, bool loading);
    // [message thread] Dims the tile while its slot is switched off.
    void setBypassed (bool bypassed);
    bool isBypassed() const noexcept { return bypassed; }
    // [message thread] Room kept free at the tile's bottom for the knobs placed over it.
    void setReservedBottom (int pixels) { reservedBottom = juce::jmax (0, pixels); }
    // [message thread] Where the tile's pack selector stands over it (tile coordinates),
    // empty while none shows: the texts keep clear of it. Repaints on a change.
    void setPackArea (juce::Rectangle<int> area);
    void setHeaderInset (int inset);

    // [message thread] The slot holds something that the display info names.
    bool isLoaded() const;
    // [message thread] Re-reads the current file and starts its artwork load when it changed.
    void refreshCurrentFile();
    // [message thread] Re-reads what the tile shows after the controller published.
    void refreshFromController();
    void layoutControls();
    void applyTheme();

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void currentModelChanged (Karvo::NeuralAmpLoader::Access&, const Karvo::NeuralAmpLoader::Access::CurrentModel&) override;
    void latencyChanged (Karvo::NeuralAmpLoader::Access&, int) override;
    void impulseResponseChanged (Karvo::Pelorin::CabImpulseAccess&, const Karvo::Pelorin::CabImpulseAccess::CurrentImpulseResponse&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // [any thread] The accent colours of a kind, dark and bright.
    static juce::Colour accentColour (int kind);

    const Labels& getLabels() const noexcept { return labels; }
    bool isDragHovering() const noexcept { return dragHover; }
    const juce::Image& getArtwork() const noexcept { return artwork; }
    std::uint64_t getArtworkGeneration() const noexcept { return artworkGeneration; }
    // [message thread] The latest artwork request's decoding has not come back yet.
    bool isArtworkLoading() const noexcept { return decodingGeneration == artworkGeneration && decodingGeneration != 0; }

    std::function<void (bool)> onFavoriteToggled;

    KeyboardAuthorizedDrawableButton clearButton { "Clear NAM model", juce::DrawableButton::ImageFitted };
    FavoriteStarButton favoriteButton;
    FrameSpinnerComponent spinner;

private:
    class BypassOverlayComponent : public juce::Component
    {
    public:
        BypassOverlayComponent() { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics&) override;
        bool active = false;
    };

    bool accepts (const juce::StringArray& files) const;
    void updateClearButtonVisibility();
    void rebuildWashedArtwork();
    void artworkLoaded (std::uint64_t generation, juce::Image image);

    Karvo::NeuralAmpLoader::Access* access;
    Karvo::Pelorin::CabImpulseAccess* impulseAccess;
    std::function<void (const juce::File&)> onFileDropped;
    std::function<juce::File()> getCurrentFile;
    std::function<AssetDropperDisplayInfo()> getDisplayInfo;
    std::function<void()> onClear;
    Labels labels;

    juce::String currentPath;
    std::int64_t currentModifiedMs = 0;
    juce::Image artwork, washedArtwork;
    std::uint64_t artworkGeneration = 0;
    std::uint64_t decodingGeneration = 0; // the request being decoded, 0 once it came back

    bool favoriteAvailable = false, favoriteInteractive = false, favoriteOn = false, loading = false;
    std::unique_ptr<juce::Drawable> trashIcon, trashHoverIcon;
    BypassOverlayComponent bypassOverlay;
    int headerInset = 0, reservedBottom = 0;
    juce::Rectangle<int> packArea;
    bool bypassed = false, dragHover = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (NamModelDropper)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NamModelDropper)
};

} // namespace Karvo::Pelorin
