// Text annotations: labels begun and ended by text clicks, typing, the blinking cursor and the
// text stamped into the canvas raster.
#include "support/editor_fixture.h"

#include <QInputMethodEvent>
#include <QtTest>

using namespace talven;
using namespace talven::toolkit;

namespace {

// An open editor with the text tool chosen by its button. The blink timer is stopped so that
// only the ticks a test gives reach the label.
struct TextFixture : EditorFixture {
    TextFixture() : EditorFixture(QStringLiteral("ER")) {
        form.Timer1->setEnabled(false);
        QTest::mouseClick(form.btnText1, Qt::LeftButton);
    }

    void click(PictureBox* canvas, QPoint twips, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(canvas, button, {}, at(twips.x(), twips.y()));
    }
    // Typed on the window, so the keys go wherever the keyboard focus is.
    void type(const QString& text) {
        for (const QChar ch : text) {
            QTest::sendKeyEvent(QTest::Click, form.windowHandle(), Qt::Key_unknown, QString(ch),
                                Qt::NoModifier);
        }
    }
    void key(Qt::Key key) { QTest::keyClick(form.windowHandle(), key); }
    void tick() { emit form.Timer1->Timer(); }
    QString caption() const { return form.lblText ? form.lblText->Caption() : QString(); }

    // What the canvas raster would be with the text stamped at a label's place: the same raster
    // with the positioning point and the text drawn in the canvas's pen and font.
    static QImage expectedStamp(const PictureBox* canvas, const QImage& before, QPointF labelAt,
                                const QString& text) {
        PictureBox reference(nullptr);
        reference.Move(0, 0, canvas->Width(), canvas->Height());
        reference.setPicture(StdPicture(before));
        reference.setForeColor(canvas->ForeColor());
        reference.setFontName(canvas->FontName());
        reference.setFontSize(canvas->FontSize());
        reference.setDrawWidth(1);
        reference.setCurrentX(float(labelAt.x() + 1));
        reference.setCurrentY(float(labelAt.y() + 1));
        reference.Print(text);
        return reference.raster();
    }
};

// Pixels of an image inside a rectangle given in twips that are clearly red.
int redPixels(const QImage& image, QRect twips) {
    const QRect pixels(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15);
    int count = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() - c.green() > 80 && c.red() - c.blue() > 80;
        }
    }
    return count;
}

int differingPixels(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            count += a.pixel(x, y) != b.pixel(x, y);
        }
    }
    return count;
}

const QPoint First(3000, 4500);
const QPoint Second(9000, 7500);
const QPoint Third(6000, 1500);

} // namespace

class TstText : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("XDG_RUNTIME_DIR", QDir::tempPath().toLocal8Bit()); }

    // The word typed between two text clicks lands at the first place in the chosen colour;
    // the second click begins nothing, the third begins a new label where it is made.
    void wordStampedAtFirstClick() {
        TextFixture fx;
        QVERIFY(fx.ok);
        frmAnatomicalDiagram& f = fx.form;
        QTest::mouseClick(f.btnRed1, Qt::LeftButton);
        const QRect firstArea(First, QSize(3000, 600));
        const QRect secondArea(Second - QPoint(600, 600), QSize(3600, 1200));
        QCOMPARE(redPixels(f.Picture1->raster(), firstArea), 0);

        fx.click(f.Picture1, First);
        QVERIFY(f.lblText);
        QCOMPARE(f.lblText, f.lblArr(1));
        QCOMPARE(QPointF(f.lblText->Left(), f.lblText->Top()), QPointF(First));
        QVERIFY(f.lblText->isVisible());
        fx.type(QStringLiteral("Fracture"));
        fx.tick();
        QCOMPARE(fx.caption(), QStringLiteral("Fracture|"));
        QCOMPARE(redPixels(f.Picture1->raster(), firstArea), 0);

        fx.click(f.Picture1, Second);
        QVERIFY(!f.lblText);
        QVERIFY(!f.lblArr(1)->isVisible());
        QCOMPARE(f.lblArr.UBound(), 1);
        QVERIFY(redPixels(f.Picture1->raster(), firstArea) > 30);
        QCOMPARE(redPixels(f.Picture1->raster(), secondArea), 0);
        QCOMPARE(f.blnChangedFB, True);
        QCOMPARE(f.blnDirty, True);

        fx.click(f.Picture1, Third);
        QCOMPARE(f.lblText, f.lblArr(2));
        QCOMPARE(QPointF(f.lblText->Left(), f.lblText->Top()), QPointF(Third));
    }

    // What the label showed on the screen is what the stamp leaves in the raster, pixel for
    // pixel: no positioning dot beside it.
    void stampLandsWhereTheLabelShowed_data() {
        QTest::addColumn<QPoint>("place");
        QTest::addColumn<int>("dot");
        QTest::addColumn<bool>("red");
        QTest::newRow("size 10.25 black") << QPoint(1500, 3000) << 1 << false;
        QTest::newRow("size 8.25 red") << QPoint(7515, 6045) << 0 << true;
        QTest::newRow("size 24.25 red") << QPoint(4500, 9000) << 7 << true;
    }
    void stampLandsWhereTheLabelShowed() {
        QFETCH(QPoint, place);
        QFETCH(int, dot);
        QFETCH(bool, red);
        TextFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        f.cmdDot_Click(dot);
        if (red) {
            QTest::mouseClick(f.btnRed1, Qt::LeftButton);
        }
        fx.click(f.Picture1, place);
        fx.type(QStringLiteral("Abrasion 3 cm, left"));
        const QImage shown = f.Picture1->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage before = f.Picture1->raster();

        fx.click(f.Picture1, place);
        const QImage stamped = f.Picture1->raster();
        QVERIFY(differingPixels(before, stamped) > 40);
        QCOMPARE(differingPixels(shown, stamped), 0);
        QCOMPARE(stamped, TextFixture::expectedStamp(f.Picture1, before, QPointF(place),
                                                     QStringLiteral("Abrasion 3 cm, left")));
    }

    // Editing by keys, ticks and tool changes; what the label holds and what the stamp prints.
    // Steps: "t" a tick, "B" Backspace, "E" Enter, "D" Delete, "P" the pencil, "T" the text
    // tool, and ">text" typing.
    void editing_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("printed");
        using L = QStringList;
        QTest::newRow("plain") << L{">abc"} << "abc"
                               << "abc";
        QTest::newRow("typed bar between letters") << L{">a|b"} << "ab"
                                                   << "ab";
        QTest::newRow("typed bar at the end") << L{">a|"} << "a|"
                                              << "a";
        QTest::newRow("typed bar at the end, then a tick") << L{">a|", "t"} << "a"
                                                           << "a";
        QTest::newRow("backspace with cursor shown") << L{">abc", "t", "B"} << "ab"
                                                     << "ab";
        QTest::newRow("backspace with cursor hidden") << L{">abc", "t", "t", "B"} << "ab"
                                                      << "ab";
        QTest::newRow("backspace on empty label") << L{"B"} << ""
                                                  << "";
        QTest::newRow("cursor alone prints nothing") << L{"t"} << "|"
                                                     << "";
        QTest::newRow("backspace on cursor alone") << L{"t", "B"} << ""
                                                   << "";
        QTest::newRow("enter adds nothing") << L{">ab", "E", ">c"} << "abc"
                                            << "abc";
        QTest::newRow("enter removes the cursor") << L{">ab", "t", "E"} << "ab"
                                                  << "ab";
        QTest::newRow("keys under the pencil are ignored")
            << L{">ab", "P", ">cd", "B", "t", "T", ">e"} << "abe"
            << "abe";
        QTest::newRow("cursor stops in its phase under the pencil")
            << L{">ab", "t", "P", "t", "t", ">x"} << "ab|"
            << "ab";
        QTest::newRow("delete types nothing") << L{">ab", "t", "D"} << "ab|"
                                              << "ab";
        QTest::newRow("letters beyond ASCII") << L{">ñandú €5 Ωμ"} << "ñandú €5 Ωμ"
                                              << "ñandú €5 Ωμ";
        QTest::newRow("backspace removes a whole character beyond 16 bits") << L{">a𝛼", "B"} << "a"
                                                                            << "a";
        QTest::newRow("character beyond 16 bits") << L{">𝛼=1"} << "𝛼=1"
                                                  << "𝛼=1";
        // Control characters are no text: nothing is appended and the cursor stays as it was.
        QTest::newRow("escape types nothing") << L{">ab", "t", "Esc"} << "ab|"
                                              << "ab";
        QTest::newRow("control characters type nothing")
            << L{QStringLiteral(">a\x01\x1b\t\x7f\u0085\u009fb")} << "ab"
            << "ab";
    }
    void editing() {
        QFETCH(QStringList, steps);
        QFETCH(QString, caption);
        QFETCH(QString, printed);
        TextFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        fx.click(f.Picture1, First);
        for (const QString& step : steps) {
            if (step.startsWith(u'>')) {
                fx.type(step.mid(1));
            } else if (step == u"t") {
                fx.tick();
            } else if (step == u"B") {
                fx.key(Qt::Key_Backspace);
            } else if (step == u"E") {
                fx.key(Qt::Key_Return);
            } else if (step == u"Esc") {
                fx.key(Qt::Key_Escape);
            } else if (step == u"D") {
                // As X11 reports it: with DEL as its text.
                QTest::sendKeyEvent(QTest::Click, f.windowHandle(), Qt::Key_Delete,
                                    QStringLiteral("\x7f"), Qt::NoModifier);
            } else if (step == u"P") {
                QTest::mouseClick(f.btnPencil1, Qt::LeftButton);
            } else if (step == u"T") {
                QTest::mouseClick(f.btnText1, Qt::LeftButton);
            }
        }
        QTest::mouseClick(f.btnText1, Qt::LeftButton);
        QCOMPARE(fx.caption(), caption);

        const QImage before = f.Picture1->raster();
        Label* label = f.lblText;
        fx.click(f.Picture1, Second);
        QVERIFY(!f.lblText);
        if (printed.isEmpty()) {
            QCOMPARE(f.Picture1->raster(), before);
            QVERIFY(label->isVisible());
        } else {
            QCOMPARE(f.Picture1->raster(),
                     TextFixture::expectedStamp(f.Picture1, before, QPointF(First), printed));
            QVERIFY(!label->isVisible());
        }
    }

    // Accented letters composed by an input method (dead keys, compose) arrive as characters.
    void composedCharacters() {
        TextFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        fx.click(f.Picture1, First);
        fx.type(QStringLiteral("Jos"));
        QInputMethodEvent preedit(QStringLiteral("´"), {});
        QApplication::sendEvent(f.Picture1, &preedit);
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("é"));
        QApplication::sendEvent(f.Picture1, &commit);
        QCOMPARE(fx.caption(), QStringLiteral("José"));
    }

    // A text click is its release: a label begun by a press at one place and a release at
    // another stands, and is stamped, at the release point; the press point keeps nothing.
    void textClickTakesTheReleasePoint_data() {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("left") << Qt::LeftButton;
        QTest::newRow("right") << Qt::RightButton;
    }
    void textClickTakesTheReleasePoint() {
        QFETCH(Qt::MouseButton, button);
        TextFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        const QImage before = f.Picture1->raster();
        QTest::mousePress(f.Picture1, button, {}, EditorFixture::at(First.x(), First.y()));
        QMouseEvent drag(QEvent::MouseMove, QPointF(EditorFixture::at(Third.x(), Third.y())),
                         f.Picture1->mapToGlobal(QPointF(EditorFixture::at(Third.x(), Third.y()))),
                         Qt::NoButton, button, Qt::NoModifier);
        QApplication::sendEvent(f.Picture1, &drag);
        QTest::mouseRelease(f.Picture1, button, {}, EditorFixture::at(Third.x(), Third.y()));
        QVERIFY(f.lblText);
        QCOMPARE(QPointF(f.lblText->Left(), f.lblText->Top()), QPointF(Third));
        fx.type(QStringLiteral("Abrasion"));
        QTest::mousePress(f.Picture1, button, {}, EditorFixture::at(Second.x(), Second.y()));
        QTest::mouseRelease(f.Picture1, button, {}, EditorFixture::at(First.x(), First.y()));
        QVERIFY(!f.lblText);
        QCOMPARE(f.Picture1->raster(),
                 TextFixture::expectedStamp(f.Picture1, before, QPointF(Third), "Abrasion"));
    }

    // Characters made with AltGr, where the keyboard reports it as Ctrl+Alt, type like any
    // other; the access keys Alt+E and Alt+3 on the same keys still change tool and size.
    void altGrCharacters() {
        TextFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        fx.click(f.Picture1, First);
        const Qt::KeyboardModifiers altGr = Qt::ControlModifier | Qt::AltModifier;
        fx.type(QStringLiteral("a"));
        QTest::sendKeyEvent(QTest::Click, f.windowHandle(), Qt::Key_Q, QStringLiteral("@"), altGr);
        QTest::sendKeyEvent(QTest::Click, f.windowHandle(), Qt::Key_E, QStringLiteral("€"), altGr);
        QTest::sendKeyEvent(QTest::Click, f.windowHandle(), Qt::Key_3, QStringLiteral("#"), altGr);
        QCOMPARE(fx.caption(), QStringLiteral("a@€#"));
        QCOMPARE(f.strTool, QStringLiteral("Text"));
        QCOMPARE(int(f.intDotIndex), 1);
    }

    // The first tick shows the cursor at the click point; then it blinks, and stops under
    // another tool in whichever phase it was.
    void cursorBlinks() {
        TextFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        QCOMPARE(f.Timer1->Interval(), 500);
        QTest::mouseClick(f.btnRed1, Qt::LeftButton);
        fx.click(f.Picture1, First);
        const QRect cursorArea(First, QSize(150, 300));
        const auto shownRed = [&] { return redPixels(f.Picture1->grab().toImage(), cursorArea); };
        QCOMPARE(fx.caption(), QString());
        QCOMPARE(shownRed(), 0);

        fx.tick();
        QCOMPARE(fx.caption(), QStringLiteral("|"));
        fx.tick();
        QCOMPARE(fx.caption(), QString());
        fx.type(QStringLiteral("x"));
        fx.tick();
        QCOMPARE(fx.caption(), QStringLiteral("x|"));
        QVERIFY(shownRed() > 3);
        fx.tick();
        QCOMPARE(fx.caption(), QStringLiteral("x"));
        fx.tick();
        QTest::mouseClick(f.btnLine, Qt::LeftButton);
        fx.tick();
        QCOMPARE(fx.caption(), QStringLiteral("x|"));
        QTest::mouseClick(f.btnText1, Qt::LeftButton);
        fx.tick();
        QCOMPARE(fx.caption(), QStringLiteral("x"));
        // The window's own timer drives the same handler.
        f.Timer1->setEnabled(true);
        QTRY_COMPARE_WITH_TIMEOUT(fx.caption(), QStringLiteral("x|"), 2000);
    }

    // The label takes the selector's text size at the next key, Backspace and Enter included;
    // the colour of a label follows the last appended character, the stamp the pen at the end.
    void sizeAndColourFollowTheSelection() {
        TextFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        fx.click(f.Picture1, First);
        fx.type(QStringLiteral("ab"));
        QCOMPARE(f.lblText->FontSize(), 10.25);
        const double shortHeight = f.lblText->Height();

        QTest::keyClick(f.windowHandle(), Qt::Key_5, Qt::AltModifier);
        QTRY_COMPARE(f.dblFontSize, 16.25);
        QCOMPARE(f.lblText->FontSize(), 10.25);
        fx.key(Qt::Key_Return);
        QCOMPARE(f.lblText->FontSize(), 16.25);
        QVERIFY(f.lblText->Height() > shortHeight);

        QTest::mouseClick(f.btnRed1, Qt::LeftButton);
        QCOMPARE(f.lblText->ForeColor(), OLE_COLOR(vbBlack));
        const QImage before = f.Picture1->raster();
        fx.click(f.Picture1, Second);
        QCOMPARE(f.Picture1->FontSize(), 16.25);
        QVERIFY(redPixels(f.Picture1->raster(), QRect(First, QSize(1500, 600))) > 30);
        QCOMPARE(f.Picture1->raster(),
                 TextFixture::expectedStamp(f.Picture1, before, QPointF(First), "ab"));
    }

    // Keys with the text tool but no label being typed change nothing.
    void keysWithoutLabel() {
        TextFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        const QImage before = f.Picture1->raster();
        fx.type(QStringLiteral("abc"));
        fx.key(Qt::Key_Backspace);
        fx.tick();
        QVERIFY(!f.lblText);
        QCOMPARE(f.lblArr.UBound(), 0);
        QCOMPARE(f.lblArr(0)->Caption(), QString());
        QCOMPARE(f.Picture1->raster(), before);
    }

    // An unfinished label is never part of the canvas image; its text enters with the stamp.
    void labelNotInImageUntilStamped() {
        TextFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        const QImage before = f.Picture1->Image().image();
        fx.click(f.Picture1, First);
        fx.type(QStringLiteral("Contusion"));
        fx.tick();
        QCOMPARE(f.Picture1->Image().image(), before);
        QVERIFY(f.Picture1->grab().toImage().convertToFormat(QImage::Format_RGB32) != before);
        fx.click(f.Picture1, First);
        QVERIFY(f.Picture1->Image().image() != before);
    }

    // Right and middle clicks begin and end labels like left clicks.
    void anyButton_data() {
        QTest::addColumn<Qt::MouseButton>("begin");
        QTest::addColumn<Qt::MouseButton>("end");
        QTest::newRow("right, middle") << Qt::RightButton << Qt::MiddleButton;
        QTest::newRow("middle, right") << Qt::MiddleButton << Qt::RightButton;
    }
    void anyButton() {
        QFETCH(Qt::MouseButton, begin);
        QFETCH(Qt::MouseButton, end);
        TextFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        fx.click(f.Picture1, First, begin);
        QCOMPARE(f.lblText, f.lblArr(1));
        fx.type(QStringLiteral("R"));
        const QImage before = f.Picture1->raster();
        fx.click(f.Picture1, Second, end);
        QVERIFY(!f.lblText);
        QCOMPARE(f.Picture1->raster(),
                 TextFixture::expectedStamp(f.Picture1, before, QPointF(First), "R"));
    }

    // A label begun on one canvas and ended by a click on the other is stamped on its own
    // canvas at its own place, which counts as changed; the clicked canvas gets nothing.
    void endedFromTheOtherCanvas() {
        TextFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        fx.click(f.Picture1, First);
        fx.type(QStringLiteral("Burn"));
        Label* label = f.lblText;
        const QImage frontBefore = f.Picture1->raster();
        QTest::mouseClick(f.cmdSide, Qt::LeftButton);
        QVERIFY(f.Picture2->isVisible());
        QVERIFY(label->Visible());
        // Keys on the side canvas still reach the label.
        f.Picture2->setFocus();
        fx.type(QStringLiteral("s"));
        QCOMPARE(label->Caption(), QStringLiteral("Burns"));
        const QImage sideBefore = f.Picture2->raster();
        f.blnChangedFB = False;
        f.blnClearedFB = True;

        fx.click(f.Picture2, Second);
        QVERIFY(!f.lblText);
        QVERIFY(!label->Visible());
        QCOMPARE(f.Picture2->raster(), sideBefore);
        QCOMPARE(f.lblArr1.UBound(), 0);
        QCOMPARE(QPointF(f.lblArr1(0)->Left(), f.lblArr1(0)->Top()), QPointF(420, 1110));
        QCOMPARE(f.Picture1->raster(),
                 TextFixture::expectedStamp(f.Picture1, frontBefore, QPointF(First), "Burns"));
        QCOMPARE(f.blnChangedFB, True);
        QCOMPARE(f.blnClearedFB, False);
        QCOMPARE(f.blnChangedSide, True);

        fx.click(f.Picture2, Third);
        QCOMPARE(f.lblText, f.lblArr1(1));
    }

    // Whatever is used on the tool strip in the middle of a note, by access key or by mouse,
    // the keys typed afterwards still reach the note: on its own canvas, and on the other one
    // while that is shown. The note is begun on the canvas shown at first and ended by a click
    // on the canvas shown at the end. In "typed", a Tab key stands between the parts; it moves
    // the keyboard nowhere and types nothing.
    void noteKeepsTheKeysTypedAfterToolStripUse_data() {
        QTest::addColumn<bool>("side");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("typed");
        using L = QStringList;
        QTest::newRow("front, view access keys") << false << L{"Alt+L", "Alt+F"} << L{"cd"};
        QTest::newRow("side, view access keys") << true << L{"Alt+F", "Alt+L"} << L{"cd"};
        QTest::newRow("front, view buttons clicked")
            << false << L{"cmdSide", "cmdFrontBack"} << L{"cd"};
        QTest::newRow("side, view buttons clicked")
            << true << L{"cmdFrontBack", "cmdSide"} << L{"cd"};
        QTest::newRow("front, typed on the side view") << false << L{"Alt+L"} << L{"cd"};
        QTest::newRow("front, colour, tools and selector clicked")
            << false << L{"btnRed1", "btnPencil1", "btnText1", "FraOptDot", "btnBlack1"} << L{"cd"};
        QTest::newRow("side, colour, tools and selector keys")
            << true << L{"Alt+R", "Alt+D", "Alt+T", "Alt+3", "Alt+B"} << L{"cd"};
        QTest::newRow("front, spaces and tabs after the view keys")
            << false << L{"Alt+L", "Alt+F"} << L{"c d", " e"};
    }
    void noteKeepsTheKeysTypedAfterToolStripUse() {
        QFETCH(bool, side);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, typed);
        TextFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        if (side) {
            fx.useToolStrip(QStringLiteral("Alt+L"));
        }
        PictureBox* canvas = fx.shownCanvas();
        const QImage before = canvas->raster();
        fx.click(canvas, First);
        fx.type(QStringLiteral("ab"));
        fx.useToolStrip(steps);
        for (int i = 0; i < typed.size(); ++i) {
            if (i > 0) {
                fx.key(Qt::Key_Tab);
            }
            fx.type(typed[i]);
        }
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(fx.shownCanvas()));
        const QString text = QStringLiteral("ab") + typed.join(QString());
        QCOMPARE(fx.caption(), text);

        fx.click(fx.shownCanvas(), Second);
        QVERIFY(!f.lblText);
        QCOMPARE(canvas->raster(),
                 TextFixture::expectedStamp(canvas, before, QPointF(First), text));
    }

    // A canvas whose label index would pass 32767 begins no more labels; the other canvas
    // still does.
    void labelIndexLimit() {
        TextFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        f.lblArr.Load(32767);
        const QImage before = f.Picture1->raster();
        fx.click(f.Picture1, First);
        QVERIFY(!f.lblText);
        QCOMPARE(f.lblArr.UBound(), 32767);
        QCOMPARE(f.blnChangedFB, True);
        fx.type(QStringLiteral("abc"));
        fx.click(f.Picture1, First);
        QVERIFY(!f.lblText);
        QCOMPARE(f.Picture1->raster(), before);

        QTest::mouseClick(f.cmdSide, Qt::LeftButton);
        fx.click(f.Picture2, First);
        QCOMPARE(f.lblText, f.lblArr1(1));
    }
};

QTEST_MAIN(TstText)
#include "tst_text.moc"
