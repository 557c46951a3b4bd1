/*
 * Begins and ends serializable transactions on SQLite, PostgreSQL and other ODBC servers, and
 * gives the connection its earlier isolation level back. beginSerializable returns the old level
 * and the time limit, and endTransaction needs that same value to restore the one and apply the
 * other. When a begin, commit or rollback fails, its kind is worked out before any clean-up, since
 * further calls on the connection can replace the driver's diagnostic.
 */
#include "platform/data/transaction_state.h"

#include "platform/data/bounded_call.h"
#include "platform/data/data_error.h"
#include "platform/data/driver_handles.h"
#include "platform/data/statement_limit.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

namespace talven::data::detail {

namespace {

FailureKind kindOfConnectionFailure(const QSqlDatabase& database, const QSqlError& error) {
    // Beginning, committing and rolling back fail on the connection, not on a statement, so the
    // diagnostic comes from the connection handle. It is read before connectionLost(), which may
    // run a statement of its own and is asked only when the kind is still unknown.
    const OdbcDiagnostic diagnostic =
        isOdbc(database) ? odbcDiagnostic(SQL_HANDLE_DBC, odbcHandle(database)) : OdbcDiagnostic();
    FailureKind kind = failureKind(database, error, diagnostic.sqlState, diagnostic.nativeError);
    if (kind == FailureKind::Other && connectionLost(database)) {
        kind = FailureKind::ConnectionLost;
    }
    return kind;
}

[[noreturn]] void raiseOdbc(SQLHANDLE connection, const QString& what) {
    // For attribute calls made directly on the handle, whose failures Qt does not record. The
    // state buffer holds the five characters of an SQLSTATE and a terminating zero. A message
    // longer than its buffer is cut short and still counts as success.
    SQLCHAR state[6] = {};
    SQLCHAR message[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    QString text = what;
    FailureKind kind = FailureKind::Other;
    if (SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_DBC, connection, 1, state, &native, message,
                                    sizeof message, &length))) {
        text += QStringLiteral(": ") + QString::fromLocal8Bit(reinterpret_cast<char*>(message));
        kind = kindOfSqlState(QString::fromLatin1(reinterpret_cast<char*>(state)), long(native));
    }
    SQLULEN dead = SQL_CD_FALSE;
    if (kind == FailureKind::Other &&
        SQL_SUCCEEDED(SQLGetConnectAttr(connection, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
        dead == SQL_CD_TRUE) {
        kind = FailureKind::ConnectionLost;
    }
    throw DatabaseError(kind, text);
}

// Runs one statement under the time limit and returns the first value of its first row.
QVariant runLimited(QSqlDatabase& database, int timeLimitSeconds, const QString& sql) {
    // The order matters: the limit and the cancel point both need the statement handle of the
    // prepared query, and the check for abandoned work comes just before execution. The inner
    // block keeps the cancel point to exec() alone.
    const StatementLimit limit(database, timeLimitSeconds);
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        raiseQueryFailure(database, query);
    }
    limit.apply(query);
    requireNotGivenUp();
    bool executed = false;
    {
        const CancelPoint cancelPoint(odbcStatementHandle(query.result()));
        executed = query.exec();
    }
    if (!executed) {
        raiseQueryFailure(database, query);
    }
    // No row gives an invalid QVariant, which the callers turn into an empty string or 0.
    return query.next() ? query.value(0) : QVariant();
}

// Gives PostgreSQL's session its isolation level back; only the server's own names pass.
void restoreSessionLevel(QSqlDatabase& database, const QString& level) {
    static const QStringList known = {
        QStringLiteral("serializable"), QStringLiteral("repeatable read"),
        QStringLiteral("read committed"), QStringLiteral("read uncommitted")};
    // The level becomes part of the statement's text, so it must match a listed name exactly, in
    // lower case. Anything else, an empty level included, leaves the session as it is.
    if (!known.contains(level)) {
        return;
    }
    QSqlQuery restore(database);
    restore.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL ") +
                 level);
}

} // namespace

// Where the state cannot be read (no handle, a failed attribute call, another driver) the answer
// is true, so false means that autocommit was seen to be on.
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

SavedIsolation beginSerializable(QSqlDatabase& database, int timeLimitSeconds) {
    if (isSqlite(database)) {
        // Takes the write lock at once: a second writer waits or fails here, before it has
        // looked for the row.
        const StatementLimit limit(database, timeLimitSeconds);
        QSqlQuery begin(database);
        if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            raiseDatabaseError(begin.lastError(), {}, failureKind(database, begin.lastError()));
        }
        // No isolation level was changed here, so only the time limit is kept, for the COMMIT or
        // ROLLBACK in endTransaction.
        SavedIsolation saved;
        saved.timeLimitSeconds = timeLimitSeconds;
        return saved;
    }
    if (database.driver()->dbmsType() == QSqlDriver::PostgreSQL) {
        // The session's level is read from the server, since a host may have set it with a
        // statement the driver never saw, and is given back the same way afterwards.
        SavedIsolation saved;
        saved.timeLimitSeconds = timeLimitSeconds;
        saved.sessionLevel = runLimited(database, timeLimitSeconds,
                                        QStringLiteral("SHOW default_transaction_isolation"))
                                 .toString();
        // A COMMIT that hangs is no statement the driver can cancel: the server is asked to
        // cancel this backend's work instead.
        cancelThroughServer(
            runLimited(database, timeLimitSeconds, QStringLiteral("SELECT pg_backend_pid()"))
                .toInt());
        // The session's level applies to transactions begun after it is set, so this comes before
        // transaction(), and after the old level has been read.
        runLimited(database, timeLimitSeconds,
                   QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL "
                                  "SERIALIZABLE"));
        if (!database.transaction()) {
            const QSqlError error = database.lastError();
            // The caller gets no SavedIsolation when this throws, so the level has to be put back
            // here.
            const FailureKind kind = kindOfConnectionFailure(database, error);
            restoreSessionLevel(database, saved.sessionLevel);
            raiseDatabaseError(error, {}, kind);
        }
        return saved;
    }
    SQLHANDLE handle = odbcHandle(database);
    SQLULEN isolation = 0;
    // On other servers the level is an attribute of the connection. ODBC does not let it change
    // while a transaction is open, so it is read and set before transaction() and put back only
    // after the end.
    if (!SQL_SUCCEEDED(SQLGetConnectAttr(handle, SQL_ATTR_TXN_ISOLATION, &isolation, 0, nullptr))) {
        raiseOdbc(handle, QStringLiteral("Cannot read the transaction isolation level"));
    }
    if (!SQL_SUCCEEDED(SQLSetConnectAttr(handle, SQL_ATTR_TXN_ISOLATION,
                                         reinterpret_cast<SQLPOINTER>(SQL_TXN_SERIALIZABLE), 0))) {
        raiseOdbc(handle, QStringLiteral("Cannot make the transaction serializable"));
    }
    if (!database.transaction()) {
        const FailureKind kind = kindOfConnectionFailure(database, database.lastError());
        // This goes to the driver directly, past Qt, so lastError() below still describes the
        // failed transaction().
        SQLSetConnectAttr(handle, SQL_ATTR_TXN_ISOLATION,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(isolation)), 0);
        raiseDatabaseError(database.lastError(), {}, kind);
    }
    SavedIsolation saved;
    saved.attribute = long(isolation);
    saved.timeLimitSeconds = timeLimitSeconds;
    return saved;
}

void endTransaction(QSqlDatabase& database, bool commit, const SavedIsolation& saved) {
    // Work whose caller stopped waiting for it is never committed: the user was told it failed.
    bool givenUp = false;
    try {
        requireNotGivenUp();
    } catch (const DatabaseError&) {
        // Remembered only when a commit was asked for: that caller must learn that its work was
        // rolled back, while one who asked for a rollback gets just that.
        givenUp = commit;
        commit = false;
    }
    bool ended = false;
    {
        // SQLite's COMMIT waits for readers under the same limit as the statements.
        const StatementLimit limit(database, saved.timeLimitSeconds);
        ended = commit ? database.commit() : database.rollback();
    }
    // Copied now, because the rollback below can overwrite it.
    const QSqlError failure = database.lastError();
    const FailureKind kind =
        ended ? FailureKind::Other : kindOfConnectionFailure(database, failure);
    // A failed commit can leave the transaction open, as SQLite does when a reader holds it up;
    // the rollback keeps the connection from staying in it. Its own result is ignored, as the
    // commit's failure is the one reported.
    if (!ended && commit) {
        database.rollback();
    }
    // The level is given back whether or not the transaction ended well, which is why the failure
    // is raised only after this.
    if (saved.attribute >= 0 && isOdbc(database)) {
        SQLSetConnectAttr(odbcHandle(database), SQL_ATTR_TXN_ISOLATION,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(saved.attribute)), 0);
    }
    if (!saved.sessionLevel.isEmpty()) {
        restoreSessionLevel(database, saved.sessionLevel);
    }
    if (!ended) {
        raiseDatabaseError(failure, {}, kind);
    }
    // Throws the same error again, now that the work is rolled back and the level restored. A
    // failed rollback has already been raised above and takes precedence.
    if (givenUp) {
        requireNotGivenUp();
    }
}

} // namespace talven::data::detail
