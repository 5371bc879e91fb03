// SendCloseRequest.cpp: plastivox-close-request, a test helper that asks a window to close the
// way a window manager does: a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW.
//
// Usage: plastivox-close-request <window title> [timeout seconds]. Waits for a mapped window of
// that title, sends the message and returns 0; returns 1 when no such window appeared in time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Other programs on the display make and destroy windows while the tree is walked; a window
// that went away in between is skipped instead of ending the helper (Xlib's default handler).
int IgnoreError(Display*, XErrorEvent*) { return 0; }

Window FindByTitle(Display* display, Window window, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        const bool match = title == name;
        XFree(name);
        XWindowAttributes attributes;
        if (match && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            return window;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) found = FindByTitle(display, children[i], title);
    if (children) XFree(children);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <window title> [timeout seconds]\n", argv[0]);
        return 2;
    }
    const std::string title = argv[1];
    const double timeout = argc > 2 ? std::atof(argv[2]) : 30.0;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreError);
    const auto start = std::chrono::steady_clock::now();
    Window window = 0;
    while (!(window = FindByTitle(display, DefaultRootWindow(display), title))) {
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > timeout) {
            std::fprintf(stderr, "no window \"%s\" appeared\n", title.c_str());
            XCloseDisplay(display);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
    return 0;
}
