#include "editor/frmAnatomicalDiagram.h"

#include "host/clsAnatomicalDiagram.h"
#include "host/host_connection.h"
#include "host/modAD.h"
#include "platform/data/recordset.h"
#include "platform/toolkit/vb_types.h"
#include "printing/patient_details_statement.h"
#include "storage/database_wait.h"

#include <QScopeGuard>

namespace talven {

using namespace data;

namespace {

QString text(Recordset& details, const QString& column) {
    const QVariant value = details.Fields(column).Value();
    return value.isNull() ? QString() : value.toString();
}

} // namespace

// The first row the server returns is the one used. The fields change only once the whole row
// has been read, so a failure leaves them as they were.
bool frmAnatomicalDiagram::LoadPatientDetails(const QString& fileName) {
    const Connection connection = hostConnection();
    const QString select = patientDetailsStatement(connection.isSqlServer());
    const QVariantList values{objAD()->mvarIdNum, fileName};
    Recordset details = waitForDatabase(connection, [connection, select, values] {
        Recordset read;
        read.Open(select, connection, adOpenForwardOnly, adLockReadOnly, values);
        return read;
    });
    const auto close = qScopeGuard([&details] { details.Close(); });
    if (details.IsEOF()) {
        return false;
    }
    const QString patientName = text(details, QStringLiteral("patientname"));
    const QString address = text(details, QStringLiteral("Address"));
    const QString allegedCase = text(details, QStringLiteral("AdmDiagnosis"));
    // A date that does not convert prints as an empty date.
    const QDateTime examDate =
        toolkit::toDateTime(details.Fields(QStringLiteral("TransDate")).Value());
    const QString bp = text(details, QStringLiteral("BP"));
    const QString hr = text(details, QStringLiteral("PulseRate"));
    const QString rr = text(details, QStringLiteral("RespRate"));

    strPatientName = patientName;
    strAddress = address;
    strAllegedCase = allegedCase;
    dtExamDate = examDate;
    strBP = bp;
    strHR = hr;
    strRR = rr;
    return true;
}

} // namespace talven
