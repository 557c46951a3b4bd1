#include "platform/os/display.h"

#include <dlfcn.h>

namespace talven::os {

namespace {

// Connects to the X server once, through the X client library the toolkit's own X support
// loads anyway; no build-time dependency on it.
bool xServerAnswers(QString* reason) {
    void* xcb = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!xcb) {
        return true; // cannot tell; the toolkit will say
    }
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    const auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
    bool answers = true;
    if (connect && hasError && disconnect) {
        void* connection = connect(nullptr, nullptr);
        answers = connection && hasError(connection) == 0;
        if (connection) {
            disconnect(connection);
        }
    }
    dlclose(xcb);
    if (!answers) {
        *reason =
            QStringLiteral("The X display %1 does not answer").arg(qEnvironmentVariable("DISPLAY"));
    }
    return answers;
}

} // namespace

bool displayReachable(QString* reason) {
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb"))) {
        return true; // offscreen, wayland, vnc...: the toolkit fails softly or needs nothing
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        if (platform.isEmpty() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
            return true;
        }
        *reason = QStringLiteral("No display to show the editor window on (DISPLAY, "
                                 "WAYLAND_DISPLAY and QT_QPA_PLATFORM are not set)");
        return false;
    }
    return xServerAnswers(reason);
}

} // namespace talven::os
