#include "platform/data/statement_limit.h"

#include "platform/data/driver_handles.h"

#include <QSqlQuery>
#include <QSqlResult>

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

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
    : database_(database), seconds_(seconds) {
    if (seconds_ <= 0) {
        return;
    }
    if (sqlite3* handle = sqliteHandle(database_)) {
        previousBusyMs_ = busyTimeoutMs(handle);
        sqlite3_busy_timeout(handle, seconds_ * 1000);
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

void StatementLimit::apply(const QSqlQuery& query) const {
    if (seconds_ <= 0 || !isOdbc(database_)) {
        return;
    }
    if (void* statement = odbcStatementHandle(query.result())) {
        SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(seconds_)), 0);
    }
}

} // namespace talven::data::detail
