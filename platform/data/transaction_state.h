#pragma once

#include <QSqlDatabase>
#include <QString>

namespace talven::data::detail {

// Asks the driver whether the connection is inside a transaction: SQLite by its autocommit
// flag, ODBC by the connection's autocommit attribute. Unknown drivers count as inside one.
bool transactionOpen(const QSqlDatabase& database);

// What a serializable transaction changed of the connection, to be given back.
struct SavedIsolation {
    long attribute = -1;      // the ODBC isolation attribute, -1 when it was not changed
    QString sessionLevel;     // PostgreSQL's session level as the server said it, or empty
    int timeLimitSeconds = 0; // the limit of the COMMIT or ROLLBACK
};

// Begins a serializable transaction for a find-then-write, waiting at most timeLimitSeconds
// for a lock: SQLite BEGIN IMMEDIATE; on PostgreSQL the session's level set by statement, as it
// was read from the server; on other ODBC servers the connection's isolation attribute. Returns
// what endTransaction gives back. Throws on failure.
SavedIsolation beginSerializable(QSqlDatabase& database, int timeLimitSeconds);
// Commits or rolls back, then restores the isolation level. Throws when the commit fails; the
// transaction is rolled back then, so none stays open.
void endTransaction(QSqlDatabase& database, bool commit, const SavedIsolation& saved);

} // namespace talven::data::detail
