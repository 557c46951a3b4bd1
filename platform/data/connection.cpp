/*
 * Sends SQL through a lent QSqlDatabase, sorts driver failures into typed exceptions and spells
 * the expressions that differ between servers. Execute and runQuery pass their text through
 * statementText before runText, while ExecuteAsWritten goes to runText directly. Off the bounded
 * thread, runText hands itself to runBounded; on it, it prepares, binds and executes. A failed
 * step ends in raiseQueryFailure, whose FailureKind is what Connection::recovering tests before it
 * reopens. OwnTransaction asks hasOpenTransaction first, and begins and ends a transaction only
 * when none was open.
 */
#include "platform/data/connection.h"

#include "platform/data/bounded_call.h"
#include "platform/data/data_error.h"
#include "platform/data/driver_handles.h"
#include "platform/data/sql_dialect.h"
#include "platform/data/sqlite_functions.h"
#include "platform/data/statement_limit.h"
#include "platform/data/transaction_state.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlResult>

#include <sql.h>

namespace talven::data {

void raiseDatabaseError(const QSqlError& error, const QString& context, FailureKind kind) {
    QString description = driverDescription(error);
    if (!context.isEmpty()) {
        description = context + QStringLiteral(": ") + description;
    }
    throw DatabaseError(kind, description);
}

void raiseQueryFailure(const QSqlDatabase& database, const QSqlQuery& query) {
    // Only an ODBC statement handle has diagnostics to read. For other drivers the empty
    // diagnostic leaves failureKind to judge by the QSqlError alone.
    const OdbcDiagnostic diagnostic =
        detail::isOdbc(database)
            ? odbcDiagnostic(SQL_HANDLE_STMT, detail::odbcStatementHandle(query.result()))
            : OdbcDiagnostic();
    FailureKind kind =
        failureKind(database, query.lastError(), diagnostic.sqlState, diagnostic.nativeError);
    const QSqlError error = query.lastError();
    // The connection is asked only when the diagnostics named no kind, so a specific one such as
    // TimedOut is kept.
    if (kind == FailureKind::Other && detail::connectionLost(database)) {
        kind = FailureKind::ConnectionLost;
    }
    raiseDatabaseError(error, {}, kind);
}

// An SQLite connection gets the functions the image history's triggers call, so that the
// component's own saves are recorded wherever the history is installed.
Connection::Connection(QSqlDatabase database) : database_(std::move(database)) {
    registerSqliteFunctions(database_);
}

Connection Connection::named(const QString& connectionName) {
    if (!QSqlDatabase::contains(connectionName)) {
        throw toolkit::ToolkitError(
            adErrObjectClosed,
            QStringLiteral("Operation is not allowed when the object is closed. (no database "
                           "connection named \"%1\" is open in this process)")
                .arg(connectionName));
    }
    // False keeps Qt from opening a closed connection by itself; requireOpen refuses it at its
    // first statement instead.
    return Connection(QSqlDatabase::database(connectionName, false));
}

bool Connection::isSqlServer() const {
    const QSqlDriver* driver = database_.driver();
    return driver && driver->dbmsType() == QSqlDriver::MSSqlServer;
}

QString Connection::statementText(const QString& sql) const {
    return isSqlServer() ? toSqlServerNames(sql) : sql;
}

QString Connection::firstRowOnly(const QString& select) const {
    if (isSqlServer()) {
        QString top = select;
        // The pattern is anchored, so only the leading SELECT changes and subqueries stay as they
        // are: "select a from t" becomes "SELECT TOP 1 a from t".
        return top.replace(QRegularExpression(QStringLiteral("^\\s*SELECT\\s"),
                                              QRegularExpression::CaseInsensitiveOption),
                           QStringLiteral("SELECT TOP 1 "));
    }
    // The limit is appended, so select must not end in a semicolon or a LIMIT of its own.
    return select + QStringLiteral(" LIMIT 1");
}

QString Connection::byteLength(const QString& column) const {
    return (isSqlServer() ? QStringLiteral("DATALENGTH(%1)") : QStringLiteral("LENGTH(%1)"))
        .arg(column);
}

QString Connection::sha256Digest(const QString& column) const {
    if (isSqlServer()) {
        return QStringLiteral("HASHBYTES('SHA2_256', %1)").arg(column);
    }
    const QSqlDriver* driver = database_.driver();
    if (driver && driver->dbmsType() == QSqlDriver::PostgreSQL) {
        return QStringLiteral("sha256(%1)").arg(column);
    }
    return {};
}

bool Connection::isAlive() const {
    return database_.isValid() && database_.isOpen() && !detail::connectionDead(database_);
}

void Connection::reopen() const {
    // An empty reopen_ would throw std::bad_function_call, so callers test canReopen first, as
    // recovering does.
    reopen_();
}

void Connection::requireOpen() const {
    if (!database_.isValid() || !database_.isOpen()) {
        throw toolkit::ToolkitError(
            adErrObjectClosed,
            QStringLiteral("Operation is not allowed when the object is closed."));
    }
}

QSqlQuery Connection::runText(const QString& text, const QVariantList& values) const {
    requireOpen();
    if (!detail::onBoundedThread()) {
        // The lambda re-enters runText on the bounded thread. It captures copies, so it holds no
        // reference into the caller's frame; the copied Connection still shares the one database
        // connection.
        return runBounded(database_, timeLimitSeconds_,
                          [self = *this, text, values] { return self.runText(text, values); });
    }
    detail::requireNotGivenUp();
    const detail::StatementLimit limit(database_, timeLimitSeconds_);
    QSqlQuery query(database_);
    // Qt needs this set before prepare; the driver then need not keep rows already read.
    query.setForwardOnly(true);
    if (!query.prepare(text)) {
        raiseQueryFailure(database_, query);
    }
    limit.apply(query);
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    bool executed = false;
    {
        // The inner scope ends the cancel point as soon as exec returns, before the diagnostics
        // are read or the query is handed out.
        const detail::CancelPoint cancelPoint(detail::odbcStatementHandle(query.result()));
        executed = query.exec();
    }
    if (!executed) {
        raiseQueryFailure(database_, query);
    }
    return query;
}

QSqlQuery Connection::runQuery(const QString& sql, const QVariantList& values) const {
    return runText(statementText(sql), values);
}

void Connection::Execute(const QString& sql, const QVariantList& values) const {
    // finish releases the statement's cursor at once; an unfinished one could keep locks on the
    // database.
    runQuery(sql, values).finish();
}

void Connection::ExecuteAsWritten(const QString& sql) const {
    runText(sql, {}).finish();
}

bool Connection::hasOpenTransaction() const {
    requireOpen();
    return detail::transactionOpen(database_);
}

OwnTransaction::OwnTransaction(const Connection& connection) : database_(connection.database()) {
    if (connection.hasOpenTransaction()) {
        // With own_ left false, commit and the destructor do nothing, and the host's transaction
        // stays the host's to end.
        return;
    }
    savedIsolation_ = detail::beginSerializable(database_, connection.timeLimit());
    own_ = true;
}

OwnTransaction::~OwnTransaction() {
    if (own_) {
        try {
            end(false);
        } catch (...) {
            // The failure that made the work stop is the one reported.
        }
    }
}

void OwnTransaction::commit() {
    if (own_) {
        end(true);
    }
}

void OwnTransaction::end(bool commit) {
    // Cleared first, so that when a commit throws, the destructor does not try to end the same
    // transaction again.
    own_ = false;
    detail::endTransaction(database_, commit, savedIsolation_);
}

} // namespace talven::data
