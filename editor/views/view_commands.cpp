#include "editor/frmAnatomicalDiagram.h"

#include "host/clsAnatomicalDiagram.h"
#include "host/modAD.h"

namespace talven {

using namespace toolkit;

QString frmAnatomicalDiagram::viewNameOf(const PictureBox* canvas) const {
    return canvas == Picture1 ? QStringLiteral("Front and Back Views")
                              : QStringLiteral("Side Views");
}

QString frmAnatomicalDiagram::fileNameOf(const PictureBox* canvas) const {
    return canvas == Picture1 ? objAD()->FrontBack() : objAD()->Side();
}

// The current view is simply the visible canvas: switching shows one and hides the other.
void frmAnatomicalDiagram::cmdFrontBack_Click() {
    Picture1->setVisible(true);
    Picture2->setVisible(false);
}

void frmAnatomicalDiagram::cmdSide_Click() {
    Picture2->setVisible(true);
    Picture1->setVisible(false);
}

// Clears the visible canvas and marks it so that the next save deletes its stored image rather
// than writing it. In the "ER" department the canvas gets its blank template stretched over it;
// elsewhere it is left in its background colour.
void frmAnatomicalDiagram::cmdClear_Click() {
    commitOpenActions();
    const CanvasParts parts = shownParts();
    beginAction(parts);
    blnDirty = True;
    const bool frontBack = Picture1->Visible();
    PictureBox* canvas = frontBack ? Picture1 : Picture2;
    const StdPicture tmpl = frontBack ? Image1.Picture() : Image2.Picture();
    if (frontBack) {
        blnChangedFB = False;
        blnClearedFB = True;
    } else {
        blnChangedSide = False;
        blnClearedSide = True;
    }

    if (objAD()->mvarDepartment == QLatin1String("ER")) {
        canvas->PaintPicture(tmpl, 0, 0, canvas->ScaleWidth(), canvas->ScaleHeight());
    } else {
        canvas->setPicture(StdPicture());
    }
    parts.history->commitClear(canvas->raster());
    draftChanged(parts);
}

} // namespace talven
