#include "platform/data/transaction_state.h"

#include "platform/data/data_error.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

namespace talven::data::detail {

namespace {

bool isSqlite(const QSqlDatabase& database) {
    return database.driverName() == QLatin1String("QSQLITE");
}

bool isOdbc(const QSqlDatabase& database) {
    return database.driverName() == QLatin1String("QODBC");
}

sqlite3* sqliteHandle(const QSqlDatabase& database) {
    const QVariant handle = database.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        return *static_cast<sqlite3* const*>(handle.constData());
    }
    return nullptr;
}

SQLHANDLE odbcHandle(const QSqlDatabase& database) {
    const QVariant handle = database.driver()->handle();
    // The ODBC driver hands out its connection handle as a plain pointer.
    if (handle.isValid() && (qstrcmp(handle.typeName(), "SQLHANDLE") == 0 ||
                             qstrcmp(handle.typeName(), "void*") == 0)) {
        return *static_cast<const SQLHANDLE*>(handle.constData());
    }
    return nullptr;
}

[[noreturn]] void raiseOdbc(SQLHANDLE connection, const QString& what) {
    SQLCHAR state[6] = {};
    SQLCHAR message[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    QString text = what;
    if (SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_DBC, connection, 1, state, &native, message,
                                    sizeof message, &length))) {
        text += QStringLiteral(": ") + QString::fromLocal8Bit(reinterpret_cast<char*>(message));
    }
    throw toolkit::ToolkitError(adErrProvider, text);
}

} // namespace

bool transactionOpen(const QSqlDatabase& database) {
    if (isSqlite(database)) {
        sqlite3* handle = sqliteHandle(database);
        return !handle || sqlite3_get_autocommit(handle) == 0;
    }
    if (isOdbc(database)) {
        SQLHANDLE handle = odbcHandle(database);
        SQLULEN autocommit = SQL_AUTOCOMMIT_ON;
        if (!handle || !SQL_SUCCEEDED(SQLGetConnectAttr(handle, SQL_ATTR_AUTOCOMMIT, &autocommit, 0,
                                                        nullptr))) {
            return true;
        }
        return autocommit == SQL_AUTOCOMMIT_OFF;
    }
    return true;
}

long beginSerializable(QSqlDatabase& database) {
    if (isSqlite(database)) {
        // Takes the write lock at once: a second writer waits or fails here, before it has
        // looked for the row.
        QSqlQuery begin(database);
        if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            raiseDatabaseError(begin.lastError());
        }
        return -1;
    }
    SQLHANDLE handle = odbcHandle(database);
    SQLULEN isolation = 0;
    if (!SQL_SUCCEEDED(SQLGetConnectAttr(handle, SQL_ATTR_TXN_ISOLATION, &isolation, 0, nullptr))) {
        raiseOdbc(handle, QStringLiteral("Cannot read the transaction isolation level"));
    }
    if (!SQL_SUCCEEDED(SQLSetConnectAttr(handle, SQL_ATTR_TXN_ISOLATION,
                                         reinterpret_cast<SQLPOINTER>(SQL_TXN_SERIALIZABLE), 0))) {
        raiseOdbc(handle, QStringLiteral("Cannot make the transaction serializable"));
    }
    if (!database.transaction()) {
        SQLSetConnectAttr(handle, SQL_ATTR_TXN_ISOLATION,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(isolation)), 0);
        raiseDatabaseError(database.lastError());
    }
    return long(isolation);
}

void endTransaction(QSqlDatabase& database, bool commit, long savedIsolation) {
    const bool ended = commit ? database.commit() : database.rollback();
    const QSqlError failure = database.lastError();
    if (!ended && commit) {
        database.rollback();
    }
    if (savedIsolation >= 0 && isOdbc(database)) {
        SQLSetConnectAttr(odbcHandle(database), SQL_ATTR_TXN_ISOLATION,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(savedIsolation)), 0);
    }
    if (!ended) {
        raiseDatabaseError(failure);
    }
}

} // namespace talven::data::detail
