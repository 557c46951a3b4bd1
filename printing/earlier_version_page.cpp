/*
 * Prints an earlier version's picture as a report page. Everything runs inside runPrintCommand,
 * which turns a thrown failure into a message. The printer check and the reading of the details
 * come before the form's fields are changed, so a failure in either leaves those fields alone.
 */
#include "printing/earlier_version_page.h"

#include "editor/frmAnatomicalDiagram.h"
#include "platform/printer/printer.h"
#include "platform/toolkit/msg_box.h"
#include "printing/patient_details.h"
#include "printing/print_parts.h"
#include "printing/report_layout.h"

#include <QScopeGuard>

namespace talven {

using namespace toolkit;

void printEarlierVersion(frmAnatomicalDiagram& form, const versions::EarlierVersion& version,
                         const StdPicture& picture) {
    runPrintCommand(form, [&] {
        Printer().checkReady();
        form.setMousePointer(vbHourglass);
        const auto pointerBack = qScopeGuard([&form] { form.setMousePointer(vbDefault); });
        // The admission's details, whatever is stored now: the version may have been deleted.
        const std::optional<PatientDetails> details = readAdmissionDetails();
        if (!details) {
            // The guard would reset the pointer only after the message box had closed, so it is
            // done here first.
            form.setMousePointer(vbDefault);
            MsgBox(NoVitalSignsMessage, vbOKOnly + vbInformation, QStringLiteral("Message"));
            return;
        }
        takePatientDetails(form, *details);
        printReportPage(form, picture, earlierVersionText(version),
                        QStringLiteral("Medical Examination Report (earlier version)"));
    });
}

} // namespace talven
