#include "platform/data/statement_limit.h"

#include "platform/data/bounded_call.h"
#include "platform/data/driver_handles.h"

#include <QSqlDriver>

#include <QSqlQuery>
#include <QSqlResult>

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <algorithm>

namespace talven::data::detail {

namespace {

int busyTimeoutMs(sqlite3* handle) {
    sqlite3_stmt* statement = nullptr;
    int milliseconds = -1;
    if (sqlite3_prepare_v2(handle, "PRAGMA busy_timeout", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        milliseconds = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
    return milliseconds;
}

} // namespace

StatementLimit::StatementLimit(const QSqlDatabase& database, int seconds)
    : database_(database), milliseconds_(remainingMilliseconds()) {
    if (milliseconds_ < 0) {
        milliseconds_ = seconds > 0 ? (long long)seconds * 1000 : -1;
    }
    if (milliseconds_ < 0) {
        return;
    }
    if (sqlite3* handle = sqliteHandle(database_)) {
        previousBusyMs_ = busyTimeoutMs(handle);
        sqlite3_busy_timeout(handle, int(milliseconds_));
    }
}

StatementLimit::~StatementLimit() {
    if (previousBusyMs_ < 0) {
        return;
    }
    if (sqlite3* handle = sqliteHandle(database_)) {
        sqlite3_busy_timeout(handle, previousBusyMs_);
    }
}

// psqlODBC runs a query timeout as "SET statement_timeout" before the statement and resets it
// to 0 afterwards, which would take a host's own session setting away; there the cancel at the
// limit does the work alone.
void StatementLimit::apply(const QSqlQuery& query) const {
    if (milliseconds_ < 0 || !isOdbc(database_) ||
        database_.driver()->dbmsType() == QSqlDriver::PostgreSQL) {
        return;
    }
    if (void* statement = odbcStatementHandle(query.result())) {
        const SQLULEN seconds = std::max<SQLULEN>(1, SQLULEN((milliseconds_ + 999) / 1000));
        SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(seconds), 0);
    }
}

} // namespace talven::data::detail
