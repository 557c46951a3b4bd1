#include "editor/frmAnatomicalDiagram.h"

#include "host/clsAnatomicalDiagram.h"
#include "host/modAD.h"
#include "platform/data/bounded_call.h"
#include "platform/printer/printer.h"
#include "platform/toolkit/msg_box.h"
#include "platform/toolkit/toolkit_error.h"
#include "printing/patient_details.h"
#include "printing/print_parts.h"
#include "storage/database_failure_words.h"
#include "storage/patient_image_store.h"
#include "storage/save_commands.h"
#include "storage/separate_file_names.h"

namespace talven {

using namespace toolkit;

namespace {

// The print run closes the window, but not over drawing that reached a canvas after its image
// was read.
void closeUnlessDrawnMeanwhile(frmAnatomicalDiagram& form) {
    if (!drawingArrivedMeanwhile(form, QStringLiteral("the window stays open"))) {
        form.Unload();
    }
}

void reportFailure(frmAnatomicalDiagram& form, const QString& description) {
    Printer().KillDoc();
    form.setMousePointer(vbDefault);
    MsgBox(description, vbOKOnly + vbCritical, QString());
}

// The print button of one view.
void printButton(frmAnatomicalDiagram& form, const PrintParts& page) {
    *page.requested = True;
    form.stampActiveLabel();
    if (*page.view.cleared) {
        MsgBox(page.missingMessage, vbOKOnly + vbInformation, QStringLiteral("Message"));
        return;
    }
    // What the canvases hold now is what the page saves, or holds as stored already.
    form.noteDrawingRead(form.Picture1);
    form.noteDrawingRead(form.Picture2);
    runPrintCommand(form, [&] {
        // Without a printer nothing is saved or reloaded for a page that cannot be printed.
        Printer().checkReady();
        printPage(form, page);
    });
}

} // namespace

PrintParts frontBackPrintParts(frmAnatomicalDiagram& form) {
    return {form.frontBackParts(), &form.blnPrintFB,
            QStringLiteral("Front or Back View doesn't exist.")};
}

PrintParts sidePrintParts(frmAnatomicalDiagram& form) {
    return {form.sideParts(), &form.blnPrintSide, QStringLiteral("Side View doesn't exist.")};
}

// The statements of one print command share one time limit.
void runPrintCommand(frmAnatomicalDiagram& form, const std::function<void()>& command) {
    const data::CommandTimeBudget oneLimit;
    try {
        command();
    } catch (const ToolkitError& failure) {
        reportFailure(form, failureDescription(failure));
    } catch (const std::exception& failure) {
        reportFailure(form, QString::fromUtf8(failure.what()));
    } catch (...) {
        reportFailure(form, QStringLiteral("Unexpected failure while printing"));
    }
}

void frmAnatomicalDiagram::cmdPrintFrontBack_Click() {
    printButton(*this, frontBackPrintParts(*this));
}

void frmAnatomicalDiagram::cmdPrintSide_Click() {
    printButton(*this, sidePrintParts(*this));
}

void frmAnatomicalDiagram::PrintDiagrams() {
    // A view whose stored image could not be put on its canvas has no page: the canvas still
    // shows something else.
    const bool frontBackShown = frontBackState_.storedPictureShown;
    const bool sideShown = sideState_.storedPictureShown;
    if (frontBackShown && LoadPatientDetails(objAD()->FrontBack())) {
        PrintFrontBackPage();
        if (sideShown && LoadPatientDetails(objAD()->Side())) {
            if (MsgBox(QStringLiteral("Click OK to print next page. Click CANCEL to cancel "
                                      "printing."),
                       vbOKCancel, QStringLiteral("Anatomical Diagram Printing")) != vbOK) {
                return;
            }
            PrintSidePage();
        }
    } else if (sideShown && LoadPatientDetails(objAD()->Side())) {
        PrintSidePage();
    } else if ((frontBackShown || sideShown) && !admissionHasVitalSigns()) {
        // The drawing is saved, but no page could be printed: the physician must not leave
        // believing it was.
        setMousePointer(vbDefault);
        MsgBox(NoVitalSignsMessage, vbOKOnly + vbInformation, QStringLiteral("Message"));
    }
    setMousePointer(vbDefault);
    closeUnlessDrawnMeanwhile(*this);
}

// Deletes what was cleared, saves what was changed, reloads both stored images, prints them
// and closes the window. A delete or save that fails stops it before anything is printed: its
// message has been shown and the window stays open with the drawing.
void frmAnatomicalDiagram::cmdSavePrintClose_Click() {
    runPrintCommand(*this, [this] {
        Printer().checkReady();
        setMousePointer(vbHourglass);
        DoEvents();
        // The stored images go onto the canvases only when they hold nothing more.
        if (!saveEverything(*this, QStringLiteral("nothing was printed and the window stays "
                                                  "open"))) {
            setMousePointer(vbDefault);
            return;
        }
        requireSeparateFileNames();
        frontBackState_.storedPictureShown = LoadStoredImage(*this, Picture1, objAD()->FrontBack());
        sideState_.storedPictureShown = LoadStoredImage(*this, Picture2, objAD()->Side());
        PrintDiagrams();
        setMousePointer(vbDefault);
        // The print run has closed the window already, unless it was cancelled at its question
        // or kept open for drawing not stored.
        if (isLoaded() && isVisible()) {
            closeUnlessDrawnMeanwhile(*this);
        }
    });
}

} // namespace talven
