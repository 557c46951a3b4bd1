#include "editor/frmAnatomicalDiagram.h"
#include "editor/text/text_cursor.h"

namespace talven {

using namespace toolkit;

namespace {

constexpr int KeyBackspace = 8;
constexpr int KeyEnter = 13;

} // namespace

// Keys of either canvas edit the label being typed, whichever canvas it was begun on. The label
// holds a single line; every other printable character is appended in the current colour.
// Control characters other than Backspace and Enter (Escape, Tab, ...) type nothing: a note in a
// medical record holds only what can be read.
void frmAnatomicalDiagram::canvasKeyPress(const CanvasParts&, int KeyAscii) {
    if (strTool != QLatin1String("Text") || lblText == nullptr) {
        return;
    }
    if (KeyAscii != KeyBackspace && KeyAscii != KeyEnter &&
        QChar(char16_t(KeyAscii)).category() == QChar::Other_Control) {
        return;
    }
    lblText->setFontSize(dblFontSize);
    QString caption = withoutCursor(lblText->Caption());
    switch (KeyAscii) {
    case KeyBackspace:
        if (!caption.isEmpty()) {
            caption = withoutLastCharacter(caption);
        }
        break;
    case KeyEnter:
        break;
    default:
        lblText->setForeColor(OLE_COLOR(CLng(strColor)));
        caption += QChar(char16_t(KeyAscii));
        break;
    }
    lblText->setCaption(caption);
    // The draft of the label's canvas keeps the note as typed so far.
    draftChanged(labelParts(lblText));
}

} // namespace talven
