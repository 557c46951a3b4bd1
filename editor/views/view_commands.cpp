#include "editor/frmAnatomicalDiagram.h"

namespace talven {

void frmAnatomicalDiagram::cmdFrontBack_Click() {}
void frmAnatomicalDiagram::cmdSide_Click() {}
void frmAnatomicalDiagram::cmdClear_Click() {}

} // namespace talven
