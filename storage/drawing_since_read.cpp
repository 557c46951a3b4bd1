#include "editor/frmAnatomicalDiagram.h"

namespace talven {

using namespace toolkit;

void frmAnatomicalDiagram::noteDrawingChanged(const CanvasParts& parts) {
    ++parts.state->drawingChanges;
}

void frmAnatomicalDiagram::noteDrawingRead(const PictureBox* canvas) {
    CanvasState& state = stateOf(canvas);
    state.drawingRead = state.drawingChanges;
}

bool frmAnatomicalDiagram::drawnSinceRead(const PictureBox* canvas) const {
    const CanvasState& state = stateOf(canvas);
    return state.drawingChanges != state.drawingRead;
}

bool frmAnatomicalDiagram::tellDrawingSinceRead(const PictureBox* canvas) {
    CanvasState& state = stateOf(canvas);
    if (state.drawingTold == state.drawingChanges) {
        return false;
    }
    state.drawingTold = state.drawingChanges;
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
