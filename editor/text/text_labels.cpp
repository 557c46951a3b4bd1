#include "editor/frmAnatomicalDiagram.h"

namespace talven {

void frmAnatomicalDiagram::Picture1_KeyPress(int KeyAscii) {
    canvasKeyPress(frontBackParts(), KeyAscii);
}
void frmAnatomicalDiagram::Picture2_KeyPress(int KeyAscii) { canvasKeyPress(sideParts(), KeyAscii); }

void frmAnatomicalDiagram::textClick(const CanvasParts&, int, float, float) {}
void frmAnatomicalDiagram::canvasKeyPress(const CanvasParts&, int) {}
void frmAnatomicalDiagram::Timer1_Timer() {}

} // namespace talven
