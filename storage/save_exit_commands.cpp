#include "editor/frmAnatomicalDiagram.h"
#include "editor/text/text_cursor.h"
#include "host/clsAnatomicalDiagram.h"
#include "host/modAD.h"
#include "platform/data/bounded_call.h"
#include "platform/toolkit/msg_box.h"
#include "storage/failure_message.h"
#include "storage/failure_report.h"
#include "storage/patient_image_store.h"
#include "storage/save_commands.h"
#include "storage/separate_file_names.h"

#include <QScopeGuard>

namespace talven {

using namespace toolkit;

namespace {

// Whether the stored names still name two images; otherwise the host's error has been shown (tell:
// unless a failed step has shown it already) and every canvas with something to store counts as
// not stored.
bool fileNamesStillSeparate(frmAnatomicalDiagram& form, bool tell = true) {
    try {
        requireSeparateFileNames();
        return true;
    } catch (...) {
        if (tell) {
            showCurrentFailure();
        }
    }
    for (const frmAnatomicalDiagram::CanvasParts& parts :
         {form.frontBackParts(), form.sideParts()}) {
        if (*parts.changed || *parts.cleared) {
            form.canvasSaveFailed(parts.canvas);
        }
    }
    form.blnDirty = True;
    return false;
}

bool noteBeingTyped(const frmAnatomicalDiagram& form) {
    return form.lblText != nullptr && !withoutCursor(form.lblText->Caption()).isEmpty();
}

} // namespace

// The deletes and saves of one command share one time limit, and a failure they share is told
// once at the end, naming the views it concerned.
bool saveChanges(frmAnatomicalDiagram& form) {
    form.stampActiveLabel();
    const data::CommandTimeBudget oneLimit;
    CommandFailures failures;
    const auto tellFailures = qScopeGuard([&failures] { failures.show(); });
    // What the canvases hold now is what this command stores, or holds as stored already.
    form.noteDrawingRead(form.Picture1);
    form.noteDrawingRead(form.Picture2);
    // A deleted image is a stored state too: the canvas's draft and history learn of it.
    bool deleted = true;
    for (const frmAnatomicalDiagram::CanvasParts& parts :
         {form.frontBackParts(), form.sideParts()}) {
        if (*parts.cleared == False) {
            continue;
        }
        if (!fileNamesStillSeparate(form)) {
            return false;
        }
        if (DeleteStoredImage(form, form.fileNameOf(parts.canvas))) {
            form.canvasSaved(parts.canvas);
        } else {
            form.canvasSaveFailed(parts.canvas);
            deleted = false;
            if (!fileNamesStillSeparate(form, false)) {
                return false;
            }
        }
    }
    // Only a canvas whose own save succeeded counts as saved; a failed one stays changed, and
    // the window stays dirty even when the other canvas's save cleared blnDirty.
    bool saved = true;
    for (const frmAnatomicalDiagram::CanvasParts& parts :
         {form.frontBackParts(), form.sideParts()}) {
        if (*parts.changed == False) {
            continue;
        }
        if (!fileNamesStillSeparate(form)) {
            return false;
        }
        if (saveCanvas(form, parts)) {
            *parts.changed = False;
        } else {
            saved = false;
            if (!fileNamesStillSeparate(form, false)) {
                return false;
            }
        }
    }
    if (!deleted || !saved) {
        form.blnDirty = True;
    }
    return deleted && saved;
}

bool drawingArrivedMeanwhile(frmAnatomicalDiagram& form, const QString& consequence) {
    DoEvents();
    QStringList views;
    bool arrived = false;
    for (const frmAnatomicalDiagram::CanvasParts& parts :
         {form.frontBackParts(), form.sideParts()}) {
        if (!form.drawnSinceRead(parts.canvas)) {
            continue;
        }
        arrived = true;
        form.keepDrawingUnsaved(parts);
        if (form.tellDrawingSinceRead(parts.canvas)) {
            views.append(form.viewNameOf(parts.canvas));
        }
    }
    if (!views.isEmpty()) {
        MsgBox(QStringLiteral("What was drawn on the %1 while this window was storing them is "
                              "not stored yet, so %2.\n\nSave again to store it.")
                   .arg(views.join(QStringLiteral(" and the ")), consequence),
               vbOKOnly + vbExclamation, QStringLiteral("Anatomical Diagram"));
    }
    return arrived;
}

bool saveEverything(frmAnatomicalDiagram& form, const QString& consequence) {
    const bool saved = saveChanges(form);
    // A failure has been told in its own message, which says the drawing stays.
    if (!saved &&
        (form.lastSaveFailed(form.frontBackParts()) || form.lastSaveFailed(form.sideParts()))) {
        return false;
    }
    return !drawingArrivedMeanwhile(form, consequence) && saved;
}

bool mayCloseWindow(frmAnatomicalDiagram& form) {
    if (form.blnDirty == False && !noteBeingTyped(form)) {
        return true;
    }
    // The note being typed is stamped only once the answer closes the window; Cancel leaves it
    // being typed.
    switch (
        MsgBox(QStringLiteral("Do you want to save the changes before closing the application?"),
               vbYesNoCancel + vbQuestion, QString())) {
    case vbYes:
        // A failed save keeps the window open with the drawing; its message has been shown.
        return saveEverything(form, QStringLiteral("the window stays open"));
    case vbNo:
        form.stampActiveLabel();
        // A canvas whose last save failed keeps its flags, so its draft stays for the next
        // opening: discarding is meant for drawing that could be stored, not for the only copy.
        if (!form.lastSaveFailed(form.frontBackParts())) {
            form.blnClearedFB = False;
        }
        if (!form.lastSaveFailed(form.sideParts())) {
            form.blnClearedSide = False;
        }
        form.blnDirty = False;
        return true;
    default:
        return false;
    }
}

void frmAnatomicalDiagram::cmdSave_Click() {
    saveChanges(*this);
}

void frmAnatomicalDiagram::cmdExit_Click() {
    if (mayCloseWindow(*this)) {
        Unload();
    }
}

// The close box (or the window manager) asks the same question as Exit instead of discarding
// unsaved changes, and runs as a command: a click its save lets in waits for it. While a save or
// print command runs it does nothing: the command finishes first.
void frmAnatomicalDiagram::Form_QueryUnload(int& Cancel, int /*UnloadMode*/) {
    if (commandRunning_) {
        Cancel = True;
        return;
    }
    bool mayClose = false;
    runAsCommand(nullptr, [&] {
        mayClose = mayCloseWindow(*this);
        return mayClose;
    });
    if (!mayClose) {
        Cancel = True;
    }
}

} // namespace talven
