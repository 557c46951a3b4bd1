#include "editor/frmAnatomicalDiagram.h"
#include "editor/text/text_cursor.h"

#include <cstdint>
#include <limits>

namespace talven {

using namespace toolkit;

namespace {

// Label indexes are 16-bit signed integers, so a canvas holds at most this many text labels
// during one opening of the window.
constexpr int HighestLabelIndex = std::numeric_limits<std::int16_t>::max();

} // namespace

void frmAnatomicalDiagram::Picture1_KeyPress(int KeyAscii) {
    canvasKeyPress(frontBackParts(), KeyAscii);
}
void frmAnatomicalDiagram::Picture2_KeyPress(int KeyAscii) {
    canvasKeyPress(sideParts(), KeyAscii);
}

// A release with the text tool, whatever the button: begins a label at the release point when
// none is being typed, otherwise ends the one being typed (and begins nothing).
void frmAnatomicalDiagram::textClick(const CanvasParts& parts, int, float X, float Y) {
    if (lblText == nullptr) {
        beginTextLabel(parts, X, Y);
    } else {
        endTextLabel();
    }
}

void frmAnatomicalDiagram::beginTextLabel(const CanvasParts& parts, float X, float Y) {
    const int n = parts.labels->UBound() + 1;
    if (n > HighestLabelIndex) {
        return;
    }
    parts.labels->Load(n);
    Label* label = (*parts.labels)(parts.labels->UBound());
    label->Move(X, Y);
    label->setVisible(true);
    lblText = label;
}

// Stamps the typed text into the raster of the canvas the label was begun on, at the label's
// own place, whichever canvas was clicked to end it; then no label is active.
void frmAnatomicalDiagram::endTextLabel() {
    Label* label = lblText;
    lblText = nullptr;
    label->setCaption(withoutCursor(label->Caption()));
    // A click with nothing typed leaves no mark (the blinking cursor is not text), and the
    // empty label shows nothing.
    if (label->Caption().isEmpty()) {
        return;
    }

    const CanvasParts own = labelParts(label);
    own.canvas->setDrawWidth(1);
    // The text goes just inside the label's corner. The position is set, not drawn to: a
    // zero-length line there would leave a dot beside the note.
    own.canvas->setCurrentX(float(label->Left() + 1));
    own.canvas->setCurrentY(float(label->Top() + 1));
    own.canvas->Print(label->Caption());
    label->setVisible(false);

    // The clicked canvas is already marked; the label's own canvas may be the other one, whose
    // raster has now changed as well.
    blnDirty = True;
    *own.changed = True;
    *own.cleared = False;
}

void frmAnatomicalDiagram::stampActiveLabel() {
    if (lblText == nullptr || withoutCursor(lblText->Caption()).isEmpty()) {
        return;
    }
    const CanvasParts own = labelParts(lblText);
    commitOpenActions();
    beginAction(own);
    // A text click stamps under the text tool, whose pen is the chosen colour; the eraser's
    // pen would make the note invisible.
    const OLE_COLOR pen = own.canvas->ForeColor();
    own.canvas->setForeColor(OLE_COLOR(CLng(strColor)));
    endTextLabel();
    own.canvas->setForeColor(pen);
    commitOpenActions();
}

} // namespace talven
