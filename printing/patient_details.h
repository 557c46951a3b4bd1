#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace talven {

class frmAnatomicalDiagram;

// The patient details of one stored image of the admission, as the report prints them.
struct PatientDetails {
    QString patientName;
    QString address;
    QString allegedCase;
    QDateTime examDate;
    QString bp;
    QString hr;
    QString rr;
};

// Reads the details of the stored image fileName of the open admission with the report's
// query; nothing when the admission has no vital-signs record or no such image. Line breaks
// and tabs in the hospital's texts become spaces and other control characters are dropped.
// Throws the database's failure.
std::optional<PatientDetails> readPatientDetails(const QString& fileName);

// The same details of the open admission, whatever images it has; nothing when it has no
// vital-signs record.
std::optional<PatientDetails> readAdmissionDetails();

// Puts the details into the window's patient-detail fields, which the report header prints.
void takePatientDetails(frmAnatomicalDiagram& form, const PatientDetails& details);

// Whether the open admission has a vital-signs record (the report's query needs one).
bool admissionHasVitalSigns();

// A text from the hospital's data as one printable line: each line break (CR LF counting as
// one) and each tab becomes a space, and other control characters are dropped.
QString oneLineText(const QString& text);

} // namespace talven
