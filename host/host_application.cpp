#include "host/host_application.h"

#include <QApplication>
#include <QThread>

namespace talven {

namespace {

// Without a display the toolkit would end the host's process instead of failing.
bool displayAvailable() {
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

bool ensureApplication(QString* reason) {
    QCoreApplication* existing = QCoreApplication::instance();
    if (!existing) {
        if (!displayAvailable()) {
            *reason = QStringLiteral("No display to show the editor window on (DISPLAY, "
                                     "WAYLAND_DISPLAY and QT_QPA_PLATFORM are not set)");
            return false;
        }
        // The application keeps references to its arguments for its whole life. It is never
        // deleted: at the end of the process the toolkit's plug-ins may already be gone.
        static int argc = 1;
        static char name[] = "prjTalvenDLL";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        return true;
    }
    if (!qobject_cast<QApplication*>(existing)) {
        *reason = QStringLiteral("The host's application object is not a QApplication, so the "
                                 "editor window cannot be shown");
        return false;
    }
    if (QThread::currentThread() != existing->thread()) {
        *reason = QStringLiteral("ShowForm was called on a thread other than the host's user "
                                 "interface thread");
        return false;
    }
    return true;
}

} // namespace talven
