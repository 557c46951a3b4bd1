#include "editor/frmAnatomicalDiagram.h"
#include "editor/text/text_cursor.h"

namespace talven {

// Each tick shows or hides the cursor of the label being typed: 500 ms on, 500 ms off. Under
// another tool it stays in whichever phase it was.
void frmAnatomicalDiagram::Timer1_Timer() {
    if (strTool != QLatin1String("Text") || lblText == nullptr) {
        return;
    }
    const QString caption = lblText->Caption();
    if (caption.isEmpty()) {
        lblText->setCaption(QString(TextCursor));
    } else if (cursorShown(caption)) {
        lblText->setCaption(withoutCursor(caption));
    } else {
        lblText->setCaption(caption + TextCursor);
    }
}

} // namespace talven
