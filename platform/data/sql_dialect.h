#pragma once

#include <QString>
#include <QStringList>

namespace talven::data {

// The databases whose tables statements name as "database.table" ("patient_data.tbpatientimage").
QStringList namedDatabases();

// SQL Server names a table of another database with an empty owner between the two
// ("patient_data..tbpatientimage"). Rewrites every "database.table" of one of the databases
// (compared without regard to case) outside quoted text and bracketed names; leaves
// "database..table" and everything else as it is.
QString toSqlServerNames(const QString& sql, const QStringList& databases = namedDatabases());

} // namespace talven::data
