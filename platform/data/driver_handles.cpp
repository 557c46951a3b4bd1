/*
 * Gets at the native SQLite or ODBC handle behind a Qt connection or result, and finds out whether
 * an ODBC connection is still alive. A handle is taken out of its QVariant only when the stored
 * type name matches, so a mismatch gives null and not a misread pointer. The liveness checks rest
 * on these handles: the connection attribute is read first, and a statement is run only when that
 * shows nothing.
 */
#include "platform/data/driver_handles.h"

#include "platform/data/database_failure.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

namespace talven::data::detail {

namespace {

// The ODBC driver hands out its handles as plain pointers.
void* pointerHandle(const QVariant& handle) {
    if (handle.isValid() && (qstrcmp(handle.typeName(), "SQLHANDLE") == 0 ||
                             qstrcmp(handle.typeName(), "void*") == 0)) {
        return *static_cast<void* const*>(handle.constData());
    }
    return nullptr;
}

} // namespace

bool isSqlite(const QSqlDatabase& database) {
    return database.driverName() == QLatin1String("QSQLITE");
}

bool isOdbc(const QSqlDatabase& database) {
    return database.driverName() == QLatin1String("QODBC");
}

sqlite3* sqliteHandle(const QSqlDatabase& database) {
    if (!database.isValid()) {
        return nullptr;
    }
    const QVariant handle = database.driver()->handle();
    // The variant holds the pointer itself, so constData() is the address of a sqlite3*; the cast
    // fits only once the type name agrees.
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        return *static_cast<sqlite3* const*>(handle.constData());
    }
    return nullptr;
}

void* odbcHandle(const QSqlDatabase& database) {
    if (!database.isValid() || !isOdbc(database)) {
        return nullptr;
    }
    return pointerHandle(database.driver()->handle());
}

void* odbcStatementHandle(const QSqlResult* result) {
    return result ? pointerHandle(result->handle()) : nullptr;
}

bool connectionDead(const QSqlDatabase& database) {
    void* handle = odbcHandle(database);
    if (!handle || !database.isOpen()) {
        return false;
    }
    SQLULEN dead = SQL_CD_FALSE;
    return SQL_SUCCEEDED(SQLGetConnectAttr(handle, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
           dead == SQL_CD_TRUE;
}

bool connectionLost(const QSqlDatabase& database) {
    if (!isOdbc(database) || !database.isOpen()) {
        return false;
    }
    if (connectionDead(database)) {
        return true;
    }
    QSqlQuery probe(database);
    if (probe.exec(QStringLiteral("SELECT 1"))) {
        return false;
    }
    // The diagnostic belongs to the probe's statement, so it is read while the probe exists. The
    // attribute is asked again because the failed probe may be what made the driver notice the
    // drop.
    const QString state = odbcSqlState(SQL_HANDLE_STMT, odbcStatementHandle(probe.result()));
    return kindOfSqlState(state) == FailureKind::ConnectionLost || connectionDead(database);
}

} // namespace talven::data::detail
