#include "storage/database_wait.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace talven {

DatabaseWait::DatabaseWait() {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

DatabaseWait::~DatabaseWait() {
    QGuiApplication::restoreOverrideCursor();
}

} // namespace talven
