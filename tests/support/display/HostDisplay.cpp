/*
 * Opens one X connection for the test process and runs the other calls here through it.
 * prepareHostDisplay has to come first: until it succeeds, and again after closeHostDisplay, the
 * connection is null and waking or capturing returns at once. The error handler belongs to the
 * whole process, so the counter also takes errors from connections opened elsewhere and goes on
 * counting after this one is closed.
 */
#include "display/HostDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace hosttest
{
namespace
{

Display* connection = nullptr;
std::atomic<int> errors { 0 };

int countError (Display* display, XErrorEvent* event)
{
    // Xlib forbids requests on the display inside an error handler; looking up the message text
    // sends none.
    char text[128] = {};
    XGetErrorText (display, event->error_code, text, sizeof (text));
    std::fprintf (stderr, "X error: %s (request %d.%d, resource 0x%lx)\n", text, (int) event->request_code,
                  (int) event->minor_code, event->resourceid);
    // Atomic because Xlib runs the handler on whichever thread is reading a connection.
    errors.fetch_add (1);
    return 0;
}

// What a window manager creates when it starts; JUCE only uses those that exist.
const char* const windowManagerAtoms[] = {
    "WM_PROTOCOLS",         "WM_TAKE_FOCUS",        "WM_DELETE_WINDOW",           "WM_CHANGE_STATE",
    "WM_STATE",             "_NET_WM_PING",         "_NET_WM_WINDOW_TYPE",        "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE",   "_NET_WM_STATE_HIDDEN",       "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_STATE_ABOVE",  "_NET_WM_STATE_FULLSCREEN", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MOVE",
    "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_MINIMIZE",    "_NET_WM_ACTION_MAXIMIZE",
    "_NET_FRAME_EXTENTS",   "_MOTIF_WM_HINTS",
};

} // namespace

void prepareHostDisplay()
{
    const char* name = std::getenv ("DISPLAY");

    if (connection != nullptr || name == nullptr || *name == '\0')
        return;

    // Has to precede every other Xlib call in the process, the handler's installation included.
    XInitThreads();
    XSetErrorHandler (countError);
    connection = XOpenDisplay (nullptr);

    if (connection == nullptr)
        return;

    // False means "create it if it is missing", which is the point here; True would only look it
    // up.
    for (const char* atom : windowManagerAtoms)
        XInternAtom (connection, atom, False);

    XSync (connection, False);
}

void closeHostDisplay()
{
    if (connection != nullptr)
        XCloseDisplay (connection);

    connection = nullptr;
}

bool haveDisplay()
{
    return connection != nullptr;
}

int xErrorCount()
{
    return errors.load();
}

void wakeEventReading (unsigned long window)
{
    if (connection == nullptr || window == 0)
        return;

    // With no event mask the message goes to the client that made the window, whatever
    // it listens to; JUCE ignores client messages of a type it does not know.
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window) window;
    event.xclient.message_type = XInternAtom (connection, "PELORIN_TEST_WAKE", False);
    event.xclient.format = 32;
    XSendEvent (connection, (Window) window, False, NoEventMask, &event);
    // XSendEvent only queues the request in Xlib's buffer; without the flush it could stay there
    // unsent.
    XFlush (connection);
}

std::vector<std::uint32_t> captureWindowArea (unsigned long window, int x, int y, int width, int height)
{
    std::vector<std::uint32_t> pixels;

    if (connection == nullptr || width <= 0 || height <= 0)
        return pixels;

    XSync (connection, False);
    XImage* image = XGetImage (connection, (Window) window, x, y, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);

    // An area reaching outside the window is an X error: the handler counts it, and the caller
    // gets an empty vector.
    if (image == nullptr)
        return pixels;

    pixels.reserve ((size_t) width * (size_t) height);

    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            pixels.push_back ((std::uint32_t) XGetPixel (image, column, row) & 0xFFFFFFu);

    XDestroyImage (image);
    return pixels;
}

} // namespace hosttest
