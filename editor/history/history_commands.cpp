#include "editor/frmAnatomicalDiagram.h"

namespace talven {

using namespace toolkit;

// The keys work wherever the keyboard focus is in the window; they take the key before the
// canvas sees it, so Ctrl+Z while a label is being typed types nothing.
void frmAnatomicalDiagram::createHistoryKeys() {
    mnuUndo = new QAction(this);
    mnuUndo->setObjectName(QStringLiteral("mnuUndo"));
    mnuUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    addAction(mnuUndo);
    mnuRedo = new QAction(this);
    mnuRedo->setObjectName(QStringLiteral("mnuRedo"));
    mnuRedo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    addAction(mnuRedo);
}

void frmAnatomicalDiagram::mnuUndo_Click() {
    commitOpenActions();
    const CanvasParts parts = shownParts();
    if (const auto flags = parts.history->undo(*parts.canvas)) {
        applyHistoryFlags(parts, *flags);
    }
}

void frmAnatomicalDiagram::mnuRedo_Click() {
    commitOpenActions();
    const CanvasParts parts = shownParts();
    if (const auto flags = parts.history->redo(*parts.canvas)) {
        applyHistoryFlags(parts, *flags);
    }
}

// Once anything has happened the window stays unsaved, so Exit still asks.
void frmAnatomicalDiagram::applyHistoryFlags(const CanvasParts& parts, history::CanvasFlags flags) {
    blnDirty = True;
    *parts.changed = flags.changed;
    *parts.cleared = flags.cleared;
    draftChanged(parts);
}

// Asks nothing of the canvas while its action is open: reading the raster would close the painter
// that its stroke's segments keep open.
void frmAnatomicalDiagram::beginAction(const CanvasParts& parts) {
    if (parts.history->isOpen()) {
        return;
    }
    parts.history->begin(*parts.canvas, {*parts.changed, *parts.cleared});
}

// A release that draws opens its action before it marks the flags: a straight line on its own
// canvas, a stamped text on the canvas of the label being typed.
void frmAnatomicalDiagram::beginReleaseAction(const CanvasParts& parts, int Button) {
    if (strTool == QLatin1String("Line") && Button == vbLeftButton) {
        beginAction(parts);
    } else if (strTool == QLatin1String("Text") && lblText != nullptr) {
        beginAction(labelParts(lblText));
    }
}

void frmAnatomicalDiagram::commitOpenActions() {
    for (const CanvasParts& parts : {frontBackParts(), sideParts()}) {
        if (parts.history->isOpen()) {
            parts.history->commit(parts.canvas->raster());
            draftChanged(parts);
        }
    }
}

void frmAnatomicalDiagram::forgetHistory() {
    historyFB.clear();
    historySide.clear();
}

} // namespace talven
