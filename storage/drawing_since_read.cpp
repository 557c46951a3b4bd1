#include "editor/frmAnatomicalDiagram.h"

namespace talven {

using namespace toolkit;

void frmAnatomicalDiagram::noteDrawingChanged(const CanvasParts& parts) {
    ++(parts.canvas == Picture1 ? drawingChangesFB_ : drawingChangesSide_);
}

void frmAnatomicalDiagram::noteDrawingRead(const PictureBox* canvas) {
    if (canvas == Picture1) {
        drawingReadFB_ = drawingChangesFB_;
    } else {
        drawingReadSide_ = drawingChangesSide_;
    }
}

bool frmAnatomicalDiagram::drawnSinceRead(const PictureBox* canvas) const {
    return canvas == Picture1 ? drawingChangesFB_ != drawingReadFB_
                              : drawingChangesSide_ != drawingReadSide_;
}

bool frmAnatomicalDiagram::tellDrawingSinceRead(const PictureBox* canvas) {
    quint64& told = canvas == Picture1 ? drawingToldFB_ : drawingToldSide_;
    const quint64 now = canvas == Picture1 ? drawingChangesFB_ : drawingChangesSide_;
    if (told == now) {
        return false;
    }
    told = now;
    return true;
}

// A stroke still being drawn has not raised the flags its release will raise; the flags are
// raised here, so Exit asks and the draft keeps it whatever happens to the release.
void frmAnatomicalDiagram::keepDrawingUnsaved(const CanvasParts& parts) {
    *parts.changed = True;
    *parts.cleared = False;
    blnDirty = True;
    draftDue(parts);
}

} // namespace talven
