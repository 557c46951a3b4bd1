#include "editor/frmAnatomicalDiagram.h"

namespace talven {

using namespace toolkit;

// Every control event goes to the handler named after the control and the event.
void frmAnatomicalDiagram::connectHandlers() {
    connect(btnPencil1, &PictureButton::Click, this, &frmAnatomicalDiagram::btnPencil1_Click);
    connect(btnEraser1, &PictureButton::Click, this, &frmAnatomicalDiagram::btnEraser1_Click);
    connect(btnText1, &PictureButton::Click, this, &frmAnatomicalDiagram::btnText1_Click);
    connect(btnLine, &PictureButton::Click, this, &frmAnatomicalDiagram::btnLine_Click);
    connect(btnRed1, &PictureButton::Click, this, &frmAnatomicalDiagram::btnRed1_Click);
    connect(btnBlack1, &PictureButton::Click, this, &frmAnatomicalDiagram::btnBlack1_Click);

    connect(Picture1, &PictureBox::MouseDown, this, &frmAnatomicalDiagram::Picture1_MouseDown);
    connect(Picture1, &PictureBox::MouseMove, this, &frmAnatomicalDiagram::Picture1_MouseMove);
    connect(Picture1, &PictureBox::MouseUp, this, &frmAnatomicalDiagram::Picture1_MouseUp);
    connect(Picture1, &PictureBox::KeyPress, this, &frmAnatomicalDiagram::Picture1_KeyPress);
    connect(Picture2, &PictureBox::MouseDown, this, &frmAnatomicalDiagram::Picture2_MouseDown);
    connect(Picture2, &PictureBox::MouseMove, this, &frmAnatomicalDiagram::Picture2_MouseMove);
    connect(Picture2, &PictureBox::MouseUp, this, &frmAnatomicalDiagram::Picture2_MouseUp);
    connect(Picture2, &PictureBox::KeyPress, this, &frmAnatomicalDiagram::Picture2_KeyPress);
    connect(Timer1, &TimerControl::Timer, this, &frmAnatomicalDiagram::Timer1_Timer);

    connect(FraOptDot, &Frame::MouseDown, this, &frmAnatomicalDiagram::FraOptDot_MouseDown);
    for (int i = 0; i <= cmdDot.UBound(); ++i) {
        connect(cmdDot(i), &CommandButton::Click, this, [this, i] { cmdDot_Click(i); });
    }

    connect(cmdFrontBack, &CommandButton::Click, this, &frmAnatomicalDiagram::cmdFrontBack_Click);
    connect(cmdSide, &CommandButton::Click, this, &frmAnatomicalDiagram::cmdSide_Click);
    connect(cmdClear, &CommandButton::Click, this, &frmAnatomicalDiagram::cmdClear_Click);
    connect(cmdSave, &CommandButton::Click, this, &frmAnatomicalDiagram::cmdSave_Click);
    connect(cmdExit, &CommandButton::Click, this, &frmAnatomicalDiagram::cmdExit_Click);
    connect(cmdPrintFrontBack, &CommandButton::Click, this,
            &frmAnatomicalDiagram::cmdPrintFrontBack_Click);
    connect(cmdPrintSide, &CommandButton::Click, this, &frmAnatomicalDiagram::cmdPrintSide_Click);
    connect(cmdSavePrintClose, &CommandButton::Click, this,
            &frmAnatomicalDiagram::cmdSavePrintClose_Click);
}

} // namespace talven
