#include "host/clsAnatomicalDiagram.h"
#include "host/modAD.h"
#include "host/user_object.h"
#include "storage/failure_message.h"
#include "storage/patient_image_store.h"
#include "storage/save_commands.h"

namespace talven {

bool saveCanvas(frmAnatomicalDiagram& form, const frmAnatomicalDiagram::CanvasParts& parts) {
    const QString fileName = parts.canvas == form.Picture1 ? objAD()->FrontBack() : objAD()->Side();
    QString employeeCode;
    try {
        employeeCode = readEmployeeCode();
    } catch (...) {
        // Reading the user object fails like a step of the save it is for.
        form.blnSaveOK = toolkit::False;
        showCurrentFailure();
        return false;
    }
    SaveImage(form, parts.canvas, fileName, employeeCode);
    if (form.blnSaveOK != toolkit::True) {
        return false;
    }
    form.canvasSaved(parts.canvas);
    // Drawing that reached the other canvas while this one was being stored is still unsaved.
    const VBBoolean otherChanged =
        parts.canvas == form.Picture1 ? form.blnChangedSide : form.blnChangedFB;
    if (otherChanged == toolkit::True) {
        form.blnDirty = toolkit::True;
    }
    return true;
}

} // namespace talven
