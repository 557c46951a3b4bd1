#include "editor/frmAnatomicalDiagram.h"

namespace talven {

using namespace toolkit;

namespace {

const QString Pencil = QStringLiteral("Pencil");
const QString Eraser = QStringLiteral("Eraser");
const QString Text = QStringLiteral("Text");
const QString LineTool = QStringLiteral("Line");

// The pen colour is kept as decimal text and turned into a number wherever it is applied.
OLE_COLOR penColor(const QString& strColor) {
    return OLE_COLOR(CLng(strColor));
}

// A colour choice sets the pen of both canvases, then lets the current tool prepare them again,
// so the eraser keeps its own colour and pointer while the chosen colour waits in strColor.
void chooseColor(frmAnatomicalDiagram& form, OLE_COLOR color) {
    form.Picture1->setMousePointer(vbDefault);
    form.Picture2->setMousePointer(vbDefault);
    form.strColor = QString::number(color);
    form.Picture1->setForeColor(penColor(form.strColor));
    form.Picture2->setForeColor(penColor(form.strColor));
    if (form.strTool == Pencil) {
        form.btnPencil1_Click();
    } else if (form.strTool == Eraser) {
        form.btnEraser1_Click();
    } else if (form.strTool == Text) {
        form.btnText1_Click();
    }
}

} // namespace

void frmAnatomicalDiagram::btnPencil1_Click() {
    Picture1->setForeColor(penColor(strColor));
    Picture2->setForeColor(penColor(strColor));
    Picture1->setMousePointer(vbCustom);
    Picture2->setMousePointer(vbCustom);
    Picture1->setMouseIcon(Image3.Picture());
    Picture2->setMouseIcon(Image3.Picture());
    strTool = Pencil;
}

// The eraser paints in the system highlighted-text colour; strColor is left for the next tool.
void frmAnatomicalDiagram::btnEraser1_Click() {
    Picture1->setMousePointer(vbCustom);
    Picture2->setMousePointer(vbCustom);
    Picture1->setMouseIcon(Image4.Picture());
    Picture2->setMouseIcon(Image4.Picture());
    Picture1->setForeColor(vbHighlightText);
    Picture2->setForeColor(vbHighlightText);
    strTool = Eraser;
}

void frmAnatomicalDiagram::btnText1_Click() {
    Picture1->setDrawWidth(1);
    Picture2->setDrawWidth(1);
    Picture1->setMousePointer(vbCustom);
    Picture2->setMousePointer(vbCustom);
    Picture1->setMouseIcon(Image5.Picture());
    Picture2->setMouseIcon(Image5.Picture());
    Picture1->setForeColor(penColor(strColor));
    Picture2->setForeColor(penColor(strColor));
    strTool = Text;
}

// The line tool shows the default arrow; the custom pointer picture is left as it was.
void frmAnatomicalDiagram::btnLine_Click() {
    Picture1->setForeColor(penColor(strColor));
    Picture2->setForeColor(penColor(strColor));
    Picture1->setMousePointer(vbDefault);
    Picture2->setMousePointer(vbDefault);
    strTool = LineTool;
}

void frmAnatomicalDiagram::btnRed1_Click() {
    chooseColor(*this, vbRed);
}
void frmAnatomicalDiagram::btnBlack1_Click() {
    chooseColor(*this, vbBlack);
}

} // namespace talven
