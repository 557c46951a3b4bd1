/*
 * Gives the editor's controls the names and descriptions that assistive technology reads. One
 * method sets the fixed wording for the controls, and the other puts the current tool, colour, pen
 * width and text size into words on both canvases and the pen selector. The fixed pass gives those
 * three an empty description, so the state has to be described after it, and again whenever the
 * tool, colour, width or size changes.
 */
#include "editor/frmAnatomicalDiagram.h"

namespace talven {

using namespace toolkit;

namespace {

// Sets both texts each time, so an empty description erases one set earlier.
void name(QWidget* control, const QString& name, const QString& description) {
    control->setAccessibleName(name);
    control->setAccessibleDescription(description);
}

// Only "Line" is reworded, to match its button's name; other tools are lowercased, so "Text" reads
// as "text".
QString toolName(const QString& strTool) {
    if (strTool == QLatin1String("Line")) {
        return QStringLiteral("straight line");
    }
    return strTool.toLower();
}

// The colour is held as a number in decimal text, so vbRed is converted before comparing; any
// other value reads as black.
QString colourName(const QString& strColor) {
    return strColor == QString::number(vbRed) ? QStringLiteral("red") : QStringLiteral("black");
}

} // namespace

// A screen reader reads the one-letter captions of the tool buttons and nothing of the
// pictures, the dots or the canvases: every control says what it is and does.
void frmAnatomicalDiagram::nameControlsForAssistiveTechnology() {
    name(Picture1, QStringLiteral("Front and back views"), QString());
    name(Picture2, QStringLiteral("Left and right side views"), QString());
    name(Picture3, QStringLiteral("Tool strip"), QString());
    name(btnEraser1, QStringLiteral("Eraser"),
         QStringLiteral("Rubs out drawing with the chosen pen width. Alt+E."));
    name(btnText1, QStringLiteral("Text"),
         QStringLiteral("Types a note: click the diagram, type, click again to place it. Alt+T."));
    name(btnPencil1, QStringLiteral("Pencil"),
         QStringLiteral("Draws freehand in the chosen colour and pen width. Alt+D."));
    name(btnLine, QStringLiteral("Straight line"),
         QStringLiteral("Draws a straight line from where the button is pressed to where it is "
                        "released. Alt+W."));
    name(btnRed1, QStringLiteral("Red"), QStringLiteral("Draws and types in red. Alt+R."));
    name(btnBlack1, QStringLiteral("Black"), QStringLiteral("Draws and types in black. Alt+B."));
    name(FraOptDot, QStringLiteral("Pen width and text size"), QString());
    // UBound is the last valid index, hence the inclusive test. Indexes start at 0 and the spoken
    // widths at 1: shpDot(0) is "Pen width 1" with "Alt+1.".
    for (int i = 0; i <= shpDot.UBound(); ++i) {
        name(shpDot(i), QStringLiteral("Pen width %1").arg(i + 1),
             QStringLiteral("Alt+%1.").arg(i + 1));
    }
    name(lblDot, QStringLiteral("Chosen pen width"), QString());
    name(cmdClear, QStringLiteral("Clear"),
         QStringLiteral("Wipes the views shown back to the blank diagram. Alt+C."));
    name(cmdFrontBack, QStringLiteral("Front and Back"),
         QStringLiteral("Shows the front and back views. Alt+F."));
    name(cmdSide, QStringLiteral("Left and Right"),
         QStringLiteral("Shows the left and right side views. Alt+L."));
    name(cmdSave, QStringLiteral("Save"), QStringLiteral("Stores both diagrams. Alt+S."));
    name(cmdPrintFrontBack, QStringLiteral("Print Front and Back Views Only"),
         QStringLiteral("Saves and prints the front and back views. Alt+P."));
    name(cmdSavePrintClose, QStringLiteral("Save Print & Close"),
         QStringLiteral("Stores both diagrams, prints both pages and closes. Alt+A."));
    name(cmdPrintSide, QStringLiteral("Print Side Views Only"),
         QStringLiteral("Saves and prints the left and right side views. Alt+V."));
    name(cmdExit, QStringLiteral("Exit"),
         QStringLiteral("Closes the editor, asking first about unsaved drawing. Alt+X."));
}

// The only signs of the current tool, colour and width are the pointer and the white dot,
// which a screen reader cannot see: the canvases and the selector say them in words.
void frmAnatomicalDiagram::describeDrawingState() {
    const QString pen = QStringLiteral("pen width %1, text size %2 points")
                            .arg(intDrawWidth)
                            .arg(QString::number(dblFontSize));
    // With "Line", red, width 3 and size 12 this gives "Tool: straight line, colour: red, pen
    // width 3, text size 12 points."
    const QString state = QStringLiteral("Tool: %1, colour: %2, %3.")
                              .arg(toolName(strTool), colourName(strColor), pen);
    for (PictureBox* canvas : {Picture1, Picture2}) {
        // Setting a description can notify a screen reader, so unchanged text is not set again.
        if (canvas->accessibleDescription() != state) {
            canvas->setAccessibleDescription(state);
        }
    }
    // The key range is fixed text, while the dots are named up to shpDot.UBound(); a change in
    // their number must be made here too.
    const QString selector = QStringLiteral("Chosen: %1. Alt+1 to Alt+8.").arg(pen);
    if (FraOptDot->accessibleDescription() != selector) {
        FraOptDot->setAccessibleDescription(selector);
    }
}

} // namespace talven
