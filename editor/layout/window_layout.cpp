#include "editor/frmAnatomicalDiagram.h"

#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/picture_files.h"

#include <QHash>

namespace talven {

using namespace toolkit;

namespace {

const QString Arial = QStringLiteral("Arial");
constexpr double ArialSize = 9.75;

} // namespace

// The controls are made at the first load of the window object and kept; every load then puts
// each property that a tool, a handler or the start-up may change back to its layout value
// (applyLayout), and every unload removes the controls loaded at run time (unloadRunTimeControls),
// so each showing starts from the layout as if the window were made anew. Positions and sizes
// are twips in the control's container.
void frmAnatomicalDiagram::createControls() {
    setCaption(QStringLiteral("Anatomical Diagram"));
    setClientSize(ClientWidth, ClientHeight);
    // The canvases are made first, so that Picture1 heads the tab order and Picture2 follows.
    createCanvases();
    createToolStrip();
    Picture3->lower();
    loadPictures();

    Timer1 = new TimerControl(clientArea());
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setEnabled(false);

    // Shortcut buttons of the selector, below the client area where they are not seen.
    for (int i = 0; i < 8; ++i) {
        auto* button = new CommandButton(clientArea());
        // Pressed by their access keys only; the selector's dots stand for them.
        hideFromAssistiveTechnology(button);
        button->setCaption(QStringLiteral("&%1").arg(i + 1));
        button->Move((i % 4) * 405 + (i / 4) * 4 * 405, i < 4 ? 14730 : 14760, 405, 375);
        button->setObjectName(QStringLiteral("cmdDot(%1)").arg(i));
        button->setFocusPolicy(Qt::NoFocus);
        button->setVisible(true);
        cmdDot.setElement(i, button);
    }
    createHistoryKeys();
    connectHandlers();
    nameControlsForAssistiveTechnology();
}

void frmAnatomicalDiagram::createToolStrip() {
    Picture3 = new PictureBox(clientArea());
    Picture3->setObjectName(QStringLiteral("Picture3"));
    Picture3->Move(0, 0, 15000, 1035);
    Picture3->setFocusPolicy(Qt::NoFocus);
    Picture3->setMouseTracking(false);
    Picture3->setVisible(true);

    Label3 = new Label(Picture3);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->Move(0, 0, 3525, 255);
    Label3->setFontName(Arial);
    Label3->setFontSize(ArialSize);
    Label3->setFontBold(true);
    Label3->setAlignment(2);
    Label3->setCaption(QStringLiteral("Tools"));
    Label3->setVisible(true);

    struct PictureButtonLayout {
        const char* name;
        PictureButton** button;
        double left;
        double width;
        const char* caption;
        bool arial;
    };
    const PictureButtonLayout pictureButtons[] = {
        {"btnEraser1", &btnEraser1, 0, 375, "&E", true},
        {"btnText1", &btnText1, 360, 405, "&T", true},
        {"btnPencil1", &btnPencil1, 750, 375, "&D", true},
        {"btnLine", &btnLine, 1110, 375, "&W", false},
        {"btnRed1", &btnRed1, 1470, 375, "&R", true},
        {"btnBlack1", &btnBlack1, 1830, 375, "&B", true},
    };
    for (const auto& layout : pictureButtons) {
        auto* button = new PictureButton(Picture3);
        button->setObjectName(QLatin1String(layout.name));
        button->Move(layout.left, 240, layout.width, 705);
        button->setCaption(QString::fromLatin1(layout.caption));
        if (layout.arial) {
            button->setFont(Arial, ArialSize);
        }
        button->setFocusPolicy(Qt::NoFocus);
        button->setVisible(true);
        *layout.button = button;
    }

    createSelector();

    struct ButtonLayout {
        const char* name;
        CommandButton** button;
        double left, top, width, height;
        const char* caption;
        bool arial;
    };
    const ButtonLayout buttons[] = {
        {"cmdClear", &cmdClear, 3630, 300, 1515, 615, "&Clear", true},
        {"cmdFrontBack", &cmdFrontBack, 5130, 300, 1515, 615, "&Front and Back", true},
        {"cmdSide", &cmdSide, 6630, 300, 1515, 615, "&Left and Right", true},
        {"cmdSave", &cmdSave, 8280, 60, 2505, 525, "&Save", true},
        {"cmdPrintFrontBack", &cmdPrintFrontBack, 8280, 570, 2505, 345,
         "&Print Front and Back Views Only", false},
        {"cmdSavePrintClose", &cmdSavePrintClose, 10770, 60, 2265, 525, "S&ave Print && Close",
         true},
        {"cmdPrintSide", &cmdPrintSide, 10770, 570, 2265, 345, "Print Side &Views Only", false},
        {"cmdExit", &cmdExit, 13170, 60, 1515, 855, "E&xit", true},
    };
    for (const auto& layout : buttons) {
        auto* button = new CommandButton(Picture3);
        button->setObjectName(QLatin1String(layout.name));
        button->Move(layout.left, layout.top, layout.width, layout.height);
        button->setCaption(QString::fromLatin1(layout.caption));
        if (layout.arial) {
            button->setFont(Arial, ArialSize);
        }
        // No tool strip control takes the keyboard: a focused button would be pressed by a
        // Space or Enter meant for a note, and Clear asks nothing before it wipes the drawing.
        button->setFocusPolicy(Qt::NoFocus);
        button->setVisible(true);
        *layout.button = button;
    }
}

// The pen width selector: eight dots in two rows, the selection square around option 1.
void frmAnatomicalDiagram::createSelector() {
    FraOptDot = new Frame(Picture3);
    FraOptDot->setObjectName(QStringLiteral("FraOptDot"));
    FraOptDot->Move(2190, 180, 1335, 765);
    FraOptDot->setVisible(true);

    struct Dot {
        double left, top, diameter;
    };
    const Dot dots[8] = {{240, 300, 30}, {510, 300, 45},  {750, 300, 60},  {1020, 300, 75},
                         {210, 540, 90}, {480, 540, 105}, {720, 540, 120}, {990, 540, 135}};
    for (int i = 0; i < 8; ++i) {
        auto* dot = new Shape(FraOptDot);
        dot->setObjectName(QStringLiteral("shpDot(%1)").arg(i));
        dot->Move(dots[i].left, dots[i].top, dots[i].diameter, dots[i].diameter);
        dot->setShapeKind(i == 3 ? vbShapeSquare : vbShapeCircle);
        dot->setFillStyle(vbFSSolid);
        dot->setVisible(true);
        shpDot.setElement(i, dot);
    }

    lblDot = new Label(FraOptDot);
    lblDot->setObjectName(QStringLiteral("lblDot"));
    lblDot->setBorderStyle(1);
    lblDot->setBackStyleOpaque(false);
    lblDot->setCaption(QString());
    lblDot->setVisible(true);
}

void frmAnatomicalDiagram::createCanvases() {
    Picture1 = new PictureBox(clientArea());
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture2 = new PictureBox(clientArea());
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Line1 = new LineControl(Picture1);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line2 = new LineControl(Picture2);
    Line2->setObjectName(QStringLiteral("Line2"));

    // Text labels take no presses: a click on a label being typed reaches the canvas and ends it.
    auto* frontLabel = new Label(Picture1);
    frontLabel->setObjectName(QStringLiteral("lblArr(0)"));
    frontLabel->setBackStyleOpaque(false);
    frontLabel->setMouseTransparent(true);
    lblArr.setElement(0, frontLabel);

    auto* sideLabel = new Label(Picture2);
    sideLabel->setObjectName(QStringLiteral("lblArr1(0)"));
    sideLabel->setBackStyleOpaque(false);
    sideLabel->setMouseTransparent(true);
    lblArr1.setElement(0, sideLabel);
}

// A canvas as laid out: black, no picture, nothing drawn, the toolkit's default pen, font and
// pointer.
static void layOutCanvas(PictureBox* canvas, double left, double top, double width, double height,
                         bool visible) {
    canvas->Move(left, top, width, height);
    // Setting the background colour repaints the raster and so wipes what was drawn; the
    // picture, if any, has to go first or it would be painted back.
    if (!canvas->Picture().isNull()) {
        canvas->setPicture(StdPicture());
    }
    canvas->setBackColor(vbBlack);
    canvas->setForeColor(vbButtonText);
    canvas->setDrawWidth(1);
    canvas->setFontSize(8.25);
    canvas->setCurrentX(0);
    canvas->setCurrentY(0);
    canvas->setMousePointer(vbDefault);
    canvas->setMouseIcon(StdPicture());
    canvas->setVisible(visible);
}

static void layOutLine(LineControl* line, float x1, float y1, float x2, float y2) {
    line->setX1(x1);
    line->setY1(y1);
    line->setX2(x2);
    line->setY2(y2);
    line->setBorderWidth(2);
    line->setBorderColor(vbWindowText);
    line->setVisible(false);
}

// A text label as laid out; an empty font takes the canvas's font again, as a new label does.
static void layOutTextLabel(Label* label, OLE_COLOR color, double left, double top, double width,
                            double height) {
    label->setFont(QFont());
    label->setForeColor(color);
    label->setAutoSize(false);
    label->setCaption(QString());
    label->Move(left, top, width, height);
    label->setVisible(true);
}

void frmAnatomicalDiagram::applyLayout() {
    layOutCanvas(Picture1, 60, 1080, 15000, 11280, true);
    layOutCanvas(Picture2, 0, 1680, 6720, 6210, false);
    layOutLine(Line1, 7650, 720, 10110, 2670);
    layOutLine(Line2, 1260, 1050, 3600, 3240);
    layOutTextLabel(lblArr(0), vbWindowText, 240, 270, 2115, 285);
    lblArr(0)->setAutoSize(true);
    layOutTextLabel(lblArr1(0), vbButtonText, 420, 1110, 1155, 435);

    for (int i = 0; i <= shpDot.UBound(); ++i) {
        const OLE_COLOR color = i == 0 ? vbWhite : vbBlack;
        shpDot(i)->setFillColor(color);
        shpDot(i)->setBorderColor(color);
    }
    lblDot->Move(390, 180, 255, 255);

    Timer1->setInterval(500);
    Timer1->setEnabled(true);

    // Picture1 comes first in the tab order and holds the keyboard focus at start.
    Picture1->setFocus();
}

// What the running window made goes with it: its loaded text labels, its timer ticks.
void frmAnatomicalDiagram::unloadRunTimeControls() {
    lblText = nullptr;
    lblArr.UnloadLoaded();
    lblArr1.UnloadLoaded();
    // A load that failed while the controls were being made has no timer yet.
    if (Timer1) {
        Timer1->setEnabled(false);
    }
}

// The pictures are decoded once per process; every showing shares the same image data.
void frmAnatomicalDiagram::loadPictures() {
    const auto asset = [](const char* name) {
        static QHash<QString, StdPicture> decoded;
        const QString path = QStringLiteral(":/assets/") + QLatin1String(name);
        auto found = decoded.find(path);
        if (found == decoded.end()) {
            found = decoded.insert(path, LoadPicture(path));
        }
        return found.value();
    };
    Image1.setPicture(asset("Image1.jpg"));
    Image2.setPicture(asset("Image2.jpg"));
    Image3.setPicture(asset("Image3.cur"));
    Image4.setPicture(asset("Image4.cur"));
    Image5.setPicture(asset("Image5.cur"));
    btnEraser1->setPicture(asset("btnEraser1.bmp"));
    btnText1->setPicture(asset("btnText1.bmp"));
    btnPencil1->setPicture(asset("btnPencil1.bmp"));
    btnLine->setPicture(asset("btnLine.bmp"));
    btnRed1->setPicture(asset("btnRed1.bmp"));
    btnBlack1->setPicture(asset("btnBlack1.bmp"));
}

} // namespace talven
