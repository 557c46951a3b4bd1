#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace talven::data {

// An open database connection that a host lends the component. It wraps the host's
// QSqlDatabase and never opens, closes or reconfigures it; copies share the same connection.
// Statements name tables "database.table" and take every value as a bound parameter ('?'
// placeholders, bound in order). Failures throw toolkit::ToolkitError with the driver's
// description.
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

    // Runs a statement whose result, if any, is discarded.
    void Execute(const QString& sql, const QVariantList& values = {}) const;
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

    QSqlDatabase database_;
};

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
    long savedIsolation_ = -1;
};

} // namespace talven::data
