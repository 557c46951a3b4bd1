#include "editor/frmAnatomicalDiagram.h"

namespace talven {

void frmAnatomicalDiagram::Picture1_MouseDown(int Button, int Shift, float X, float Y) {
    canvasMouseDown(frontBackParts(), Button, Shift, X, Y);
}
void frmAnatomicalDiagram::Picture1_MouseMove(int Button, int Shift, float X, float Y) {
    canvasMouseMove(frontBackParts(), Button, Shift, X, Y);
}
void frmAnatomicalDiagram::Picture1_MouseUp(int Button, int Shift, float X, float Y) {
    canvasMouseUp(frontBackParts(), Button, Shift, X, Y);
}
void frmAnatomicalDiagram::Picture2_MouseDown(int Button, int Shift, float X, float Y) {
    canvasMouseDown(sideParts(), Button, Shift, X, Y);
}
void frmAnatomicalDiagram::Picture2_MouseMove(int Button, int Shift, float X, float Y) {
    canvasMouseMove(sideParts(), Button, Shift, X, Y);
}
void frmAnatomicalDiagram::Picture2_MouseUp(int Button, int Shift, float X, float Y) {
    canvasMouseUp(sideParts(), Button, Shift, X, Y);
}

void frmAnatomicalDiagram::canvasMouseDown(const CanvasParts&, int, int, float, float) {}
void frmAnatomicalDiagram::canvasMouseMove(const CanvasParts&, int, int, float, float) {}
void frmAnatomicalDiagram::canvasMouseUp(const CanvasParts&, int, int, float, float) {}

} // namespace talven
