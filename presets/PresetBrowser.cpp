/*
 * Hosts the list of rows in a viewport and keeps size, scroll position and keyboard focus in step
 * with it. Opening a folder only sets a flag on its row; the container must then be laid out again
 * before row bounds mean anything, and revealFile depends on that order. Closing goes through the
 * owner.
 */
#include "presets/PresetBrowser.h"

#include "presets/PresetIcons.h"
#include "presets/Presets.h"

namespace BrixPresetMenu::PresetBrowser
{

Browser::Browser (Presets& ownerToUse)
    : owner (ownerToUse),
      container (ownerToUse)
{
    // The viewport must not delete the container, which is a member here.
    viewport.setViewedComponent (&container, false);
    viewport.setScrollBarsShown (true, false);
    viewport.setWantsKeyboardFocus (false);
    container.setVisible (true);
    addAndMakeVisible (viewport);
}

Browser::~Browser()
{
    // Done first, so that a close still waiting in the message queue finds no browser and does
    // nothing.
    masterReference.clear();
    viewport.setViewedComponent (nullptr, false);
}

void Browser::initCloseButton()
{
    class CloseButton : public juce::Button
    {
    public:
        explicit CloseButton (Browser& ownerBrowser)
            : juce::Button ("PresetBrowserCloseButton"),
              browser (&ownerBrowser),
              normalIcon (PresetIcons::close (false)),
              hoverIcon (PresetIcons::close (true))
        {
        }

        void clicked() override { browser->close(); }

        void paintButton (juce::Graphics& g, bool highlighted, bool) override
        {
            PresetIcons::drawCentred (g, highlighted ? hoverIcon.get() : normalIcon.get(), getLocalBounds().toFloat());
        }

    private:
        Browser* browser;
        std::unique_ptr<juce::Drawable> normalIcon, hoverIcon;
    };

    closeButton = std::make_unique<CloseButton> (*this);
    addAndMakeVisible (*closeButton);
    // The button gets its bounds only in resized(), so without this call it would stay at zero
    // size.
    resized();
}

void Browser::close()
{
    juce::MessageManager::callAsync ([weak = juce::WeakReference<Browser> (this)] {
        if (auto* self = weak.get())
            self->owner.showPresetBrowser (false);
    });
}

void Browser::revealFile (const juce::File& file)
{
    const auto path = container.findElementPath (file);
    bool expandedAny = false;

    for (auto* row : path)
    {
        if (row->isFolder() && ! row->expanded)
        {
            row->expanded = true;
            expandedAny = true;
        }
    }

    // Rows inside closed folders have empty bounds; this gives them their real ones before they
    // are read below.
    container.resized();

    if (expandedAny)
        owner.updateBrowserBounds();

    if (path.isEmpty())
        return;

    const auto row = path.getLast()->getBounds();
    auto view = viewport.getViewPosition();
    const int viewHeight = viewport.getViewHeight();

    // Scrolls no further than needed: with a view of height 200 at 0, a row from 300 to 320 moves
    // the view to 120.
    if (row.getBottom() > view.y + viewHeight)
        view.y = row.getBottom() - viewHeight;
    else if (row.getY() < view.y)
        view.y = row.getY();

    viewport.setViewPosition (view);
}

void Browser::resized()
{
    // The position is kept because the viewport scrolls by moving the container; resetting it
    // would jump to the top.
    container.setBounds (container.getX(), container.getY(), getWidth(), container.measureContentHeight());
    viewport.setBounds (getLocalBounds());

    if (container.isShowing() || container.isOnDesktop())
        container.grabKeyboardFocus();

    // 44 is the button's 28 plus a margin of 16 on the right.
    if (closeButton != nullptr)
        closeButton->setBounds (getWidth() - 44, 16, 28, 28);
}

} // namespace BrixPresetMenu::PresetBrowser
