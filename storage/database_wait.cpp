#include "storage/database_wait.h"

#include <QCursor>
#include <QGuiApplication>

namespace talven {

DatabaseWait::DatabaseWait() {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

DatabaseWait::~DatabaseWait() {
    QGuiApplication::restoreOverrideCursor();
}

} // namespace talven
