#pragma once

#include <QSqlDatabase>

class QSqlQuery;

namespace talven::data::detail {

// The time limit of one statement, lock waits included, given back when it goes: on SQLite the
// connection's busy timeout (set for the statement, then restored to what it was); on ODBC the
// statement's query timeout (psqlODBC runs it as PostgreSQL's statement_timeout, SQL Server
// drivers cancel the statement), which leaves the connection as it was.
class StatementLimit {
public:
    StatementLimit(const QSqlDatabase& database, int seconds);
    ~StatementLimit();
    StatementLimit(const StatementLimit&) = delete;
    StatementLimit& operator=(const StatementLimit&) = delete;

    // Puts the limit on a prepared query (ODBC); SQLite's is on from construction.
    void apply(const QSqlQuery& query) const;

private:
    QSqlDatabase database_;
    int seconds_;
    int previousBusyMs_ = -1;
};

} // namespace talven::data::detail
