#pragma once

// The image history installed on an SQLite test database as a DBA installs it on the embedded
// database: the component's SQL functions registered, then the shipped script run. False, with
// the database's error set, when it cannot be.

#include "platform/data/sqlite_functions.h"
#include "support/test_database.h"

#include <QFile>
#include <QSqlDriver>

#include <sqlite3.h>

inline bool installSqliteHistory(TestDatabase& db) {
    talven::data::registerSqliteFunctions(db.db());
    QFile file(QStringLiteral(TALVEN_SOURCE_DIR "/storage/sql/image_history.sqlite.sql"));
    if (!file.open(QIODevice::ReadOnly)) {
        db.error = file.errorString();
        return false;
    }
    auto* handle = *static_cast<sqlite3* const*>(db.db().driver()->handle().constData());
    char* message = nullptr;
    if (sqlite3_exec(handle, file.readAll().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        db.error = QString::fromUtf8(message ? message : "failed");
        sqlite3_free(message);
        return false;
    }
    return true;
}
