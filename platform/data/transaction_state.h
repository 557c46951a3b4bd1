#pragma once

#include <QSqlDatabase>

namespace talven::data::detail {

// Asks the driver whether the connection is inside a transaction: SQLite by its autocommit
// flag, ODBC by the connection's autocommit attribute. Unknown drivers count as inside one.
bool transactionOpen(const QSqlDatabase& database);

// Begins a serializable transaction for a find-then-write, waiting at most timeLimitSeconds
// for a lock; returns the previous isolation level of an ODBC connection (to be given back to
// endTransaction), -1 otherwise. Throws on failure.
long beginSerializable(QSqlDatabase& database, int timeLimitSeconds);
// Commits or rolls back, then restores the isolation level. Throws when the commit fails; the
// transaction is rolled back then, so none stays open.
void endTransaction(QSqlDatabase& database, bool commit, long savedIsolation);

} // namespace talven::data::detail
