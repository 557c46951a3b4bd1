#include "editor/frmAnatomicalDiagram.h"

namespace talven {

void frmAnatomicalDiagram::btnPencil1_Click() {}
void frmAnatomicalDiagram::btnEraser1_Click() {}
void frmAnatomicalDiagram::btnText1_Click() {}
void frmAnatomicalDiagram::btnLine_Click() {}
void frmAnatomicalDiagram::btnRed1_Click() {}
void frmAnatomicalDiagram::btnBlack1_Click() {}

} // namespace talven
