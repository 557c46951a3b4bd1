#pragma once

#include "editor/frmAnatomicalDiagram.h"

#include <functional>

namespace talven {

// What the twin page routines and print buttons work on for one view.
struct PrintParts {
    frmAnatomicalDiagram::CanvasParts view;
    VBBoolean* requested; // the view's print button was used in this window
    QString missingMessage;
};

PrintParts frontBackPrintParts(frmAnatomicalDiagram& form);
PrintParts sidePrintParts(frmAnatomicalDiagram& form);

inline const QString NoVitalSignsMessage = QStringLiteral(
    "No vital signs have been recorded for this admission yet, so the report cannot be printed.");

// Tells why the view has no page: no vital signs for the admission, or no stored image.
void tellNoPage(const PrintParts& page);

// One report page of the view (the page routine).
void printPage(frmAnatomicalDiagram& form, const PrintParts& page);

// The report page of a picture, as one print job: the header from the window's patient-detail
// fields, the picture in the diagram's box, the "PREPARED BY:" line and the version line under
// it. The job's document information names the version too, and has the title given (the
// report's own when empty).
void printReportPage(frmAnatomicalDiagram& form, const toolkit::StdPicture& picture,
                     const QString& versionText, const QString& title = {});

// Runs a print command. A failure of the database or the printer drops the page being printed,
// puts the pointer back and is reported with its description; the window stays open with its
// drawings, and nothing reaches the host.
void runPrintCommand(frmAnatomicalDiagram& form, const std::function<void()>& command);

} // namespace talven
