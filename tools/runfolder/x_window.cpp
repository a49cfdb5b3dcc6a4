/*
 * Looks up a window by its exact title on an X display and asks it to close. Each call opens a
 * connection of its own and closes it on return, so nothing is kept between calls and a caller
 * waiting for the window has to ask again.
 */
#include "tools/runfolder/x_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace runfolder {

namespace {

// The mapped top-level window with this title, 0 when there is none.
Window lf_findWindow(Display* dpy, const std::string& title)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count))
        return 0;
    // Goes through the direct children of the root window and stops at the first match.
    for (unsigned i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(dpy, children[i], &name) && name) {
            if (title == name && XGetWindowAttributes(dpy, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                found = children[i];
            // Xlib allocated the name, so it is freed for each child, matching or not.
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

struct Connection {
    explicit Connection(const std::string& display) : dpy(XOpenDisplay(display.c_str())) {}
    ~Connection()
    {
        if (dpy)
            XCloseDisplay(dpy);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Display* dpy;
};

} // namespace

bool windowMapped(const std::string& display, const std::string& title)
{
    Connection c(display);
    return c.dpy && lf_findWindow(c.dpy, title) != 0;
}

bool pressCloseBox(const std::string& display, const std::string& title)
{
    Connection c(display);
    if (!c.dpy)
        return false;
    const Window window = lf_findWindow(c.dpy, title);
    if (window == 0)
        return false;
    // Zeroed, so the timestamp slot data.l[1] holds 0, which is CurrentTime.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(c.dpy, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(c.dpy, "WM_DELETE_WINDOW", False));
    const bool sent = XSendEvent(c.dpy, window, False, NoEventMask, &e) != 0;
    XSync(c.dpy, False);
    // True means the message was sent, not that the window has closed.
    return sent;
}

} // namespace runfolder
