#include "platform/data/connection.h"

#include "platform/data/data_error.h"
#include "platform/data/sql_dialect.h"
#include "platform/data/transaction_state.h"

#include <QSqlDriver>

namespace talven::data {

void raiseDatabaseError(const QSqlError& error, const QString& context) {
    QString description = error.databaseText().trimmed();
    if (description.isEmpty()) {
        description = error.text().trimmed();
    }
    if (description.isEmpty()) {
        description = QStringLiteral("The database reported a failure without a description");
    }
    if (!context.isEmpty()) {
        description = context + QStringLiteral(": ") + description;
    }
    throw toolkit::ToolkitError(adErrProvider, description);
}

Connection::Connection(QSqlDatabase database) : database_(std::move(database)) {}

Connection Connection::named(const QString& connectionName) {
    if (!QSqlDatabase::contains(connectionName)) {
        throw toolkit::ToolkitError(
            adErrObjectClosed,
            QStringLiteral("Operation is not allowed when the object is closed. (no database "
                           "connection named \"%1\" is open in this process)")
                .arg(connectionName));
    }
    return Connection(QSqlDatabase::database(connectionName, false));
}

bool Connection::isSqlServer() const {
    const QSqlDriver* driver = database_.driver();
    return driver && driver->dbmsType() == QSqlDriver::MSSqlServer;
}

QString Connection::statementText(const QString& sql) const {
    return isSqlServer() ? toSqlServerNames(sql) : sql;
}

void Connection::requireOpen() const {
    if (!database_.isValid() || !database_.isOpen()) {
        throw toolkit::ToolkitError(
            adErrObjectClosed,
            QStringLiteral("Operation is not allowed when the object is closed."));
    }
}

QSqlQuery Connection::runQuery(const QString& sql, const QVariantList& values) const {
    requireOpen();
    QSqlQuery query(database_);
    query.setForwardOnly(true);
    if (!query.prepare(statementText(sql))) {
        raiseDatabaseError(query.lastError());
    }
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        raiseDatabaseError(query.lastError());
    }
    return query;
}

void Connection::Execute(const QString& sql, const QVariantList& values) const {
    runQuery(sql, values).finish();
}

bool Connection::hasOpenTransaction() const {
    requireOpen();
    return detail::transactionOpen(database_);
}

OwnTransaction::OwnTransaction(const Connection& connection) : database_(connection.database()) {
    if (connection.hasOpenTransaction()) {
        return;
    }
    savedIsolation_ = detail::beginSerializable(database_);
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
    own_ = false;
    detail::endTransaction(database_, commit, savedIsolation_);
}

} // namespace talven::data
