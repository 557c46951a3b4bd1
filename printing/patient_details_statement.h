#pragma once

#include <QString>

namespace talven {

// The patient-details query of one stored diagram image: two bound parameters, the admission
// number and the file name. SQL Server joins texts with + and has ISNULL; SQLite and
// PostgreSQL join them with || and have COALESCE. TransDate comes back as text in both, so
// that a missing date is an empty text rather than the server's date zero.
QString patientDetailsStatement(bool sqlServer);

// The same query for the admission alone, whatever images it has: one bound parameter, the
// admission number.
QString admissionDetailsStatement(bool sqlServer);

} // namespace talven
