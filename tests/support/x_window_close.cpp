/*
 * Closes a window as a window manager does: a WM_PROTOCOLS client message carrying
 * WM_DELETE_WINDOW, sent over a connection opened just for it.
 */
#include "tests/support/x_window_close.h"

#include <X11/Xlib.h>

namespace qvtest {

bool ask_window_to_close(const std::string& display_name, unsigned long window) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, window, False, NoEventMask, &e) != 0;
    // Flushed so the event leaves Xlib's buffer before the connection closes.
    XFlush(display);
    XCloseDisplay(display);
    return sent;
}

} // namespace qvtest
