/*
 * Finds out, before an application object is made, whether one of the window platforms it would
 * try can start. displayReachable walks the candidates in order and stops at the first that
 * passes. For each, platformStarts looks up the plugin file, loads it and then picks a probe by
 * the platform's name: an X connection, a Wayland socket or a frame buffer device. A probe closes
 * what it opened before it returns, so only its yes or no remains. A failing step writes one
 * sentence into the reason it was handed, and these are joined for the caller when no candidate
 * passes.
 */
#include "platform/os/display.h"

#include "platform/os/platform_plugins.h"

#include <QFile>
#include <QPluginLoader>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace talven::os {

namespace {

// Connects to the X server once, through the X client library the toolkit's own X support
// loads anyway; no build-time dependency on it.
bool xServerAnswers(QString* reason) {
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty()) {
        *reason = QStringLiteral("no X display is named (DISPLAY is not set)");
        return false;
    }
    // RTLD_LOCAL keeps the library's symbols out of the global scope; they are reached only
    // through the dlsym calls below.
    void* xcb = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!xcb) {
        *reason = QStringLiteral("the X client library libxcb.so.1 cannot be loaded");
        return false;
    }
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    const auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
    // Starts as true: when one of the three functions is not found, no connection can be tried and
    // the display counts as answering.
    bool answers = true;
    if (connect && hasError && disconnect) {
        // A null name makes the library take the display from DISPLAY, the variable read above.
        // xcb_connect hands back an object even when connecting fails, so the error check has to
        // decide, and that object must be disconnected too.
        void* connection = connect(nullptr, nullptr);
        answers = connection && hasError(connection) == 0;
        if (connection) {
            disconnect(connection);
        }
    }
    // The function pointers are dead after this, so the disconnect has to come first.
    dlclose(xcb);
    if (!answers) {
        *reason = QStringLiteral("the X display %1 does not answer").arg(display);
    }
    return answers;
}

// The compositor's socket, found as the Wayland client library finds it.
bool waylandCompositorAnswers(QString* reason) {
    if (!qEnvironmentVariableIsEmpty("WAYLAND_SOCKET")) {
        return true; // a connection handed over by the parent process
    }
    QString name = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (name.isEmpty()) {
        name = QStringLiteral("wayland-0");
    }
    QString path = name;
    // An absolute name is the socket's path itself. Otherwise "wayland-0" with the runtime folder
    // /run/user/1000 gives /run/user/1000/wayland-0.
    if (!name.startsWith(QLatin1Char('/'))) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty()) {
            *reason = QStringLiteral("the Wayland display %1 cannot be found (XDG_RUNTIME_DIR is "
                                     "not set)")
                          .arg(name);
            return false;
        }
        path = runtime + QLatin1Char('/') + name;
    }
    const QByteArray file = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    bool answers = false;
    // Strictly smaller, so that a zero byte of the cleared address still ends the path. A path too
    // long for the field is reported as not answering.
    if (std::size_t(file.size()) < sizeof address.sun_path) {
        std::memcpy(address.sun_path, file.constData(), std::size_t(file.size()));
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (socket >= 0) {
            // Connecting tells more than looking for the file: a socket left behind by a
            // compositor that ended still exists but refuses the connection.
            answers =
                ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
            ::close(socket);
        }
    }
    if (!answers) {
        *reason = QStringLiteral("no Wayland compositor answers at %1").arg(path);
    }
    return answers;
}

// The frame buffer device the linuxfb platform draws on: its fb= argument or the first one.
bool frameBufferOpens(const QStringList& arguments, QString* reason) {
    QString device = QStringLiteral("/dev/fb0");
    // The last fb= wins when there are several; "fb=/dev/fb1" gives /dev/fb1.
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("fb="))) {
            device = argument.mid(3);
        }
    }
    // Opened for reading and writing, so a device this user may only read counts as a failure.
    const int opened = ::open(QFile::encodeName(device).constData(), O_RDWR | O_CLOEXEC);
    if (opened < 0) {
        *reason = QStringLiteral("the frame buffer %1 cannot be opened").arg(device);
        return false;
    }
    ::close(opened);
    return true;
}

// Whether the platform named by one candidate ("name:arguments") would start.
bool platformStarts(const QString& candidate, QString* reason) {
    // "linuxfb:fb=/dev/fb1" becomes the key "linuxfb" and the one argument "fb=/dev/fb1". split
    // gives at least one part here, even for an empty candidate, so takeFirst has something to
    // take.
    QStringList arguments = candidate.split(QLatin1Char(':'));
    const QString key = arguments.takeFirst().trimmed();
    const QString file = platformPluginFile(key);
    if (file.isEmpty()) {
        *reason = QStringLiteral("the window toolkit has no platform plugin \"%1\"").arg(key);
        return false;
    }
    // Loading is what the toolkit does next; it keeps the library loaded just the same.
    QPluginLoader plugin(file);
    if (!plugin.load()) {
        *reason = QStringLiteral("the platform plugin \"%1\" cannot be loaded: %2")
                      .arg(key, plugin.errorString());
        return false;
    }
    // The plugin lookup ignores case, so the choice of the probe has to as well.
    const QString lower = key.toLower();
    if (lower == QLatin1String("xcb")) {
        return xServerAnswers(reason);
    }
    // The prefix also covers variants such as "wayland-egl".
    if (lower.startsWith(QLatin1String("wayland"))) {
        return waylandCompositorAnswers(reason);
    }
    if (lower == QLatin1String("linuxfb")) {
        return frameBufferOpens(arguments, reason);
    }
    // No probe is made for these; a plugin that loads is taken as enough.
    if (lower == QLatin1String("offscreen") || lower == QLatin1String("minimal") ||
        lower == QLatin1String("vnc")) {
        return true;
    }
    // eglfs, minimalegl and others end the process on the first failure of their graphics
    // set-up, and there is no telling beforehand whether it will fail.
    *reason = QStringLiteral("the platform plugin \"%1\" cannot be checked before it starts, and "
                             "its failure to start would end the process; a host that uses it "
                             "makes its QApplication itself")
                  .arg(key);
    return false;
}

} // namespace

bool displayReachable(QString* reason) {
    const QStringList candidates = platformCandidates();
    QStringList failures;
    for (const QString& candidate : candidates) {
        QString failure;
        if (platformStarts(candidate, &failure)) {
            return true;
        }
        failures << failure;
    }
    // With nothing set in the environment one short sentence replaces the list of failures. The
    // candidate list alone does not show that case, since QT_QPA_PLATFORM=xcb gives the same list;
    // hence the further tests.
    if (candidates == QStringList{QStringLiteral("xcb")} &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
        *reason = QStringLiteral("No display to show the editor window on (DISPLAY, "
                                 "WAYLAND_DISPLAY and QT_QPA_PLATFORM are not set)");
        return false;
    }
    *reason = QStringLiteral("The editor window cannot be shown: %1 (platform plugins found: %2)")
                  .arg(failures.join(QStringLiteral("; ")),
                       availablePlatforms().join(QStringLiteral(", ")));
    return false;
}

} // namespace talven::os
