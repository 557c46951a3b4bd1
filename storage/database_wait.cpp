#include "storage/database_wait.h"

#include <QApplication>
#include <QCursor>
#include <QThread>
#include <QWidget>

namespace talven {

namespace {

void redrawWindows() {
    if (!qApp || QThread::currentThread() != qApp->thread()) {
        return;
    }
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

} // namespace

DatabaseWait::DatabaseWait() {
    static const bool redrawing = [] {
        data::setWhileWaiting(redrawWindows);
        return true;
    }();
    Q_UNUSED(redrawing);
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

DatabaseWait::~DatabaseWait() {
    QGuiApplication::restoreOverrideCursor();
}

} // namespace talven
