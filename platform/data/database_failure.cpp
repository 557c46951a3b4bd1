/*
 * Sorts what a database or its driver reports into a FailureKind, so that callers can act on the
 * kind and not on the message. failureKind judges SQLite by its result code and message, and other
 * drivers by SQLSTATE and native error number. Those two come from odbcDiagnostic, which must read
 * the handle before another ODBC call on it replaces the diagnostics. Whatever matches no rule
 * ends as Other, and driverDescription supplies the text independently of the kind.
 */
#include "platform/data/database_failure.h"

#include "platform/data/data_error.h"

#include <QSqlDatabase>

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

namespace talven::data {

namespace {

FailureKind kindOfSqlite(const QSqlError& error) {
    bool isNumber = false;
    const int code = error.nativeErrorCode().toInt(&isNumber);
    const QString text = error.databaseText();
    if (isNumber) {
        // The low byte of an extended SQLite code is its primary code: 517 (busy snapshot) & 0xff
        // is 5, SQLITE_BUSY. The full code is still compared where the extended part decides the
        // kind.
        switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return FailureKind::Busy;
        case SQLITE_READONLY:
            // A file removed or replaced under an open connection can no longer be written.
            return code == SQLITE_READONLY_DBMOVED ? FailureKind::ConnectionLost
                                                   : FailureKind::ReadOnly;
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return FailureKind::ConnectionLost;
        case SQLITE_FULL:
            return FailureKind::DiskFull;
        case SQLITE_AUTH:
        case SQLITE_PERM:
            return FailureKind::PermissionDenied;
        case SQLITE_INTERRUPT:
            return FailureKind::TimedOut;
        case SQLITE_CONSTRAINT:
            if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) {
                return FailureKind::Serialization;
            }
            // Other constraints, such as NOT NULL or a foreign key, would fail again on a second
            // run, so they are not called Serialization.
            break;
        default:
            break;
        }
    }
    // SQLite has no result code of its own for a missing table, so the message has to tell. The
    // tests below also serve errors that carry no numeric code.
    if (text.startsWith(QLatin1String("no such table"))) {
        return FailureKind::TableMissing;
    }
    if (text.contains(QLatin1String("database is locked"))) {
        return FailureKind::Busy;
    }
    if (text.contains(QLatin1String("readonly database"))) {
        return FailureKind::ReadOnly;
    }
    return FailureKind::Other;
}

} // namespace

DatabaseError::DatabaseError(FailureKind kind, const QString& driverText)
    : toolkit::ToolkitError(adErrProvider, driverText), kind_(kind), driverText_(driverText) {}

FailureKind kindOfSqlState(const QString& sqlState, long nativeError) {
    // An empty state, as odbcDiagnostic returns when it finds no record, ends here as Other.
    if (sqlState.size() != 5) {
        return FailureKind::Other;
    }
    if (sqlState.startsWith(QLatin1String("08")) || sqlState == QLatin1String("57P01") ||
        sqlState == QLatin1String("57P02") || sqlState == QLatin1String("57P03")) {
        return FailureKind::ConnectionLost;
    }
    if (sqlState == QLatin1String("HYT00") || sqlState == QLatin1String("HYT01") ||
        sqlState == QLatin1String("57014")) {
        return FailureKind::TimedOut;
    }
    if (sqlState == QLatin1String("55P03")) {
        return FailureKind::Busy;
    }
    // A unique key's violation is another writer's row added first: the same as a
    // serialization failure for a find-then-write, which finds that row when run again.
    if (sqlState == QLatin1String("40001") || sqlState == QLatin1String("40P01") ||
        sqlState == QLatin1String("23505")) {
        return FailureKind::Serialization;
    }
    // SQL Server reports integrity violations of several sorts as 23000, so the native number
    // picks out the duplicate keys; a foreign key failure (547) stays Other.
    if (sqlState == QLatin1String("23000") && (nativeError == 2627 || nativeError == 2601)) {
        return FailureKind::Serialization;
    }
    if (sqlState == QLatin1String("25006")) {
        return FailureKind::ReadOnly;
    }
    if (sqlState == QLatin1String("42P01") || sqlState == QLatin1String("42S02") ||
        sqlState == QLatin1String("3F000")) {
        return FailureKind::TableMissing;
    }
    // PostgreSQL's disk_full.
    if (sqlState == QLatin1String("53100")) {
        return FailureKind::DiskFull;
    }
    if (sqlState == QLatin1String("42501")) {
        return FailureKind::PermissionDenied;
    }
    return FailureKind::Other;
}

FailureKind failureKind(const QSqlDatabase& database, const QSqlError& error,
                        const QString& sqlState, long nativeError) {
    if (database.driverName() == QLatin1String("QSQLITE")) {
        return kindOfSqlite(error);
    }
    return kindOfSqlState(sqlState, nativeError);
}

OdbcDiagnostic odbcDiagnostic(short handleType, void* handle) {
    if (!handle) {
        return {};
    }
    SQLCHAR state[6] = {};
    SQLCHAR message[8] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    // Reads the first record only. The short message buffer cuts the text off, which gives
    // SQL_SUCCESS_WITH_INFO; SQL_SUCCEEDED accepts that, and the text is not used.
    const SQLRETURN found =
        SQLGetDiagRec(handleType, handle, 1, state, &native, message, sizeof message, &length);
    if (!SQL_SUCCEEDED(found)) {
        return {};
    }
    return {QString::fromLatin1(reinterpret_cast<char*>(state)), long(native)};
}

QString odbcSqlState(short handleType, void* handle) {
    return odbcDiagnostic(handleType, handle).sqlState;
}

QString driverDescription(const QSqlError& error) {
    QString description = error.databaseText().trimmed();
    if (description.isEmpty()) {
        description = error.text().trimmed();
    }
    if (description.isEmpty()) {
        description = QStringLiteral("The database reported a failure without a description");
    }
    return description;
}

} // namespace talven::data
