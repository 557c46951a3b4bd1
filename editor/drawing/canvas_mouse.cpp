#include "editor/frmAnatomicalDiagram.h"

namespace talven {

using namespace toolkit;

namespace {

// The name is compared as UTF-16 text of a length known here, as the tool's name is held: the
// comparisons run at every move of a stroke.
template <qsizetype Size> bool isTool(const QString& strTool, const char16_t (&name)[Size]) {
    return QStringView(strTool) == QStringView(name, Size - 1);
}

} // namespace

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

// Any button starts the line preview afresh at the press point. A freehand stroke starts where
// it is pressed: the last position may be from before a tool change (a note typed, then the
// pencil chosen by key), and a first segment from there would cross the diagram. A freehand
// press opens the stroke's undo action, which copies each tile of the raster as a move first
// draws on it.
void frmAnatomicalDiagram::canvasMouseDown(const CanvasParts& parts, int, int, float X, float Y) {
    if (isTool(strTool, u"Pencil") || isTool(strTool, u"Eraser")) {
        commitOpenActions();
        beginAction(parts);
        dblLastX = X;
        dblLastY = Y;
    }
    if (isTool(strTool, u"Line")) {
        parts.preview->setX1(X);
        parts.preview->setY1(Y);
        parts.preview->setX2(X);
        parts.preview->setY2(Y);
        parts.preview->setVisible(true);
    }
}

// Freehand drawing is a chain of segments, each drawn from the new position back to the last
// one as its move arrives. The last position follows the pointer whatever the buttons.
void frmAnatomicalDiagram::canvasMouseMove(const CanvasParts& parts, int Button, int, float X,
                                           float Y) {
    if (isTool(strTool, u"Text")) {
        return;
    }
    if (isTool(strTool, u"Line")) {
        if (Button == vbLeftButton) {
            parts.preview->setBorderColor(OLE_COLOR(CLng(strColor)));
            parts.preview->setX2(X);
            parts.preview->setY2(Y);
        }
        return;
    }
    if (isTool(strTool, u"Pencil") || isTool(strTool, u"Eraser")) {
        if (Button == vbLeftButton) {
            beginAction(parts);
            parts.canvas->setDrawWidth(intDrawWidth);
            parts.canvas->Line(X, Y, float(dblLastX), float(dblLastY));
            // A stroke counts as drawn from its first segment, before its release.
            noteDrawingChanged(parts);
        }
        dblLastX = X;
        dblLastY = Y;
    }
}

// Every release marks the canvas changed, whatever was drawn. A straight line is committed from
// the preview's own end points, where the last left-button move put them. What the release
// drew, and the stroke it ends, become one undo action.
void frmAnatomicalDiagram::canvasMouseUp(const CanvasParts& parts, int Button, int, float X,
                                         float Y) {
    beginReleaseAction(parts, Button);
    blnDirty = True;
    *parts.changed = True;
    *parts.cleared = False;

    if (isTool(strTool, u"Text")) {
        textClick(parts, Button, X, Y);
    } else if (isTool(strTool, u"Line") && Button == vbLeftButton) {
        parts.canvas->setDrawWidth(intDrawWidth);
        const float x1 = parts.preview->X1();
        const float y1 = parts.preview->Y1();
        const float x2 = parts.preview->X2();
        const float y2 = parts.preview->Y2();
        parts.canvas->Line(x1, y1, x2, y2);
        parts.preview->setVisible(false);
    }
    commitOpenActions();
    draftChanged(parts);
}

} // namespace talven
