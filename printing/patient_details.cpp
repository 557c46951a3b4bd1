/*
 * Reads the patient details for the report and puts them on the form. Both public readers go
 * through readDetails and differ only in the statement builder and the bound values. It takes one
 * row, turns the text columns into single lines and converts the date text. LoadPatientDetails
 * copies the result to the form only when a row was found, and admissionHasVitalSigns lets a
 * caller tell whether a missing record is why there was none.
 */
#include "printing/patient_details.h"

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
    // A null column, such as one from an outer join without a match, becomes empty text.
    return value.isNull() ? QString() : oneLineText(value.toString());
}

bool breaksLine(char32_t ch) {
    return ch == u'\n' || ch == u'\r' || ch == u'\t' || ch == u'\v' || ch == u'\f' || ch == 0x85 ||
           ch == 0x2028 || ch == 0x2029;
}

} // namespace

QString oneLineText(const QString& text) {
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        // Only a CR directly before an LF is skipped: "A", CR, LF, "B" gives "A B", while CR, CR,
        // LF gives two spaces.
        if (ch == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            continue; // the LF that follows makes the one space
        }
        // Breaks are tested before the category, because LF, CR, tab and 0x85 are control
        // characters themselves and would otherwise vanish, joining the words around them.
        if (breaksLine(ch.unicode())) {
            line.append(u' ');
        } else if (ch.category() != QChar::Other_Control) {
            line.append(ch);
        }
    }
    return line;
}

namespace {

std::optional<PatientDetails> readDetails(QString (*statement)(bool), const QVariantList& values) {
    const Connection connection = hostConnection();
    // The builder is passed as a function because the SQL dialect is known only once the
    // connection is at hand.
    const QString select = statement(connection.isSqlServer());
    // The callable holds its own copies of the connection, statement and values, so it does not
    // depend on this function's locals.
    Recordset details = waitForDatabase(connection, [connection, select, values] {
        Recordset read;
        read.Open(select, connection, adOpenForwardOnly, adLockReadOnly, values);
        return read;
    });
    // The guard closes the recordset on the early return as well, and when reading a field throws.
    const auto close = qScopeGuard([&details] { details.Close(); });
    // Being at the end straight after opening means that the query gave no row.
    if (details.IsEOF()) {
        return std::nullopt;
    }
    PatientDetails read;
    read.patientName = text(details, QStringLiteral("patientname"));
    read.address = text(details, QStringLiteral("Address"));
    read.allegedCase = text(details, QStringLiteral("AdmDiagnosis"));
    // A date that does not convert prints as an empty date.
    read.examDate = toolkit::toDateTime(details.Fields(QStringLiteral("TransDate")).Value());
    read.bp = text(details, QStringLiteral("BP"));
    read.hr = text(details, QStringLiteral("PulseRate"));
    read.rr = text(details, QStringLiteral("RespRate"));
    return read;
}

} // namespace

std::optional<PatientDetails> readPatientDetails(const QString& fileName) {
    // The values follow the order of the question marks in the statement: admission number, then
    // file name.
    return readDetails(&patientDetailsStatement, {objAD()->mvarIdNum, fileName});
}

std::optional<PatientDetails> readAdmissionDetails() {
    return readDetails(&admissionDetailsStatement, {objAD()->mvarIdNum});
}

bool admissionHasVitalSigns() {
    const Connection connection = hostConnection();
    const QVariantList values{objAD()->mvarIdNum};
    Recordset vitalSigns = waitForDatabase(connection, [connection, values] {
        Recordset read;
        read.Open(QStringLiteral("SELECT idnum FROM station.tbNurseVitalSigns WHERE idnum = ?"),
                  connection, adOpenForwardOnly, adLockReadOnly, values);
        return read;
    });
    const auto close = qScopeGuard([&vitalSigns] { vitalSigns.Close(); });
    // Only the presence of a row counts; its content is not read.
    return !vitalSigns.IsEOF();
}

// The first row the server returns is the one used. The fields change only once the whole row
// has been read, so a failure leaves them as they were.
bool frmAnatomicalDiagram::LoadPatientDetails(const QString& fileName) {
    const std::optional<PatientDetails> read = readPatientDetails(fileName);
    if (!read) {
        return false;
    }
    takePatientDetails(*this, *read);
    return true;
}

// Overwrites all seven fields, so an empty detail also clears what an earlier page left there.
void takePatientDetails(frmAnatomicalDiagram& form, const PatientDetails& details) {
    form.strPatientName = details.patientName;
    form.strAddress = details.address;
    form.strAllegedCase = details.allegedCase;
    form.dtExamDate = details.examDate;
    form.strBP = details.bp;
    form.strHR = details.hr;
    form.strRR = details.rr;
}

} // namespace talven
