#include "editor/frmAnatomicalDiagram.h"
#include "editor/text/text_cursor.h"

namespace talven {

using namespace toolkit;

// The stamp is drawn on the canvas, copied and taken off again, so the draft holds exactly the
// pixels the stamp will make and the canvas shows the label as before.
QImage frmAnatomicalDiagram::draftRaster(const CanvasParts& parts) {
    PictureBox* canvas = parts.canvas;
    if (lblText == nullptr || labelParts(lblText).canvas != canvas ||
        withoutCursor(lblText->Caption()).isEmpty()) {
        return canvas->raster().copy();
    }
    const QImage before = canvas->raster().copy();
    const OLE_COLOR pen = canvas->ForeColor();
    const int width = canvas->DrawWidth();
    const float x = canvas->CurrentX();
    const float y = canvas->CurrentY();
    const float left = float(lblText->Left() + 1);
    const float top = float(lblText->Top() + 1);
    canvas->setForeColor(OLE_COLOR(CLng(strColor)));
    canvas->setDrawWidth(1);
    canvas->setCurrentX(left);
    canvas->setCurrentY(top);
    canvas->Print(withoutCursor(lblText->Caption()));
    QImage stamped = canvas->raster().copy();
    canvas->restorePixels(before, QPoint(0, 0));
    canvas->setForeColor(pen);
    canvas->setDrawWidth(width);
    canvas->setCurrentX(x);
    canvas->setCurrentY(y);
    return stamped;
}

} // namespace talven
