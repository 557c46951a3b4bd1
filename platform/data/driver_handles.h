#pragma once

#include <QSqlDatabase>

struct sqlite3;
class QSqlResult;

namespace talven::data::detail {

bool isSqlite(const QSqlDatabase& database);
bool isOdbc(const QSqlDatabase& database);
// The drivers' own connection handles; null when the connection has none (closed, or another
// driver).
sqlite3* sqliteHandle(const QSqlDatabase& database);
void* odbcHandle(const QSqlDatabase& database);
// The ODBC statement handle of a prepared query; null for other drivers.
void* odbcStatementHandle(const QSqlResult* result);

// Whether the driver already knows the connection is gone (an ODBC connection whose driver
// saw it drop). A connection that looks alive may still be found dead by its next statement.
bool connectionDead(const QSqlDatabase& database);

// After a failure the driver could not name: whether the connection is gone, by the driver's
// word or, on ODBC, by a trivial statement that fails for a lost connection (psqlODBC reports
// the first failure of a dropped connection as a general error).
bool connectionLost(const QSqlDatabase& database);

} // namespace talven::data::detail
