#pragma once

#include <QSqlDatabase>
#include <QString>

namespace talven::data {

// Opens a database connection from a connection string, registered under connectionName:
//   Provider=SQLite;Data Source=FOLDER
//       the embedded database: the files patient_data.sqlite, station.sqlite and
//       Build_File.sqlite of FOLDER (made when missing), attached to one connection as
//       patient_data, station and Build_File;
//   anything else
//       an ODBC connection string, handed to the driver manager as it stands (for instance
//       DRIVER={FreeTDS};SERVER=host;PORT=1433;DATABASE=patient_data;UID=...;PWD=...).
// Keys compare without regard to case; a value may be put in braces or double quotes to hold
// semicolons. Throws toolkit::ToolkitError with the driver's description when it cannot open;
// nothing stays registered then.
QSqlDatabase openConnectionString(const QString& connectionString, const QString& connectionName);

// The value of key in a connection string; empty when it has none.
QString connectionStringValue(const QString& connectionString, const QString& key);

} // namespace talven::data
