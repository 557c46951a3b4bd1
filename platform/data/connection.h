#pragma once

#include "platform/data/database_failure.h"
#include "platform/data/transaction_state.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>

namespace talven::data {

// The time limit of every statement the component sends, lock waits included, unless the
// connection string sets another ("Command Timeout=seconds").
inline constexpr int DefaultTimeLimitSeconds = 10;

// An open database connection that a host lends the component. It wraps the host's
// QSqlDatabase and never closes or reconfigures it; copies share the same connection.
// Statements name tables "database.table" and take every value as a bound parameter ('?'
// placeholders, bound in order). Each statement runs under the time limit. Failures throw
// DatabaseError (a toolkit::ToolkitError) of the failure's kind with the driver's description.
class Connection {
public:
    Connection() = default;
    explicit Connection(QSqlDatabase database);
    // The open connection of this process that is registered under connectionName (Qt's
    // connection name). Throws when there is none.
    static Connection named(const QString& connectionName);

    const QSqlDatabase& database() const { return database_; }
    // Whether the server at the other end is SQL Server (reached through ODBC).
    bool isSqlServer() const;
    // The statement as the server spells names of other databases.
    QString statementText(const QString& sql) const;
    // A query for the first row only: "SELECT TOP 1 ..." on SQL Server, "... LIMIT 1" elsewhere.
    QString firstRowOnly(const QString& select) const;
    // The expression for the length in bytes of a binary column.
    QString byteLength(const QString& column) const;
    // The expression for the SHA-256 digest of a binary column, computed by the server (NULL
    // for NULL); empty where the server has none (SQLite), so the caller hashes the value.
    // SQL Server's HASHBYTES takes values over 8,000 bytes from SQL Server 2016 on.
    QString sha256Digest(const QString& column) const;

    int timeLimit() const { return timeLimitSeconds_; }
    void setTimeLimit(int seconds) { timeLimitSeconds_ = seconds; }

    // How a connection the component owns is opened again once it was lost (the connection
    // class's own); a connection a host lent without one is never reopened.
    void setReopen(std::function<void()> reopen) { reopen_ = std::move(reopen); }
    bool canReopen() const { return bool(reopen_); }
    // Whether the connection is open and not known to be gone.
    bool isAlive() const;

    // Runs work. When the connection is one the component may reopen and it was lost (before,
    // or as work ran), it is reopened once and work runs once more; never inside a transaction
    // the host has open, whose work is gone with the connection.
    template <class Work> auto recovering(Work&& work) const -> decltype(work());

    // Runs a statement of the component's whose result, if any, is discarded.
    void Execute(const QString& sql, const QVariantList& values = {}) const;
    // Runs a statement exactly as written (a host's own statement: no names rewritten).
    void ExecuteAsWritten(const QString& sql) const;
    // Runs a query and returns it positioned before its first row (forward only).
    QSqlQuery runQuery(const QString& sql, const QVariantList& values = {}) const;

    // Whether a transaction is open on the connection (the host's own, usually). A driver
    // that cannot tell counts as having one, so the component never commits work it does not
    // own.
    bool hasOpenTransaction() const;

private:
    // Throws "Operation is not allowed when the object is closed." for a connection that is
    // not open (or was never given).
    void requireOpen() const;
    QSqlQuery runText(const QString& text, const QVariantList& values) const;
    void reopen() const;

    QSqlDatabase database_;
    int timeLimitSeconds_ = DefaultTimeLimitSeconds;
    std::function<void()> reopen_;
};

template <class Work> auto Connection::recovering(Work&& work) const -> decltype(work()) {
    if (canReopen() && !isAlive()) {
        reopen();
    }
    const bool insideHostTransaction = isAlive() && hasOpenTransaction();
    try {
        return work();
    } catch (const DatabaseError& failure) {
        if (failure.kind() != FailureKind::ConnectionLost || !canReopen() ||
            insideHostTransaction) {
            throw;
        }
    }
    reopen();
    return work();
}

// A transaction of the component's own around a find-then-write: begun only when the host
// has none open on the connection, serializable, so that two writers of the same row cannot
// both find it missing. Rolled back unless committed.
class OwnTransaction {
public:
    explicit OwnTransaction(const Connection& connection);
    ~OwnTransaction();
    OwnTransaction(const OwnTransaction&) = delete;
    OwnTransaction& operator=(const OwnTransaction&) = delete;

    // Whether the transaction is the component's (false when the host's was already open).
    bool isOwn() const { return own_; }
    void commit();

private:
    void end(bool commit);

    QSqlDatabase database_;
    bool own_ = false;
    detail::SavedIsolation savedIsolation_;
};

} // namespace talven::data
