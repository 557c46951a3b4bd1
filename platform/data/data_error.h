#pragma once

#include "platform/data/database_failure.h"
#include "platform/toolkit/toolkit_error.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

namespace talven::data {

// The number the data access library gives a failure reported by the database or its driver.
inline constexpr int adErrProvider = -2147467259;
// Its own failures.
inline constexpr int adErrObjectClosed = 3704;
inline constexpr int adErrFeatureNotAvailable = 3251;
inline constexpr int adErrNoCurrentRecord = 3021;
inline constexpr int adErrItemNotFound = 3265;
inline constexpr int adErrWriteFile = 3004;
inline constexpr int adErrOpeningFile = 3002;

// Raises the database's failure (a DatabaseError of that kind) with the driver's description,
// after the context when one is given.
[[noreturn]] void raiseDatabaseError(const QSqlError& error, const QString& context = {},
                                     FailureKind kind = FailureKind::Other);

// Raises the failure of a query that did not prepare or run, of the kind its diagnostics say.
[[noreturn]] void raiseQueryFailure(const QSqlDatabase& database, const QSqlQuery& query);

} // namespace talven::data
