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
        if (window->isVisible()) {
            window->repaint();
        }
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
