#pragma once

#include <QSqlDatabase>

class QSqlQuery;

namespace talven::data::detail {

// The time limit of one statement, lock waits included (what is left of the bounded work it runs
// in, else the seconds given), given back when it goes: on SQLite the connection's busy timeout
// (set for the statement, then restored to what it was); on ODBC servers other than PostgreSQL
// the statement's query timeout (their drivers cancel the statement), which leaves the
// connection as it was. The cancel of the bounded work backs both up.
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
    long long milliseconds_;
    int previousBusyMs_ = -1;
};

} // namespace talven::data::detail
