#include "editor/frmAnatomicalDiagram.h"

#include "host/clsAnatomicalDiagram.h"
#include "host/modAD.h"
#include "host/user_object.h"
#include "platform/printer/printer.h"
#include "platform/toolkit/msg_box.h"
#include "printing/patient_details.h"
#include "printing/print_parts.h"
#include "printing/report_layout.h"
#include "storage/patient_image_store.h"
#include "storage/save_commands.h"
#include "storage/separate_file_names.h"

namespace talven {

using namespace toolkit;

// One report page: the header, the view's stored picture and the "PREPARED BY:" line, as one
// print job. A view asked for by its print button is first saved when changed and reloaded
// from the database, so the page shows what is stored.
void printPage(frmAnatomicalDiagram& form, const PrintParts& page) {
    const QString fileName = form.fileNameOf(page.view.canvas);
    if (*page.requested) {
        form.setMousePointer(vbHourglass);
        DoEvents();
        // A stroke the pump let in is saved with the page's view, also one still being drawn:
        // the reload below would otherwise paint over it.
        if (form.drawnSinceRead(page.view.canvas)) {
            form.keepDrawingUnsaved(page.view);
        }
        requireSeparateFileNames();
        // A failed save has shown its message. The page stops there: the drawing stays in the
        // window instead of being replaced by the old stored image and printed. So does drawing
        // that reached the canvas while it was being saved.
        if (*page.view.changed && !saveCanvas(form, page.view)) {
            if (!form.lastSaveFailed(page.view)) {
                drawingArrivedMeanwhile(form, QStringLiteral("the page was not printed"));
            }
            form.setMousePointer(vbDefault);
            return;
        }
        if (form.blnSaveOK) {
            *page.view.changed = False;
        }
        // A stored image that cannot be read (its message has been shown) prints no page: the
        // canvas still shows what it showed before, not the stored image.
        if (!LoadStoredImage(form, page.view.canvas, fileName)) {
            MsgBox(page.missingMessage, vbOKOnly + vbInformation, QStringLiteral("Message"));
            form.setMousePointer(vbDefault);
            return;
        }
    }
    if (form.LoadPatientDetails(fileName)) {
        printReportPage(form, page.view.canvas->Picture(),
                        storedVersionText(form.storedRowSeen(fileName)));
    } else {
        tellNoPage(page);
    }
    form.setMousePointer(vbDefault);
}

void printReportPage(frmAnatomicalDiagram& form, const StdPicture& picture,
                     const QString& versionText, const QString& title) {
    PrinterObject& printer = Printer();
    const QString employeeName = oneLineText(readEmployeeName());
    const QString version = printableText(oneLineText(versionText));
    DocumentInfo info = reportDocumentInfo(form, employeeName, version);
    if (!title.isEmpty()) {
        info.title = title;
    }
    printer.setDocumentInfo(info);
    QStringList missing;
    for (const QString& text : {form.strPatientName, form.strAddress, form.strAllegedCase,
                                form.strBP, form.strHR, form.strRR, employeeName}) {
        printableText(text, &missing);
    }
    form.PrintReportHeader();
    const QSizeF box = diagramBox(printer, printer.CurrentX(), printer.CurrentY());
    printer.PaintPicture(picture, printer.CurrentX(), printer.CurrentY(), float(box.width()),
                         float(box.height()));
    printVersionLine(printer, version, printPreparedBy(printer, printableText(employeeName)));
    printer.EndDoc();
    form.tellUnprintableCharacters(missing);
}

// Once a showing: the physician checks the page before signing it, and a mark standing for a
// letter must not pass for a smudge.
void frmAnatomicalDiagram::tellUnprintableCharacters(const QStringList& missing) {
    if (missing.isEmpty() || unprintableCharactersTold_) {
        return;
    }
    unprintableCharactersTold_ = true;
    setMousePointer(vbDefault);
    MsgBox(QStringLiteral("Some characters of the patient details cannot be printed with the "
                          "fonts installed on this computer. Each is printed as \uFFFD; check "
                          "the report before signing it.\n\nCharacters not printed: %1")
               .arg(missing.join(QStringLiteral(", "))),
           vbOKOnly + vbExclamation, QStringLiteral("Anatomical Diagram Printing"));
}

// The report's query finds no row either for want of the image or for want of vital signs;
// the second is the usual one after a save, and saying the view is missing would be wrong.
void tellNoPage(const PrintParts& page) {
    if (admissionHasVitalSigns()) {
        MsgBox(page.missingMessage, vbOKOnly + vbInformation, QStringLiteral("Message"));
    } else {
        MsgBox(NoVitalSignsMessage, vbOKOnly + vbInformation, QStringLiteral("Message"));
    }
}

void frmAnatomicalDiagram::PrintFrontBackPage() {
    printPage(*this, frontBackPrintParts(*this));
}

void frmAnatomicalDiagram::PrintSidePage() {
    printPage(*this, sidePrintParts(*this));
}

} // namespace talven
