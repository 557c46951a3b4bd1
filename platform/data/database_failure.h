#pragma once

#include "platform/toolkit/toolkit_error.h"

#include <QSqlError>
#include <QString>

class QSqlDatabase;

namespace talven::data {

// What kind of failure the database or its driver reported, whatever the driver.
enum class FailureKind {
    Other,
    ConnectionLost,   // the server went away, or the embedded files were moved or removed
    TimedOut,         // a statement ran past its time limit
    Busy,             // a lock another connection holds was not given up in time
    ReadOnly,         // the database or the login can only read
    TableMissing,     // a table the statement names does not exist
    PermissionDenied, // the login may not do what the statement does
    Serialization, // a serialization failure or deadlock: the transaction may simply be run again
    DiskFull       // the database's disk (or its quota) has no room for what is written
};

// A failure reported by the database or its driver: its kind, and the driver's own text as its
// description. Saying what the failure means for the person at the window is for the layer that
// knows that person.
class DatabaseError : public toolkit::ToolkitError {
public:
    DatabaseError(FailureKind kind, const QString& driverText);
    FailureKind kind() const { return kind_; }
    const QString& driverText() const { return driverText_; }

private:
    FailureKind kind_;
    QString driverText_;
};

// The kind of a failure: from the SQLSTATE of an ODBC diagnostic (empty when there is none) and
// the server's native error number, or from SQLite's result code and text.
FailureKind failureKind(const QSqlDatabase& database, const QSqlError& error,
                        const QString& sqlState = {}, long nativeError = 0);
// SQL Server reports every integrity violation as 23000; its native error tells a unique key's
// refusal (2627, 2601) from the others.
FailureKind kindOfSqlState(const QString& sqlState, long nativeError = 0);

// The first diagnostic record of an ODBC handle (SQL_HANDLE_STMT or SQL_HANDLE_DBC): its
// SQLSTATE (empty when it has none) and the server's native error number.
struct OdbcDiagnostic {
    QString sqlState;
    long nativeError = 0;
};
OdbcDiagnostic odbcDiagnostic(short handleType, void* handle);
QString odbcSqlState(short handleType, void* handle);

// The driver's description of a failure (its database text, else its own).
QString driverDescription(const QSqlError& error);

} // namespace talven::data
