/* A panel along the bottom of the screen, as desktops have: a dock window that reserves its
 * height with a strut, so that the window manager leaves it out of the work area. Stays until
 * killed.
 *   x_panel HEIGHT */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s HEIGHT\n", argv[0]);
        return 2;
    }
    const long height = strtol(argv[1], NULL, 10);
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 1;
    }
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen);
    const int bottom = DisplayHeight(display, screen);
    Window panel =
        XCreateSimpleWindow(display, RootWindow(display, screen), 0, bottom - (int)height,
                            (unsigned)width, (unsigned)height, 0, 0, 0x303030);
    Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    Atom dock = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(display, panel, type, XA_ATOM, 32, PropModeReplace, (unsigned char*)&dock, 1);
    long strut[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, width - 1};
    XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False),
                    XA_CARDINAL, 32, PropModeReplace, (unsigned char*)strut, 12);
    XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                    PropModeReplace, (unsigned char*)strut, 4);
    /* Where it asks to be: window managers place other dock windows as they like. */
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = USPosition | PPosition | USSize | PSize;
    hints->x = 0;
    hints->y = bottom - (int)height;
    hints->width = width;
    hints->height = (int)height;
    XSetWMNormalHints(display, panel, hints);
    XFree(hints);
    XMapWindow(display, panel);
    XSync(display, False);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
    }
}
