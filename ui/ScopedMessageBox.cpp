/*
 * Shows a message box and ties its life to a movable handle. The handle holds two functions, one
 * that takes the box down and one that tells whether it is still up, so the rest of the class
 * works the same for an alert window and for a presenter's box. State that both functions need
 * lives behind a shared pointer, which lets the handle move while the box is up. Closing,
 * destroying or assigning over a handle all go through close().
 */
#include "ScopedMessageBox.h"

#include "ui/AlertLookAndFeel.h"

namespace Karvo::Pelorin
{
namespace
{

ScopedMessageBox::Presenter& installedPresenter()
{
    // Starts as an empty function, which makes show() use the real alert window.
    static ScopedMessageBox::Presenter presenter;
    return presenter;
}

} // namespace

ScopedMessageBox::ScopedMessageBox (std::function<void()> dismiss, std::function<bool()> showing)
    : dismisser (std::move (dismiss)), showingQuery (std::move (showing))
{
}

ScopedMessageBox::~ScopedMessageBox()
{
    close();
}

// The exchange leaves the source's functions definitely empty, which a plain move of a
// std::function does not promise. Otherwise the source's destructor could dismiss the box that has
// just changed hands.
ScopedMessageBox::ScopedMessageBox (ScopedMessageBox&& other) noexcept
    : dismisser (std::exchange (other.dismisser, {})), showingQuery (std::exchange (other.showingQuery, {}))
{
}

ScopedMessageBox& ScopedMessageBox::operator= (ScopedMessageBox&& other) noexcept
{
    // Without this test, assigning a handle to itself would dismiss its own box.
    if (this != &other)
    {
        // The old box has to go first, since overwriting the dismisser would lose the means to
        // take it down.
        close();
        dismisser = std::exchange (other.dismisser, {});
        showingQuery = std::exchange (other.showingQuery, {});
    }

    return *this;
}

ScopedMessageBox ScopedMessageBox::show (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
{
    if (const auto& presenter = installedPresenter())
    {
        // A presenter's box counts as showing until its dismisser has run.
        auto dismissed = std::make_shared<bool> (false);
        auto dismiss = presenter (icon, title, message);
        // Both functions share the flag. It is set before the presenter's dismisser runs, so that
        // runs at most once and a query made from inside it already sees the box as gone. An empty
        // dismisser still ends the showing state.
        return ScopedMessageBox ([dismissed, dismiss = std::move (dismiss)]
                                 {
                                     if (! std::exchange (*dismissed, true) && dismiss)
                                         dismiss();
                                 },
                                 [dismissed] { return ! *dismissed; });
    }

    // The window is shared between the handle and the modal callback: whichever ends first
    // (the user's "OK" or the handle) takes it down, and the other finds nothing to do.
    auto window = std::make_shared<std::unique_ptr<juce::AlertWindow>> (
        getThemedAlertLookAndFeel().createAlertWindow (title, message, "OK", {}, {}, icon, 1, nullptr));
    (*window)->enterModalState (true, juce::ModalCallbackFunction::create ([weak = std::weak_ptr (window)] (int)
                                                                           {
                                                                               // Deleting inside the callback is
                                                                               // safe: the modal manager has let go.
                                                                               if (auto owned = weak.lock())
                                                                                   owned->reset();
                                                                           }),
                                false);

    return ScopedMessageBox ([window]
                             {
                                 // The pointer is null once the user has pressed "OK", because the
                                 // modal callback has already deleted the window.
                                 if (auto& box = *window)
                                 {
                                     // Passing false asks whether the box is modal at all, even
                                     // beneath another modal component. Modal state ends before
                                     // the window is deleted; the callback holds a weak pointer,
                                     // so running later it finds either nothing or an empty
                                     // pointer.
                                     if (box->isCurrentlyModal (false))
                                         box->exitModalState (0);

                                     box.reset();
                                 }
                             },
                             [window] { return *window != nullptr; });
}

void ScopedMessageBox::close()
{
    // The dismisser is moved out before it is called, so a close() made from inside it, or a
    // second one later, finds nothing to run.
    if (auto dismiss = std::exchange (dismisser, {}))
        dismiss();

    showingQuery = {};
}

bool ScopedMessageBox::isShowing() const
{
    // An empty handle has no query and reports false; calling the empty function would throw.
    return showingQuery && showingQuery();
}

void ScopedMessageBox::setPresenterForTesting (Presenter presenter)
{
    // Boxes already up keep the functions they were made with, so a change affects later calls of
    // show().
    installedPresenter() = std::move (presenter);
}

} // namespace Karvo::Pelorin
