#pragma once

#include <QSqlDatabase>
#include <QString>

namespace talven::data {

// Opens a database connection from a connection string, registered under connectionName:
//   Provider=SQLite;Data Source=FOLDER[;Mode=ReadWriteCreate]
//       the embedded database: the files patient_data.sqlite, station.sqlite and
//       Build_File.sqlite of FOLDER, attached to one connection as patient_data, station and
//       Build_File. A folder without them is refused, unless Mode=ReadWriteCreate asks for
//       them to be made;
//   anything else
//       an ODBC connection string, handed to the driver manager as it stands (for instance
//       DRIVER={FreeTDS};SERVER=host;PORT=1433;DATABASE=patient_data;UID=...;PWD=...).
// Either may hold "Command Timeout=SECONDS", the time limit of each statement (1 to 3600; the
// default is 10), which is the component's and is not passed to the driver.
// Keys compare without regard to case; a value may be put in braces or double quotes to hold
// semicolons. Throws toolkit::ToolkitError with the driver's description when it cannot open;
// nothing stays registered then.
QSqlDatabase openConnectionString(const QString& connectionString, const QString& connectionName);

// Opens an opened connection again in place (after it was lost), from the same string; copies
// of it see it open again. Throws, leaving it closed, when it cannot.
void reopenConnection(QSqlDatabase& database, const QString& connectionString);

// The statement time limit a connection string sets, in seconds. Throws on a value that is
// not a number of seconds.
int timeLimitOf(const QString& connectionString);

// The value of key in a connection string; empty when it has none.
QString connectionStringValue(const QString& connectionString, const QString& key);

} // namespace talven::data
