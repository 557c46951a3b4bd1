#include "editor/frmAnatomicalDiagram.h"
#include "host/clsAnatomicalDiagram.h"
#include "host/modAD.h"
#include "platform/data/bounded_call.h"
#include "platform/toolkit/msg_box.h"
#include "storage/failure_report.h"
#include "storage/patient_image_store.h"
#include "storage/save_commands.h"

namespace talven {

using namespace toolkit;

// The deletes and saves of one command share one time limit, and a failure they share is told
// once at the end, naming the views it concerned.
bool saveChanges(frmAnatomicalDiagram& form) {
    form.stampActiveLabel();
    const data::CommandTimeBudget oneLimit;
    CommandFailures failures;
    // A deleted image is a stored state too: the canvas's draft and history learn of it.
    bool deleted = true;
    for (const frmAnatomicalDiagram::CanvasParts& parts :
         {form.frontBackParts(), form.sideParts()}) {
        if (*parts.cleared == False) {
            continue;
        }
        const QString fileName =
            parts.canvas == form.Picture1 ? objAD()->FrontBack() : objAD()->Side();
        if (DeleteStoredImage(form, fileName)) {
            form.canvasSaved(parts.canvas);
        } else {
            form.canvasSaveFailed(parts.canvas);
            deleted = false;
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
        if (saveCanvas(form, parts)) {
            *parts.changed = False;
        } else {
            saved = false;
        }
    }
    if (!deleted || !saved) {
        form.blnDirty = True;
    }
    failures.show();
    return deleted && saved;
}

bool mayCloseWindow(frmAnatomicalDiagram& form) {
    form.stampActiveLabel();
    if (form.blnDirty == False) {
        return true;
    }
    switch (
        MsgBox(QStringLiteral("Do you want to save the changes before closing the application?"),
               vbYesNoCancel + vbQuestion, QString())) {
    case vbYes:
        // A failed save keeps the window open with the drawing; its message has been shown.
        return saveChanges(form);
    case vbNo:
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
// unsaved changes. While a save or print command runs it does nothing: the command finishes
// first.
void frmAnatomicalDiagram::Form_QueryUnload(int& Cancel, int /*UnloadMode*/) {
    if (commandRunning_ || !mayCloseWindow(*this)) {
        Cancel = True;
    }
}

} // namespace talven
