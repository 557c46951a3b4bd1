#include "editor/frmAnatomicalDiagram.h"

#include "platform/toolkit/msg_box.h"

namespace talven {

using namespace toolkit;

// Writing to the image table arrives with the storage work; until then Save keeps the flags.
void frmAnatomicalDiagram::cmdSave_Click() {}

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
