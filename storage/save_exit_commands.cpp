#include "editor/frmAnatomicalDiagram.h"

#include "platform/toolkit/msg_box.h"
#include "platform/toolkit/toolkit_error.h"

namespace talven {

using namespace toolkit;

// This build cannot write to the patient image table yet. A Save that has something to write
// fails with a message instead of pretending to succeed, so Exit's Yes keeps the window open
// with the drawing rather than closing over it.
void frmAnatomicalDiagram::cmdSave_Click() {
    if (blnClearedFB || blnClearedSide || blnChangedFB || blnChangedSide) {
        throw ToolkitError(
            5, QStringLiteral("Saving to the patient image table is not available in this build; "
                              "nothing was saved."));
    }
}

void frmAnatomicalDiagram::cmdExit_Click() {
    if (blnDirty == False) {
        Unload();
        return;
    }
    switch (
        MsgBox(QStringLiteral("Do you want to save the changes before closing the application?"),
               vbYesNoCancel + vbQuestion, QString())) {
    case vbYes:
        cmdSave_Click();
        Unload();
        break;
    case vbNo:
        blnClearedFB = False;
        blnClearedSide = False;
        blnDirty = False;
        Unload();
        break;
    default:
        break;
    }
}

} // namespace talven
