#pragma once

#include <QString>
#include <QStringList>

namespace talven::data {

// The hospital's databases as statements name them ("patient_data.tbpatientimage").
QStringList hospitalDatabases();

// SQL Server names a table of another database with an empty owner between the two
// ("patient_data..tbpatientimage"). Rewrites every "database.table" of one of the databases
// (compared without regard to case) outside quoted text and bracketed names; leaves
// "database..table" and everything else as it is.
QString toSqlServerNames(const QString& sql, const QStringList& databases = hospitalDatabases());

} // namespace talven::data
