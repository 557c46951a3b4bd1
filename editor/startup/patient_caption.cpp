#include "editor/frmAnatomicalDiagram.h"

#include "host/clsAnatomicalDiagram.h"
#include "host/modAD.h"
#include "printing/patient_details.h"

namespace talven {

namespace {

const QString Title = QStringLiteral("Anatomical Diagram");

// The name as the report's query joins it ("LAST, FIRST MIDDLE"); only its separators when
// the admission has no master record.
bool namesSomeone(const QString& name) {
    for (const QChar ch : name) {
        if (ch.isLetterOrNumber()) {
            return true;
        }
    }
    return false;
}

} // namespace

// Two editors for two patients must not look alike: the caption names the patient and the
// admission. The name comes from the report's own query (of the admission, not of an image),
// which finds it only once the admission has vital signs; until then, or when the database
// cannot be read, the admission number stands alone, and each save tries again.
void frmAnatomicalDiagram::showPatientInCaption() {
    const QString admission = oneLineText(objAD()->mvarIdNum).trimmed();
    QString name;
    try {
        const std::optional<PatientDetails> details = readAdmissionDetails();
        if (details && namesSomeone(details->patientName)) {
            name = details->patientName.simplified();
        }
    } catch (...) {
        // The caption is no reason to tell of a database failure; Save and print will.
    }
    patientNamed_ = !name.isEmpty();
    QStringList parts{Title};
    if (patientNamed_) {
        parts.append(name);
    }
    if (!admission.isEmpty()) {
        parts.append(QStringLiteral("Admission %1").arg(admission));
    }
    setCaption(parts.join(QStringLiteral(" - ")));
}

} // namespace talven
