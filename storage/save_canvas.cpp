#include "host/clsAnatomicalDiagram.h"
#include "host/modAD.h"
#include "host/user_object.h"
#include "storage/failure_message.h"
#include "storage/patient_image_store.h"
#include "storage/save_commands.h"

namespace talven {

bool saveCanvas(frmAnatomicalDiagram& form, const frmAnatomicalDiagram::CanvasParts& parts) {
    const QString fileName = form.fileNameOf(parts.canvas);
    QString employeeCode;
    try {
        employeeCode = readEmployeeCode();
    } catch (...) {
        // Reading the user object fails like a step of the save it is for.
        form.blnSaveOK = toolkit::False;
        form.canvasSaveFailed(parts.canvas);
        showCurrentFailure();
        return false;
    }
    // A crash at any moment of the save leaves either the new image stored or a draft of the
    // drawing: the drafts of changes made within the last second are written first.
    form.writeDraftsNow();
    SaveImage(form, parts.canvas, fileName, employeeCode);
    if (form.blnSaveOK != toolkit::True) {
        form.canvasSaveFailed(parts.canvas);
        return false;
    }
    if (form.drawnSinceRead(parts.canvas)) {
        // The row holds the image as it was read; what reached the canvas while the save let
        // events in is still only in the window.
        form.keepDrawingUnsaved(parts);
        return false;
    }
    form.canvasSaved(parts.canvas);
    // The store lowered blnDirty; the other canvas may still hold what is not stored.
    const frmAnatomicalDiagram::CanvasParts other =
        parts.canvas == form.Picture1 ? form.sideParts() : form.frontBackParts();
    if (form.hasUnsavedChanges(other)) {
        form.blnDirty = toolkit::True;
    }
    return true;
}

} // namespace talven
