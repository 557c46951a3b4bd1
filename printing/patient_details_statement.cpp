/*
 * Builds the two patient-details queries from one shared text. Each builder first appends its own
 * ending, then withDialect fills the numbered markers for the server in use; the question marks
 * stay for the caller's bound values. The query starts from the vital-signs table, so an admission
 * without such a record gives no row.
 */
#include "printing/patient_details_statement.h"

namespace talven {

namespace {

// The query with %1 for "join texts", %2 for "empty when null" and %3 for the examination
// date as text.
constexpr const char* Template =
    "SELECT p.idnum,"
    " %2(m.lastname, '') %1 ', ' %1 %2(m.firstname, '') %1 ' ' %1 %2(m.middlename, '')"
    " AS patientname,"
    " RTRIM(%2(m.HouseStreet, '')) %1 ' ' %1 RTRIM(%2(m.Barangay, '')) %1 ', ' %1"
    " RTRIM(%2(a.Town, '')) %1 ', ' %1 RTRIM(%2(a.Province, '')) AS Address,"
    " %2(%3, '') AS TransDate,"
    " %2(h.AdmDiagnosis, '') AS AdmDiagnosis,"
    " %2(v.BP, '') AS BP,"
    " %2(v.PulseRate, '') AS PulseRate,"
    " %2(v.RespRate, '') AS RespRate"
    " FROM station.tbNurseVitalSigns v"
    " LEFT OUTER JOIN patient_data.tbpatient p ON p.idnum = v.idnum"
    " LEFT OUTER JOIN patient_data.tbmaster m ON m.hospnum = p.hospnum"
    " LEFT OUTER JOIN Build_File.tbCoAddress a ON a.ZipCode = m.ZipCode"
    " LEFT OUTER JOIN patient_data.tbpatienthistory h ON h.idnum = p.idnum";
// The condition on i.FileName is not met by the nulls of an unmatched outer join, so an admission
// without this image gives no row.
constexpr const char* OfStoredImage =
    " LEFT OUTER JOIN patient_data.tbpatientimage i ON i.IDNum = p.idnum"
    " WHERE p.IDNum = ? AND i.FileName = ?";
constexpr const char* OfAdmission = " WHERE p.IDNum = ?";

QString withDialect(const QString& statement, bool sqlServer) {
    if (sqlServer) {
        return statement.arg(QStringLiteral("+"), QStringLiteral("ISNULL"),
                             QStringLiteral("CONVERT(VARCHAR(23), v.TransDate, 121)"));
    }
    return statement.arg(QStringLiteral("||"), QStringLiteral("COALESCE"),
                         QStringLiteral("CAST(v.TransDate AS VARCHAR(30))"));
}

} // namespace

QString patientDetailsStatement(bool sqlServer) {
    return withDialect(QString::fromLatin1(Template) + QLatin1String(OfStoredImage), sqlServer);
}

QString admissionDetailsStatement(bool sqlServer) {
    return withDialect(QString::fromLatin1(Template) + QLatin1String(OfAdmission), sqlServer);
}

} // namespace talven
