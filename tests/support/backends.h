#pragma once

// Runs a test on every database kind: add the column with addBackends() in the _data
// function, open the database with OPEN_BACKEND(db) in the test. The server cases are skipped,
// with a message saying so, when no PostgreSQL server was started for the run.

#include "support/test_database.h"

#include <QTest>

inline void addBackendColumn() {
    QTest::addColumn<TestDatabase::Kind>("backend");
}

inline void addBackendRows(const char* name = "") {
    const QByteArray prefix = QByteArray(name).isEmpty() ? QByteArray() : QByteArray(name) + " ";
    QTest::newRow(prefix + "sqlite") << TestDatabase::Kind::Sqlite;
    QTest::newRow(prefix + "postgres") << TestDatabase::Kind::Postgres;
}

inline void addBackends() {
    addBackendColumn();
    addBackendRows();
}

// Whether the run must have the server (CI sets TALVEN_REQUIRE_POSTGRES=1).
inline bool postgresRequired() {
    return qgetenv("TALVEN_REQUIRE_POSTGRES") == "1";
}

// Whether the suites' PostgreSQL server was started for this run.
inline bool serverAvailable() {
    return !TestDatabase::postgresConnectionString().isEmpty();
}

// Skips a case that needs the server when none was started, or fails it where the run must
// have one.
#define REQUIRE_SERVER()                                                                           \
    if (!serverAvailable()) {                                                                      \
        QVERIFY2(!postgresRequired(), "no PostgreSQL server was started for this run");            \
        QSKIP("PostgreSQL case SKIPPED: no server was started for this run");                      \
    }

#define OPEN_BACKEND(db)                                                                           \
    QFETCH(TestDatabase::Kind, backend);                                                           \
    if (backend == TestDatabase::Kind::Postgres &&                                                 \
        TestDatabase::postgresConnectionString().isEmpty()) {                                      \
        QVERIFY2(!postgresRequired(), "no PostgreSQL server was started for this run");            \
        QSKIP("PostgreSQL case SKIPPED: no server was started for this run (install postgresql "   \
              "and odbc-postgresql and run through ctest)");                                       \
    }                                                                                              \
    TestDatabase db(backend);                                                                      \
    QVERIFY2(db.ok(), qPrintable(db.error))

Q_DECLARE_METATYPE(TestDatabase::Kind)
