#include "editor/frmAnatomicalDiagram.h"

#include <QCoreApplication>

namespace talven {

// A freehand stroke is the chain of the move positions that reach the canvas. Qt merges the
// moves that queue up while the window is busy (a repaint, a message box closing), which would
// turn a curve drawn in that moment into one straight chord; a segment costs a few
// microseconds, so the editor takes every move while it is open and gives the host back its
// own setting when it closes.
void frmAnatomicalDiagram::takeEveryPointerMove() {
    if (!pointerMovesTaken_) {
        hostCompressedPointerMoves_ =
            QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents);
        QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
        pointerMovesTaken_ = true;
    }
}

void frmAnatomicalDiagram::restorePointerMoveCompression() {
    if (pointerMovesTaken_) {
        QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents,
                                       hostCompressedPointerMoves_);
        pointerMovesTaken_ = false;
    }
}

} // namespace talven
