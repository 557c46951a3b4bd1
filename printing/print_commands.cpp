#include "editor/frmAnatomicalDiagram.h"

namespace talven {

// The report pages arrive with the printing work.
void frmAnatomicalDiagram::cmdPrintFrontBack_Click() {}
void frmAnatomicalDiagram::cmdPrintSide_Click() {}
void frmAnatomicalDiagram::cmdSavePrintClose_Click() {}

} // namespace talven
