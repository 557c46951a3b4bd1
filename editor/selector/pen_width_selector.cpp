#include "editor/frmAnatomicalDiagram.h"

namespace talven {

void frmAnatomicalDiagram::FraOptDot_MouseDown(int, int, float, float) {}
void frmAnatomicalDiagram::cmdDot_Click(int) {}

} // namespace talven
