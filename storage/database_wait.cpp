#include "storage/database_wait.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>
#include <QWidget>

#include <chrono>

namespace talven {

namespace {

// How soon input that arrives during a wait is handled.
constexpr std::chrono::milliseconds EventInterval(10);
// How often the windows are redrawn during a wait that cannot take events.
constexpr qint64 RedrawIntervalMs = 100;

// Whether the window thread is inside a wait's event handling: a wait that starts from there (a
// handler of another window waiting on the database) takes no events of its own.
bool handlingEvents = false;

void redrawWindows() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) {
            continue;
        }
        // The canvases keep static contents, which a redraw of the window alone leaves out.
        for (QWidget* child : window->findChildren<QWidget*>()) {
            if (child->isVisible()) {
                child->update();
            }
        }
        window->repaint();
    }
}

// Every window-system event is handled in its order, so the modifier state stays with its keys
// and a stroke on a canvas is drawn at once. The window's "one click, one command" guard keeps
// command buttons, access keys and the close box from running a second command meanwhile.
void answerWindows() {
    if (!qApp || QThread::currentThread() != qApp->thread()) {
        return;
    }
    if (handlingEvents) {
        static QElapsedTimer sinceRedraw;
        if (!sinceRedraw.isValid() || sinceRedraw.elapsed() >= RedrawIntervalMs) {
            sinceRedraw.start();
            redrawWindows();
        }
        return;
    }
    handlingEvents = true;
    const auto done = qScopeGuard([] { handlingEvents = false; });
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

BusyPointer::BusyPointer() {
    static const bool answering = [] {
        data::setWhileWaiting(answerWindows, EventInterval);
        return true;
    }();
    Q_UNUSED(answering);
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyPointer::~BusyPointer() {
    QGuiApplication::restoreOverrideCursor();
}

} // namespace talven
