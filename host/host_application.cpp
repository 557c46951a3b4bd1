#include "host/host_application.h"

#include "platform/os/display.h"

#include <QApplication>
#include <QThread>

#include <sys/types.h>
#include <unistd.h>

namespace talven {

bool ensureApplication(QString* reason) {
    QCoreApplication* existing = QCoreApplication::instance();
    if (!existing) {
        // The toolkit's application object belongs on the process's main thread; made on
        // another it half works and every later showing fails.
        if (gettid() != getpid()) {
            *reason = QStringLiteral("ShowForm was called on a thread other than the process's "
                                     "main thread, and the host has no QApplication the editor "
                                     "window could run on");
            return false;
        }
        // Without a display the toolkit would end the host's process instead of failing.
        if (!os::displayReachable(reason)) {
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
