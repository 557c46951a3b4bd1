// Tools and colours, freehand, eraser and line drawing, the pen width selector, view switching
// and clearing, driven with real pointer and key events on the editor window.
#include "support/canvas_input.h"
#include "support/editor_fixture.h"
#include "support/message_recorder.h"
#include "support/printer_recording.h"

#include "platform/toolkit/msg_box.h"

#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

using namespace talven;
using namespace talven::toolkit;

namespace {

const QColor White(Qt::white);
const QColor Black(Qt::black);
const QColor Red(Qt::red);

void press(QWidget* canvas, QPointF twips, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(canvas, button, {}, EditorFixture::at(twips.x(), twips.y()));
}
void release(QWidget* canvas, QPointF twips, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseRelease(canvas, button, {}, EditorFixture::at(twips.x(), twips.y()));
}
// A freehand stroke: the pointer arrives at the first point, then drags through the others.
void stroke(QWidget* canvas, const QList<QPointF>& points) {
    moveTo(canvas, points.first(), Qt::NoButton);
    press(canvas, points.first());
    for (const QPointF& point : points.mid(1)) {
        moveTo(canvas, point);
    }
    release(canvas, points.last());
}

// Alt and the key, typed where the keyboard focus is (the front canvas at start); the button is
// clicked before the key press returns, so a stroke right after it already uses its tool.
void accessKey(EditorFixture& fx, Qt::Key key, QAbstractButton* button) {
    fx.form.activateWindow();
    QWidget* focus = QApplication::focusWidget();
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QTest::keyClick(focus ? focus : &fx.form, key, Qt::AltModifier);
    QVERIFY2(clicked.size() == 1, "the access key did not click its button at once");
}

// Number of pixels of the colour in the raster column x, between rows y0 and y1 (pixels).
int columnRun(const PictureBox* canvas, int x, int y0, int y1, const QColor& color) {
    int count = 0;
    for (int y = y0; y <= y1; ++y) {
        count += canvas->raster().pixelColor(x, y) == color;
    }
    return count;
}
int countColor(const QImage& image, const QColor& color) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += image.pixelColor(x, y) == color;
        }
    }
    return count;
}

// A template whose stretching shows: blue left half, green right half, a yellow band at the
// bottom (800 x 600 pixels, like the real ones).
StdPicture markedTemplate() {
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter painter(&image);
    painter.fillRect(400, 0, 400, 600, Qt::green);
    painter.fillRect(0, 500, 800, 100, Qt::yellow);
    return StdPicture(image);
}

// Collects what a widget is asked to repaint.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

// The canvas as it shows on the screen: the raster with the controls floating above it.
QImage shownPixels(QWidget* canvas) {
    return canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QColor highlightedText(const PictureBox* canvas) {
    return canvas->palette().color(QPalette::Active, QPalette::HighlightedText);
}

} // namespace

class TstDrawing : public QObject {
    Q_OBJECT
private slots:
    // ---- Tools and colours ----

    void toolPreparesBothCanvases_data() {
        QTest::addColumn<char>("key");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("tool");
        QTest::addColumn<OLE_COLOR>("foreColor");
        QTest::addColumn<int>("pointer");
        QTest::addColumn<QPoint>("hotSpot");
        QTest::addColumn<int>("drawWidth");
        // Red and pen width 5 are chosen first; the text tool alone changes the pen width.
        QTest::newRow("pencil") << 'D' << "btnPencil1"
                                << "Pencil" << vbRed << vbCustom << QPoint(12, 24) << 5;
        QTest::newRow("eraser") << 'E' << "btnEraser1"
                                << "Eraser" << vbHighlightText << vbCustom << QPoint(8, 21) << 5;
        QTest::newRow("text") << 'T' << "btnText1"
                              << "Text" << vbRed << vbCustom << QPoint(0, 0) << 1;
        QTest::newRow("line") << 'W' << "btnLine"
                              << "Line" << vbRed << vbDefault << QPoint() << 5;
    }
    void toolPreparesBothCanvases() {
        QFETCH(char, key);
        QFETCH(QString, button);
        QFETCH(QString, tool);
        QFETCH(OLE_COLOR, foreColor);
        QFETCH(int, pointer);
        QFETCH(QPoint, hotSpot);
        QFETCH(int, drawWidth);
        EditorFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        auto* toolButton = f.findChild<QAbstractButton*>(button);
        QVERIFY(toolButton);
        // The keys are typed while the pointer rests on the canvas.
        moveTo(f.Picture1, {7500, 5250}, Qt::NoButton);
        accessKey(fx, Qt::Key_R, f.btnRed1);
        accessKey(fx, Qt::Key_5, f.cmdDot(4));
        // Choosing the tool twice gives the state of choosing it once.
        for (int times = 0; times < 2; ++times) {
            accessKey(fx, Qt::Key(key), toolButton);
            if (QTest::currentTestFailed()) {
                return;
            }
            QCOMPARE(f.strTool, tool);
            QCOMPARE(f.strColor, QStringLiteral("255"));
            for (PictureBox* canvas : {f.Picture1, f.Picture2}) {
                QCOMPARE(canvas->ForeColor(), foreColor);
                QCOMPARE(canvas->MousePointer(), pointer);
                QCOMPARE(canvas->DrawWidth(), drawWidth);
                if (pointer == vbCustom) {
                    QCOMPARE(canvas->cursor().shape(), Qt::BitmapCursor);
                    QCOMPARE(canvas->cursor().hotSpot(), hotSpot);
                } else {
                    QVERIFY(!canvas->testAttribute(Qt::WA_SetCursor));
                }
            }
        }
    }

    void redUnderEraserKeepsErasingAndPencilDrawsRed() {
        EditorFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        whiten(f.Picture1);
        accessKey(fx, Qt::Key_8, f.cmdDot(7));
        stroke(f.Picture1, {{1500, 3000}, {6000, 3000}}); // black band at row 200
        QCOMPARE(EditorFixture::pixelAt(f.Picture1, 3000, 3000), Black);

        accessKey(fx, Qt::Key_E, f.btnEraser1);
        accessKey(fx, Qt::Key_R, f.btnRed1);
        QCOMPARE(f.strColor, QStringLiteral("255"));
        QCOMPARE(f.Picture1->cursor().hotSpot(), QPoint(8, 21));
        stroke(f.Picture1, {{3000, 1500}, {3000, 4500}}); // across the band at column 200
        QCOMPARE(highlightedText(f.Picture1), White);     // the standard scheme
        QCOMPARE(EditorFixture::pixelAt(f.Picture1, 3000, 3000), highlightedText(f.Picture1));
        QCOMPARE(EditorFixture::pixelAt(f.Picture1, 4500, 3000), Black);

        accessKey(fx, Qt::Key_D, f.btnPencil1);
        stroke(f.Picture1, {{1500, 6000}, {6000, 6000}});
        QCOMPARE(EditorFixture::pixelAt(f.Picture1, 3000, 6000), Red);
    }

    void colourUnderLineToolShowsArrowAndDrawsInIt() {
        EditorFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        whiten(f.Picture1);
        accessKey(fx, Qt::Key_W, f.btnLine);
        accessKey(fx, Qt::Key_R, f.btnRed1);
        for (PictureBox* canvas : {f.Picture1, f.Picture2}) {
            QCOMPARE(canvas->MousePointer(), vbDefault);
            QVERIFY(!canvas->testAttribute(Qt::WA_SetCursor));
        }
        press(f.Picture1, {1500, 1500});
        moveTo(f.Picture1, {6000, 1500});
        QCOMPARE(f.Line1->BorderColor(), vbRed);
        release(f.Picture1, {6000, 1500});
        QCOMPARE(EditorFixture::pixelAt(f.Picture1, 3000, 1500), Red);

        accessKey(fx, Qt::Key_B, f.btnBlack1);
        QCOMPARE(f.Picture1->ForeColor(), vbBlack);
        press(f.Picture1, {1500, 4500});
        moveTo(f.Picture1, {6000, 4500});
        QCOMPARE(f.Line1->BorderColor(), vbBlack);
        release(f.Picture1, {6000, 4500});
        QCOMPARE(EditorFixture::pixelAt(f.Picture1, 3000, 4500), Black);
    }

    // After a colour button each tool shows its own pointer again on both canvases, and what it
    // draws next has the colour the tool gives: the new colour, or the eraser's white.
    void colourButtonUnderEachTool_data() {
        QTest::addColumn<char>("tool");
        QTest::addColumn<QString>("colours");
        QTest::addColumn<int>("pointerImage"); // 3, 4, 5: Image3 to Image5; 0: the arrow
        QTest::addColumn<QColor>("drawn");
        QTest::newRow("pencil, red") << 'D' << "btnRed1" << 3 << Red;
        QTest::newRow("pencil, red then black") << 'D' << "btnRed1 btnBlack1" << 3 << Black;
        QTest::newRow("eraser, red") << 'E' << "btnRed1" << 4 << White;
        QTest::newRow("eraser, red then black") << 'E' << "btnRed1 btnBlack1" << 4 << White;
        QTest::newRow("text, red") << 'T' << "btnRed1" << 5 << Red;
        QTest::newRow("text, red then black") << 'T' << "btnRed1 btnBlack1" << 5 << Black;
        QTest::newRow("line, red") << 'W' << "btnRed1" << 0 << Red;
        QTest::newRow("line, red then black") << 'W' << "btnRed1 btnBlack1" << 0 << Black;
    }
    void colourButtonUnderEachTool() {
        QFETCH(char, tool);
        QFETCH(QString, colours);
        QFETCH(int, pointerImage);
        QFETCH(QColor, drawn);
        EditorFixture fx(QStringLiteral("XX"));
        frmAnatomicalDiagram& f = fx.form;
        f.Picture1->setPicture(StdPicture());
        f.Picture1->setBackColor(0x808080); // grey, so that white shows too
        fx.useToolStrip(QStringLiteral("Alt+%1").arg(QLatin1Char(tool)));
        fx.useToolStrip(colours.split(u' '));

        const ImageControl* pointers[] = {nullptr,   nullptr,   nullptr,
                                          &f.Image3, &f.Image4, &f.Image5};
        for (PictureBox* canvas : {f.Picture1, f.Picture2}) {
            if (pointerImage == 0) {
                QCOMPARE(canvas->cursor().shape(), Qt::ArrowCursor);
            } else {
                const StdPicture& picture = pointers[pointerImage]->Picture();
                QCOMPARE(canvas->cursor().shape(), Qt::BitmapCursor);
                QCOMPARE(canvas->cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
                         picture.image().convertToFormat(QImage::Format_ARGB32));
                QCOMPARE(canvas->cursor().hotSpot(), picture.hotSpot());
            }
        }

        // A mark across (100, 200) to (300, 200) in pixels, 2 wide; text starts there.
        if (tool == 'T') {
            QTest::mouseClick(f.Picture1, Qt::LeftButton, {}, EditorFixture::at(1500, 2850));
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("WWWW"));
            QTest::mouseClick(f.Picture1, Qt::LeftButton, {}, EditorFixture::at(9000, 9000));
        } else if (tool == 'W') {
            press(f.Picture1, {1500, 3000});
            moveTo(f.Picture1, {4500, 3000});
            release(f.Picture1, {4500, 3000});
        } else {
            stroke(f.Picture1, {{1500, 3000}, {4500, 3000}});
        }
        const QImage area = f.Picture1->raster().copy(95, 185, 215, 30);
        QVERIFY2(countColor(area, drawn) > 10,
                 qPrintable(QString::number(countColor(area, drawn))));
        for (const QColor& other : {Red, Black, White}) {
            if (other != drawn) {
                QCOMPARE(countColor(area, other), 0);
            }
        }
    }

    // ---- Freehand drawing ----

    void freehandStrokeIsASmoothBandOfThePenWidth_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("1") << 1;
        QTest::newRow("2") << 2;
        QTest::newRow("5") << 5;
        QTest::newRow("8") << 8;
    }
    void freehandStrokeIsASmoothBandOfThePenWidth() {
        QFETCH(int, width);
        EditorFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        whiten(f.Picture1);
        accessKey(fx, Qt::Key_R, f.btnRed1);
        f.cmdDot(width - 1)->click();
        // Right along row 200 from column 100 to 300, then down column 300 to row 400.
        stroke(f.Picture1, {{1500, 3000}, {3000, 3000}, {4500, 3000}, {4500, 6000}});
        for (int x = 110; x <= 290; x += 10) {
            QCOMPARE(f.Picture1->raster().pixelColor(x, 200), Red);
            QCOMPARE(columnRun(f.Picture1, x, 180, 220, Red), width);
        }
        for (int y = 200; y <= 400; y += 10) {
            QCOMPARE(f.Picture1->raster().pixelColor(300, y), Red);
        }
        // Beside the stroke the canvas is untouched.
        QCOMPARE(f.Picture1->raster().pixelColor(200, 200 + width + 2), White);
        QCOMPARE(f.Picture1->raster().pixelColor(300 + width + 2, 300), White);
        if (width == 8) {
            // Round joint: the outer corner is filled in a curve, neither cut off nor squared.
            QCOMPARE(f.Picture1->raster().pixelColor(302, 197), Red);
            QCOMPARE(f.Picture1->raster().pixelColor(303, 196), White);
        }
        QCOMPARE(countColor(f.Picture2->raster(), Red), 0); // the other canvas
    }

    // A pointer move repaints the rectangle its segment touched, not the whole canvas.
    void moveRepaintsOnlyItsSegment() {
        EditorFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        whiten(f.Picture1);
        f.cmdDot(7)->click();
        moveTo(f.Picture1, {4500, 4500}, Qt::NoButton);
        QCoreApplication::processEvents();
        PaintRecorder recorder(f.Picture1);
        moveTo(f.Picture1, {4650, 4590}); // (300, 300) to (310, 306)
        QTRY_VERIFY(!recorder.painted.isEmpty());
        QVERIFY2(QRect(290, 290, 30, 26).contains(recorder.painted.boundingRect()),
                 qPrintable(QDebug::toString(recorder.painted)));

        // The line preview: the boxes of the line before and after its end point moved.
        accessKey(fx, Qt::Key_W, f.btnLine);
        press(f.Picture1, {4500, 4500});
        moveTo(f.Picture1, {6000, 5250});
        QCoreApplication::processEvents();
        recorder.painted = QRegion();
        moveTo(f.Picture1, {6150, 5400}); // end (400, 350) to (410, 360)
        QTRY_VERIFY(!recorder.painted.isEmpty());
        QVERIFY2(QRect(290, 290, 130, 80).contains(recorder.painted.boundingRect()),
                 qPrintable(QDebug::toString(recorder.painted)));
        release(f.Picture1, {6150, 5400});
    }

    // What the canvas's Image gives in the middle of a stroke stays as it was then.
    void imageTakenMidStrokeKeepsItsPixels() {
        EditorFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        whiten(f.Picture1);
        moveTo(f.Picture1, {1500, 3000}, Qt::NoButton);
        press(f.Picture1, {1500, 3000});
        moveTo(f.Picture1, {4500, 3000});
        const QImage midStroke = f.Picture1->Image().image();
        moveTo(f.Picture1, {4500, 6000});
        moveTo(f.Picture1, {1500, 6000});
        release(f.Picture1, {1500, 6000});
        QCOMPARE(midStroke.pixelColor(200, 200), Black);
        QCOMPARE(midStroke.pixelColor(300, 300), White);
        QCOMPARE(midStroke.pixelColor(200, 400), White);
        QCOMPARE(f.Picture1->Image().image().pixelColor(200, 400), Black);
    }

    void movesWithoutTheLeftButtonAloneOnlyMoveTheRememberedPoint_data() {
        QTest::addColumn<Qt::MouseButtons>("buttons");
        QTest::newRow("no button") << Qt::MouseButtons(Qt::NoButton);
        QTest::newRow("right") << Qt::MouseButtons(Qt::RightButton);
        QTest::newRow("middle") << Qt::MouseButtons(Qt::MiddleButton);
        QTest::newRow("left and right") << (Qt::LeftButton | Qt::RightButton);
    }
    void movesWithoutTheLeftButtonAloneOnlyMoveTheRememberedPoint() {
        QFETCH(Qt::MouseButtons, buttons);
        EditorFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        whiten(f.Picture1);
        f.cmdDot(7)->click();
        const QImage before = f.Picture1->raster();
        moveTo(f.Picture1, {1500, 3000}, Qt::NoButton);
        moveTo(f.Picture1, {4500, 3000}, buttons);
        QCOMPARE(f.Picture1->raster(), before);
        // The next left-button move runs from where that move left the remembered point.
        moveTo(f.Picture1, {4500, 6000}, Qt::LeftButton);
        QCOMPARE(f.Picture1->raster().pixelColor(300, 300), Black);
        QCOMPARE(f.Picture1->raster().pixelColor(200, 300), White); // not from the first point
    }

    void clickWithoutMovingDrawsNothingButMarksTheCanvasChanged() {
        EditorFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        whiten(f.Picture1);
        f.cmdDot(7)->click();
        moveTo(f.Picture1, {3000, 3000}, Qt::NoButton);
        const QImage before = f.Picture1->raster();
        QTest::mouseClick(f.Picture1, Qt::LeftButton, {}, EditorFixture::at(3000, 3000));
        QCOMPARE(f.Picture1->raster(), before);
        QCOMPARE(f.blnDirty, True);
        QCOMPARE(f.blnChangedFB, True);
        QCOMPARE(f.blnChangedSide, False);
    }

    // A freehand stroke starts where it is pressed, whatever position was last reported: in a
    // fresh window (no move yet), and after tools were changed by keys and the views switched,
    // on the other canvas.
    void strokeStartsWhereItIsPressed() {
        EditorFixture fx(QStringLiteral("XX"));
        frmAnatomicalDiagram& f = fx.form;
        whiten(f.Picture1);
        whiten(f.Picture2);
        accessKey(fx, Qt::Key_R, f.btnRed1);
        press(f.Picture1, {3000, 3000});
        moveTo(f.Picture1, {3000, 3000});
        release(f.Picture1, {3000, 3000});
        QCOMPARE(EditorFixture::pixelAt(f.Picture1, 1500, 1500), White);
        QCOMPARE(EditorFixture::pixelAt(f.Picture1, 3000, 3000), Red);

        moveTo(f.Picture1, {1500, 7500}, Qt::NoButton);
        accessKey(fx, Qt::Key_W, f.btnLine);
        moveTo(f.Picture1, {13500, 7500}, Qt::NoButton);
        accessKey(fx, Qt::Key_D, f.btnPencil1);
        accessKey(fx, Qt::Key_L, f.cmdSide);
        QVERIFY(f.Picture2->isVisible());
        const QImage frontBefore = f.Picture1->raster();
        press(f.Picture2, {7500, 7500});
        moveTo(f.Picture2, {7500, 7500});
        moveTo(f.Picture2, {9000, 7500});
        release(f.Picture2, {9000, 7500});
        QCOMPARE(EditorFixture::pixelAt(f.Picture2, 8250, 7500), Red);
        QCOMPARE(EditorFixture::pixelAt(f.Picture2, 3000, 7500), White);
        QCOMPARE(EditorFixture::pixelAt(f.Picture2, 10500, 7500), White);
        QCOMPARE(f.Picture1->raster(), frontBefore);
        QCOMPARE(f.blnChangedSide, True);
    }

    // A note being typed, then the pencil by its access key, then a stroke where the note is:
    // no line from where the pencil was last reported before the note.
    void strokeAfterANoteHasNoStrayLine() {
        EditorFixture fx(QStringLiteral("XX"));
        frmAnatomicalDiagram& f = fx.form;
        whiten(f.Picture1);
        stroke(f.Picture1, {{1500, 9000}, {2250, 9000}});
        accessKey(fx, Qt::Key_T, f.btnText1);
        press(f.Picture1, {9000, 3000});
        release(f.Picture1, {9000, 3000});
        QTest::keyClicks(f.Picture1, QStringLiteral("CUT"));
        accessKey(fx, Qt::Key_D, f.btnPencil1);
        press(f.Picture1, {9000, 3300});
        moveTo(f.Picture1, {9750, 3300});
        moveTo(f.Picture1, {10500, 3300});
        release(f.Picture1, {10500, 3300});
        QCOMPARE(EditorFixture::pixelAt(f.Picture1, 9750, 3300), Black);
        // Between the first stroke and the note: untouched.
        QCOMPARE(countColor(f.Picture1->raster().copy(200, 250, 380, 320), White), 380 * 320);
    }

    void penWidthHoldsAfterTheTextTool() {
        EditorFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        whiten(f.Picture1);
        accessKey(fx, Qt::Key_6, f.cmdDot(5));
        accessKey(fx, Qt::Key_T, f.btnText1);
        QCOMPARE(f.Picture1->DrawWidth(), 1);
        accessKey(fx, Qt::Key_D, f.btnPencil1);
        stroke(f.Picture1, {{1500, 3000}, {4500, 3000}});
        QCOMPARE(columnRun(f.Picture1, 200, 180, 220, Black), 6);
        accessKey(fx, Qt::Key_T, f.btnText1);
        accessKey(fx, Qt::Key_W, f.btnLine);
        press(f.Picture1, {1500, 6000});
        moveTo(f.Picture1, {4500, 6000});
        release(f.Picture1, {4500, 6000});
        QCOMPARE(columnRun(f.Picture1, 200, 380, 420, Black), 6);
    }

    // The eraser paints white over the "ER" template as over a drawing; the template does not
    // come back beneath it, and nothing outside the stroke changes.
    void eraserOverTheErTemplate() {
        EditorFixture fx(QStringLiteral("ER"));
        frmAnatomicalDiagram& f = fx.form;
        accessKey(fx, Qt::Key_8, f.cmdDot(7));
        accessKey(fx, Qt::Key_E, f.btnEraser1);
        const QImage before = f.Picture1->raster();
        const QRect band(0, 297, 1000, 7); // rows of the 8-pixel stroke at row 300, all of it
        const int darkBefore = [&] {
            int dark = 0;
            for (int y = band.top(); y <= band.bottom(); ++y) {
                for (int x = 110; x <= 890; ++x) {
                    dark += qGray(before.pixel(x, y)) < 128;
                }
            }
            return dark;
        }();
        QVERIFY2(darkBefore > 20, "the stroke must cross the template's outline");

        stroke(f.Picture1, {{1500, 4500}, {7500, 4500}, {13500, 4500}});
        const QImage after = f.Picture1->raster();
        for (int y = band.top(); y <= band.bottom(); ++y) {
            for (int x = 110; x <= 890; ++x) {
                QCOMPARE(after.pixelColor(x, y), highlightedText(f.Picture1));
            }
        }
        QCOMPARE(after.copy(0, 0, 1000, 290), before.copy(0, 0, 1000, 290));
        QCOMPARE(after.copy(0, 311, 1000, 441), before.copy(0, 311, 1000, 441));
    }

    // The window object is reused by every showing; the first stroke of a new showing starts
    // where it is pressed, not where the last showing's stroke ended, also when it is pressed
    // before any move was reported.
    void firstStrokeOfASecondShowingStartsAfresh_data() {
        QTest::addColumn<bool>("pointerArrives");
        QTest::newRow("pointer moved onto the canvas first") << true;
        QTest::newRow("pressed before any move") << false;
    }
    void firstStrokeOfASecondShowingStartsAfresh() {
        QFETCH(bool, pointerArrives);
        frmAnatomicalDiagram form;
        objAD()->mvarDepartment = QStringLiteral("XX");
        const MsgBoxResponder previous =
            setMsgBoxResponder([](const MsgBoxRequest&) { return vbNo; });
        form.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        stroke(form.Picture1, {{1500, 1500}, {13500, 9000}});
        form.Unload();
        QTRY_VERIFY(!form.isLoaded());

        form.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        whiten(form.Picture1);
        QTest::mouseClick(form.btnRed1, Qt::LeftButton);
        if (pointerArrives) {
            moveTo(form.Picture1, {3000, 3000}, Qt::NoButton);
        }
        press(form.Picture1, {3000, 3000});
        moveTo(form.Picture1, {3000, 3000});
        moveTo(form.Picture1, {4500, 3000});
        release(form.Picture1, {4500, 3000});
        setMsgBoxResponder(previous);
        const QImage raster = form.Picture1->raster();
        QCOMPARE(EditorFixture::pixelAt(form.Picture1, 3750, 3000), Red);
        // Midway back to where the last showing ended: nothing.
        QCOMPARE(EditorFixture::pixelAt(form.Picture1, 8250, 6000), White);
        QCOMPARE(EditorFixture::pixelAt(form.Picture1, 1500, 1500), White);
        QCOMPARE(countColor(raster, Red), countColor(raster.copy(190, 190, 121, 21), Red));
        form.Unload();
        QTRY_VERIFY(!form.isLoaded());
    }

    // The window shows columns 0-994 and rows 0-668 of the front canvas (0-998 of the side
    // canvas, which starts 60 twips further left): strokes, lines and notes that run past the
    // window's edges draw only there, and the picture under the rest stays as it was.
    void drawingStaysInTheShownPart_data() {
        QTest::addColumn<bool>("side");
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QList<QPointF>>("points"); // twips; a note is typed at the first
        const QList<QPointF> pastBothEdges = {
            {13500, 9000}, {14900, 9900}, {15200, 10500}, {14000, 11270}, {16000, 12000}};
        QTest::newRow("pencil, front") << false << "Pencil" << pastBothEdges;
        QTest::newRow("eraser, front") << false << "Eraser" << pastBothEdges;
        QTest::newRow("pencil, side") << true << "Pencil" << pastBothEdges;
        QTest::newRow("line, front")
            << false << "Line" << QList<QPointF>{{12000, 8000}, {15000, 11200}};
        QTest::newRow("note, front") << false << "Text" << QList<QPointF>{{14400, 9600}};
    }
    void drawingStaysInTheShownPart() {
        QFETCH(bool, side);
        QFETCH(QString, tool);
        QFETCH(QList<QPointF>, points);
        EditorFixture fx(QStringLiteral("XX"));
        frmAnatomicalDiagram& f = fx.form;
        PictureBox* canvas = side ? f.Picture2 : f.Picture1;
        if (side) {
            f.cmdSide->click();
        }
        // A picture of many colours, so that any change outside shows.
        QImage picture(1000, 752, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                picture.setPixelColor(x, y, QColor(40 + x % 200, 20 + y % 200, 180));
            }
        }
        canvas->setPicture(StdPicture(picture));
        f.cmdDot(7)->click();
        f.btnRed1->click();
        if (tool == u"Eraser") {
            f.btnEraser1->click();
        } else if (tool == u"Line") {
            f.btnLine->click();
        } else if (tool == u"Text") {
            f.btnText1->click();
        }
        if (tool == u"Text") {
            press(canvas, points.first());
            release(canvas, points.first());
            QTest::keyClicks(canvas, QStringLiteral("WOUND BELOW THE KNEE"));
            press(canvas, {3000, 3000});
            release(canvas, {3000, 3000});
        } else {
            stroke(canvas, points);
        }
        const QRect shown(0, 0, side ? 999 : 995, 669);
        const QImage after = canvas->raster();
        int changedInside = 0;
        int changedOutside = 0;
        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                const bool changed = after.pixel(x, y) != picture.pixel(x, y);
                (shown.contains(x, y) ? changedInside : changedOutside) += changed;
            }
        }
        QVERIFY2(changedInside > 20, "nothing was drawn in the shown part");
        QCOMPARE(changedOutside, 0);
        // Right at the edge, the mark reaches the last row and column shown.
        if (tool != u"Text") {
            int lastColumn = 0;
            int lastRow = 0;
            for (int y = 0; y < shown.height(); ++y) {
                lastColumn += after.pixel(shown.right(), y) != picture.pixel(shown.right(), y);
            }
            for (int x = 0; x < shown.width(); ++x) {
                lastRow += after.pixel(x, shown.bottom()) != picture.pixel(x, shown.bottom());
            }
            QVERIFY(lastColumn > 0 || lastRow > 0);
        }
    }

    // ---- Straight lines ----

    void lineIsCommittedFromThePreviewsEndPoints() {
        EditorFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        whiten(f.Picture1);
        accessKey(fx, Qt::Key_8, f.cmdDot(7));
        accessKey(fx, Qt::Key_W, f.btnLine);
        accessKey(fx, Qt::Key_R, f.btnRed1);
        QCOMPARE(f.Line1->BorderWidth(), 8);
        const QImage before = f.Picture1->raster();

        press(f.Picture1, {1500, 3000});
        QVERIFY(f.Line1->isVisible());
        QCOMPARE(f.Line1->BorderColor(), vbWindowText); // the layout's colour until a move
        moveTo(f.Picture1, {3000, 4500});
        moveTo(f.Picture1, {6000, 3000});
        QCOMPARE(f.Line1->BorderColor(), vbRed);
        QCOMPARE(QPointF(f.Line1->X2(), f.Line1->Y2()), QPointF(6000, 3000));
        QCOMPARE(f.Picture1->raster(), before); // the preview floats above the raster
        // The release point is not the end point: the last left-button move is.
        release(f.Picture1, {9000, 9000});
        QVERIFY(!f.Line1->isVisible());
        for (int x = 120; x <= 380; x += 20) {
            QCOMPARE(f.Picture1->raster().pixelColor(x, 200), Red);
            QCOMPARE(columnRun(f.Picture1, x, 180, 220, Red), 8);
        }
        QCOMPARE(f.Picture1->raster().pixelColor(200, 300), White);
        QCOMPARE(f.Picture1->raster().pixelColor(600, 600), White);
    }

    // The preview follows the pointer only while the left button alone is held; as shown on the
    // screen, and so in the line the release commits.
    void previewFollowsOnlyALeftButtonAloneDrag_data() {
        QTest::addColumn<Qt::MouseButtons>("held");
        QTest::addColumn<bool>("follows");
        QTest::newRow("left alone") << Qt::MouseButtons(Qt::LeftButton) << true;
        QTest::newRow("no button") << Qt::MouseButtons(Qt::NoButton) << false;
        QTest::newRow("right") << Qt::MouseButtons(Qt::RightButton) << false;
        QTest::newRow("middle") << Qt::MouseButtons(Qt::MiddleButton) << false;
        QTest::newRow("left and right") << (Qt::LeftButton | Qt::RightButton) << false;
        QTest::newRow("left and middle") << (Qt::LeftButton | Qt::MiddleButton) << false;
    }
    void previewFollowsOnlyALeftButtonAloneDrag() {
        QFETCH(Qt::MouseButtons, held);
        QFETCH(bool, follows);
        EditorFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        whiten(f.Picture1);
        accessKey(fx, Qt::Key_W, f.btnLine);
        accessKey(fx, Qt::Key_R, f.btnRed1);
        press(f.Picture1, {1500, 3000});
        moveTo(f.Picture1, {7500, 3000}, held);
        // Midway along where the drag went, on the screen.
        const QImage shown = shownPixels(f.Picture1);
        QCOMPARE(shown.pixelColor(300, 200) == Red, follows);
        QCOMPARE(countColor(shown.copy(280, 180, 41, 41), Red) > 0, follows);
        release(f.Picture1, {7500, 3000});
        QCOMPARE(EditorFixture::pixelAt(f.Picture1, 4500, 3000), follows ? Red : White);
        QCOMPARE(EditorFixture::pixelAt(f.Picture1, 1500, 3000), Red); // the press point
    }

    // The preview shows at its BorderWidth, the pen width chosen in the selector.
    void previewIsDrawnAtItsBorderWidth_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("1") << 1;
        QTest::newRow("4") << 4;
        QTest::newRow("8") << 8;
    }
    void previewIsDrawnAtItsBorderWidth() {
        QFETCH(int, width);
        EditorFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        whiten(f.Picture1);
        accessKey(fx, Qt::Key(Qt::Key_0 + width), f.cmdDot(width - 1));
        accessKey(fx, Qt::Key_W, f.btnLine);
        accessKey(fx, Qt::Key_R, f.btnRed1);
        const QImage raster = f.Picture1->raster();
        press(f.Picture1, {1500, 3000});
        moveTo(f.Picture1, {7500, 3000});
        const QImage shown = shownPixels(f.Picture1);
        for (int x = 150; x <= 450; x += 50) {
            int run = 0;
            for (int y = 180; y <= 220; ++y) {
                run += shown.pixelColor(x, y) == Red;
            }
            QCOMPARE(run, width);
        }
        QCOMPARE(f.Picture1->raster(), raster); // only shown, not drawn
    }

    void lineClickWithoutMovingMarksOnePenSizedDot() {
        EditorFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        whiten(f.Picture1);
        accessKey(fx, Qt::Key_8, f.cmdDot(7));
        accessKey(fx, Qt::Key_W, f.btnLine);
        QTest::mouseClick(f.Picture1, Qt::LeftButton, {}, EditorFixture::at(3000, 3000));
        QVERIFY(!f.Line1->isVisible());
        const QImage area = f.Picture1->raster().copy(180, 180, 41, 41);
        const int dot = countColor(area, Black);
        QVERIFY2(dot >= 40 && dot <= 80, qPrintable(QString::number(dot))); // about pi * 4 * 4
        QCOMPARE(f.Picture1->raster().pixelColor(200, 200), Black);
        QCOMPARE(columnRun(f.Picture1, 200, 180, 220, Black), 8);
    }

    void otherButtonsUnderTheLineTool() {
        EditorFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        whiten(f.Picture1);
        accessKey(fx, Qt::Key_W, f.btnLine);
        const QImage before = f.Picture1->raster();
        // A right press shows a zero-length preview at the press point and leaves it there.
        press(f.Picture1, {3000, 3000}, Qt::RightButton);
        moveTo(f.Picture1, {6000, 6000}, Qt::RightButton);
        release(f.Picture1, {6000, 6000}, Qt::RightButton);
        QVERIFY(f.Line1->isVisible());
        QCOMPARE(QLineF(f.Line1->X1(), f.Line1->Y1(), f.Line1->X2(), f.Line1->Y2()),
                 QLineF(3000, 3000, 3000, 3000));
        QCOMPARE(f.Picture1->raster(), before);
        QCOMPARE(f.blnChangedFB, True);

        // A left drag with a right press in between starts at that later press.
        press(f.Picture1, {1500, 1500});
        moveTo(f.Picture1, {4500, 1500});
        QTest::mousePress(f.Picture1, Qt::RightButton, {}, EditorFixture::at(1500, 7500));
        QTest::mouseRelease(f.Picture1, Qt::RightButton, {}, EditorFixture::at(1500, 7500));
        QVERIFY(f.Line1->isVisible());
        moveTo(f.Picture1, {7500, 7500});
        release(f.Picture1, {7500, 7500});
        QVERIFY(!f.Line1->isVisible());
        QCOMPARE(EditorFixture::pixelAt(f.Picture1, 4500, 7500), Black);
        QCOMPARE(EditorFixture::pixelAt(f.Picture1, 3000, 1500), White);
    }

    // ---- Change flags on release ----

    void releaseMarksThatCanvasChanged_data() {
        QTest::addColumn<char>("key");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("side");
        QTest::newRow("pencil left, front") << 'D' << Qt::LeftButton << false;
        QTest::newRow("eraser right, front") << 'E' << Qt::RightButton << false;
        QTest::newRow("line middle, side") << 'W' << Qt::MiddleButton << true;
        QTest::newRow("text left, side") << 'T' << Qt::LeftButton << true;
        QTest::newRow("line left, side") << 'W' << Qt::LeftButton << true;
    }
    void releaseMarksThatCanvasChanged() {
        QFETCH(char, key);
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, side);
        EditorFixture fx(QStringLiteral("XX"));
        frmAnatomicalDiagram& f = fx.form;
        // Both views cleared first, so that the release is seen to lower the cleared flag.
        f.cmdSide->click();
        f.cmdClear->click();
        f.cmdFrontBack->click();
        f.cmdClear->click();
        if (side) {
            f.cmdSide->click();
        }
        f.blnDirty = False;
        const char* name = key == 'D'   ? "btnPencil1"
                           : key == 'E' ? "btnEraser1"
                           : key == 'T' ? "btnText1"
                                        : "btnLine";
        accessKey(fx, Qt::Key(key), f.findChild<QAbstractButton*>(name));
        PictureBox* canvas = side ? f.Picture2 : f.Picture1;
        QTest::mouseClick(canvas, button, {}, EditorFixture::at(3000, 3000));
        QCOMPARE(f.blnDirty, True);
        QCOMPARE(side ? f.blnChangedSide : f.blnChangedFB, True);
        QCOMPARE(side ? f.blnClearedSide : f.blnClearedFB, False);
        QCOMPARE(side ? f.blnChangedFB : f.blnChangedSide, False);
        QCOMPARE(side ? f.blnClearedFB : f.blnClearedSide, True);
    }

    // ---- Pen width and text size selector ----

    void selectorCells_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<QPoint>("pressTwips");
        QTest::addColumn<int>("expected");
        // Presses away from the selection square, which takes the presses inside it.
        QTest::newRow("column 0 left edge") << 7 << QPoint(120, 180) << 0;
        QTest::newRow("X 360 is in the gap") << 7 << QPoint(360, 300) << 7;
        QTest::newRow("X 390 is column 1") << 7 << QPoint(390, 300) << 1;
        QTest::newRow("X 630 is in the gap") << 7 << QPoint(630, 300) << 7;
        QTest::newRow("X 900 is in the gap") << 0 << QPoint(900, 300) << 0;
        QTest::newRow("X 1155 is column 3") << 0 << QPoint(1155, 300) << 3;
        QTest::newRow("X 1170 is outside") << 0 << QPoint(1170, 300) << 0;
        QTest::newRow("X 105 is outside") << 3 << QPoint(105, 300) << 3;
        QTest::newRow("Y 165 is above the rows") << 3 << QPoint(240, 165) << 3;
        QTest::newRow("Y 405 is row 0") << 7 << QPoint(240, 405) << 0;
        QTest::newRow("Y 420 is between the rows") << 7 << QPoint(240, 420) << 7;
        QTest::newRow("Y 435 is between the rows") << 0 << QPoint(1020, 435) << 0;
        QTest::newRow("Y 450 is row 1") << 0 << QPoint(1020, 450) << 7;
        QTest::newRow("Y 735 is row 1") << 0 << QPoint(510, 735) << 5;
        QTest::newRow("Y 750 is below the rows") << 0 << QPoint(510, 750) << 0;
        QTest::newRow("gap in the other row") << 0 << QPoint(375, 600) << 0;
        QTest::newRow("on a dot") << 0 << QPoint(780, 570) << 6;
        QTest::newRow("inside the square") << 2 << QPoint(750, 300) << 2;
    }
    void selectorCells() {
        QFETCH(int, start);
        QFETCH(QPoint, pressTwips);
        QFETCH(int, expected);
        static const double sizes[8] = {8.25, 10.25, 12.25, 14.25, 16.25, 18.25, 20.25, 24.25};
        EditorFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        f.cmdDot(start)->click();
        QTest::mouseClick(f.FraOptDot, Qt::LeftButton, {},
                          EditorFixture::at(pressTwips.x(), pressTwips.y()));
        QCOMPARE(int(f.intDotIndex), expected);
        QCOMPARE(QPointF(f.lblDot->Left(), f.lblDot->Top()),
                 QPointF(120 + 270 * (expected % 4), expected < 4 ? 180 : 450));
        QCOMPARE(f.intDrawWidth, std::int16_t(expected + 1));
        QCOMPARE(f.dblFontSize, sizes[expected]);
        for (int i = 0; i <= 7; ++i) {
            const OLE_COLOR color = i == expected ? vbWhite : vbBlack;
            QCOMPARE(f.shpDot(i)->FillColor(), color);
            QCOMPARE(f.shpDot(i)->BorderColor(), color);
        }
    }

    void otherButtonsInTheSelectorChangeNothing() {
        EditorFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
            QTest::mouseClick(f.FraOptDot, button, {}, EditorFixture::at(1020, 570));
        }
        QCOMPARE(f.intDotIndex, std::int16_t(1));
        QCOMPARE(f.intDrawWidth, std::int16_t(2));
        // The dots still show their layout colours: only option 0 is white.
        QCOMPARE(f.shpDot(0)->FillColor(), vbWhite);
        QCOMPARE(f.shpDot(1)->FillColor(), vbBlack);
    }

    void selectorShortcuts_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("textSize");
        QTest::addColumn<QPointF>("square");
        QTest::newRow("Alt+1") << 0 << 8.25 << QPointF(120, 180);
        QTest::newRow("Alt+4") << 3 << 14.25 << QPointF(930, 180);
        QTest::newRow("Alt+5") << 4 << 16.25 << QPointF(120, 450);
        QTest::newRow("Alt+8") << 7 << 24.25 << QPointF(930, 450);
    }
    void selectorShortcuts() {
        QFETCH(int, index);
        QFETCH(double, textSize);
        QFETCH(QPointF, square);
        EditorFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        for (int times = 0; times < 2; ++times) {
            accessKey(fx, Qt::Key(Qt::Key_1 + index), f.cmdDot(index));
            QCOMPARE(int(f.intDotIndex), index);
            QCOMPARE(int(f.intDrawWidth), index + 1);
            QCOMPARE(f.dblFontSize, textSize);
            QCOMPARE(QPointF(f.lblDot->Left(), f.lblDot->Top()), square);
            for (PictureBox* canvas : {f.Picture1, f.Picture2}) {
                QCOMPARE(canvas->DrawWidth(), index + 1);
                QCOMPARE(canvas->FontSize(), textSize);
            }
            QCOMPARE(f.Line1->BorderWidth(), index + 1);
            QCOMPARE(f.Line2->BorderWidth(), index + 1);
            QCOMPARE(f.shpDot(index)->FillColor(), vbWhite);
            QCOMPARE(f.shpDot(index == 0 ? 1 : 0)->FillColor(), vbBlack);
        }
        // The shortcut buttons are out of sight below the client area.
        QVERIFY(f.cmdDot(index)->geometry().top() >= f.height());
        // Indexes outside the array do nothing.
        f.cmdDot_Click(8);
        f.cmdDot_Click(-1);
        QCOMPARE(int(f.intDotIndex), index);
    }

    // ---- Views and clearing ----

    void viewButtonsSwitchTheShownCanvasOnly() {
        EditorFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        accessKey(fx, Qt::Key_R, f.btnRed1);
        stroke(f.Picture1, {{1500, 3000}, {4500, 3000}});
        const QImage front = f.Picture1->raster();
        const VBBoolean changed = f.blnChangedFB;

        accessKey(fx, Qt::Key_L, f.cmdSide);
        QVERIFY(f.Picture2->isVisible());
        QVERIFY(!f.Picture1->isVisible());
        accessKey(fx, Qt::Key_L, f.cmdSide); // the view already shown
        QVERIFY(f.Picture2->isVisible());
        accessKey(fx, Qt::Key_F, f.cmdFrontBack);
        QVERIFY(f.Picture1->isVisible());
        QVERIFY(!f.Picture2->isVisible());
        QCOMPARE(f.Picture1->raster(), front);
        QCOMPARE(f.blnChangedFB, changed);
        QCOMPARE(f.blnChangedSide, False);
        QCOMPARE(f.strTool, QStringLiteral("Pencil"));
        QCOMPARE(f.strColor, QStringLiteral("255"));
    }

    // After any use of the tool strip the shown canvas has the keyboard, and no key but an
    // access key presses a button: Space, Enter and Tab typed afterwards leave the drawing, the
    // view and the keyboard where they were.
    void keysAfterToolStripUseNeverPressAButton_data() {
        QTest::addColumn<bool>("side");
        QTest::addColumn<QStringList>("steps");
        using L = QStringList;
        QTest::newRow("front, view access keys") << false << L{"Alt+L", "Alt+F"};
        QTest::newRow("side, view access keys") << true << L{"Alt+F", "Alt+L"};
        QTest::newRow("front, view buttons clicked") << false << L{"cmdSide", "cmdFrontBack"};
        QTest::newRow("side, view buttons clicked") << true << L{"cmdFrontBack", "cmdSide"};
        QTest::newRow("front, tools, colours and selector clicked")
            << false
            << L{"btnEraser1", "btnText1",          "btnLine",      "btnRed1",   "btnBlack1",
                 "FraOptDot",  "cmdPrintFrontBack", "cmdPrintSide", "btnPencil1"};
        QTest::newRow("side, tools, colours and selector keys")
            << true << L{"Alt+E", "Alt+T", "Alt+W", "Alt+R", "Alt+B", "Alt+3", "Alt+D"};
    }
    void keysAfterToolStripUseNeverPressAButton() {
        QFETCH(bool, side);
        QFETCH(QStringList, steps);
        // The print buttons among the steps print into a recording and have their messages
        // answered.
        PrinterRecording printer;
        MessageRecorder messages;
        EditorFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        if (side) {
            fx.useToolStrip(QStringLiteral("Alt+L"));
        }
        PictureBox* canvas = fx.shownCanvas();
        fx.useToolStrip(QStringLiteral("Alt+R"));
        stroke(canvas, {{1500, 3000}, {4500, 3000}});
        const QImage drawn = canvas->raster();
        QVERIFY(countColor(drawn, Red) > 0);

        fx.useToolStrip(steps);
        QCOMPARE(fx.shownCanvas(), canvas);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(canvas));
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab,
                                  Qt::Key_Backtab, Qt::Key_Space}) {
            QTest::keyClick(f.windowHandle(), key);
            QCoreApplication::processEvents();
        }
        QCOMPARE(canvas->raster(), drawn);
        QCOMPARE(side ? f.blnClearedSide : f.blnClearedFB, False);
        QCOMPARE(fx.shownCanvas(), canvas);
        QVERIFY(f.isLoaded());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(canvas));
    }

    void clear_data() {
        QTest::addColumn<QString>("department");
        QTest::addColumn<bool>("side");
        QTest::addColumn<bool>("useTemplate");
        QTest::newRow("ER front") << "ER" << false << true;
        QTest::newRow("ER side") << "ER" << true << true;
        QTest::newRow("er front") << "er" << false << false;
        QTest::newRow("Er side") << "Er" << true << false;
        QTest::newRow("other department") << "MED" << false << false;
        QTest::newRow("empty department") << "" << true << false;
    }
    void clear() {
        QFETCH(QString, department);
        QFETCH(bool, side);
        QFETCH(bool, useTemplate);
        EditorFixture fx(department);
        frmAnatomicalDiagram& f = fx.form;
        f.Image1.setPicture(markedTemplate());
        f.Image2.setPicture(markedTemplate());
        PictureBox* canvas = side ? f.Picture2 : f.Picture1;
        PictureBox* other = side ? f.Picture1 : f.Picture2;
        const StdPicture picture = canvas->Picture();
        const auto showView = [&](bool sideView) {
            accessKey(fx, sideView ? Qt::Key_L : Qt::Key_F, sideView ? f.cmdSide : f.cmdFrontBack);
        };
        // A red stroke on each canvas, each while its view is shown.
        accessKey(fx, Qt::Key_R, f.btnRed1);
        f.cmdDot(7)->click();
        stroke(f.Picture1, {{1500, 3000}, {4500, 3000}});
        showView(true);
        stroke(f.Picture2, {{1500, 3000}, {4500, 3000}});
        showView(side);
        const QImage otherBefore = other->raster();
        const VBBoolean otherChanged = side ? f.blnChangedFB : f.blnChangedSide;

        // Twice, with a switch of views in between: the same result as once.
        for (int times = 0; times < 2; ++times) {
            accessKey(fx, Qt::Key_C, f.cmdClear);
            QCOMPARE(f.blnDirty, True);
            QCOMPARE(side ? f.blnClearedSide : f.blnClearedFB, True);
            QCOMPARE(side ? f.blnChangedSide : f.blnChangedFB, False);
            QCOMPARE(side ? f.blnClearedFB : f.blnClearedSide, False);
            QCOMPARE(side ? f.blnChangedFB : f.blnChangedSide, otherChanged);
            QCOMPARE(other->raster(), otherBefore);
            QCOMPARE(countColor(canvas->raster(), Red), 0);
            if (useTemplate) {
                // Stretched over the whole canvas, not drawn at the template's own size.
                QCOMPARE(canvas->raster().pixelColor(450, 300), QColor(Qt::blue));
                QCOMPARE(canvas->raster().pixelColor(550, 300), QColor(Qt::green));
                QCOMPARE(canvas->raster().pixelColor(999, 751), QColor(Qt::yellow));
                QCOMPARE(canvas->raster().pixelColor(200, 600), QColor(Qt::blue));
                QCOMPARE(canvas->Picture().image().cacheKey(), picture.image().cacheKey());
            } else {
                QCOMPARE(countColor(canvas->raster(), Black), 1000 * 752);
                QVERIFY(canvas->Picture().isNull());
            }
            showView(!side);
            showView(side);
        }
        // Drawn on again after clearing: changed, no longer cleared.
        stroke(canvas, {{1500, 6000}, {4500, 6000}});
        QCOMPARE(side ? f.blnClearedSide : f.blnClearedFB, False);
        QCOMPARE(side ? f.blnChangedSide : f.blnChangedFB, True);
    }
};

QTEST_MAIN(TstDrawing)
#include "tst_drawing.moc"
