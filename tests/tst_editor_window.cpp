// The editor window as laid out and as start-up leaves it.
#include "support/editor_fixture.h"

#include "platform/toolkit/msg_box.h"
#include "support/message_recorder.h"
#include "support/printer_recording.h"

#include <QAccessible>
#include <QKeySequence>
#include <QSignalSpy>

#include <QtTest>

using namespace talven;
using namespace talven::toolkit;

// Drives a real frmAnatomicalDiagram window and checks its layout, its start state, how it closes
// and what it tells a screen reader. Apart from the reopening test and the two modal ones, each
// test builds its own EditorFixture with a department code, so no form state passes between them.
// Qt Test pairs a slot X with X_data and runs X once per row. Message boxes are answered by a
// responder that is process-wide state: a test installs its own before the action that asks and
// puts the previous one back afterwards. Results that arrive through the event loop are polled
// with the QTRY macros instead of being compared at once.
class TstEditorWindow : public QObject {
    Q_OBJECT
private slots:
    void windowAndCanvases() {
        EditorFixture fx(QStringLiteral("XX"));
        QVERIFY(fx.ok);
        frmAnatomicalDiagram& f = fx.form;
        // The empty database has no details of the admission: its number alone.
        QCOMPARE(f.windowTitle(), QStringLiteral("Anatomical Diagram - Admission A-TEST-1"));
        // Fifteen twips make one pixel here: 14985 / 15 = 999 and 11115 / 15 = 741. The same ratio
        // turns the 15000 x 11280 canvas into its 1000 x 752 raster below.
        QCOMPARE(f.size(), QSize(999, 741)); // 14985 x 11115 twips
        QCOMPARE(f.Picture1->Left(), 60.0);
        QCOMPARE(f.Picture1->Top(), 1080.0);
        QCOMPARE(f.Picture1->Width(), 15000.0);
        QCOMPARE(f.Picture1->Height(), 11280.0);
        QCOMPARE(f.Picture1->raster().size(), QSize(1000, 752));
        QVERIFY(f.Picture1->Visible());
        // The side canvas takes the front canvas's size and top, 60 twips further left.
        QCOMPARE(f.Picture2->Left(), 0.0);
        QCOMPARE(f.Picture2->Top(), 1080.0);
        QCOMPARE(f.Picture2->Width(), 15000.0);
        QCOMPARE(f.Picture2->Height(), 11280.0);
        QCOMPARE(f.Picture2->raster().size(), QSize(1000, 752));
        QVERIFY(!f.Picture2->Visible());
        // Focus is given only once the window has become active, which happens through the event
        // loop, hence the polling compare.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.Picture1));
    }

    // Picture1 heads the tab order and Picture2 follows; no other control takes the keyboard by
    // Tab, so Tab on the shown canvas leaves the keyboard there.
    void canvasesHeadTheTabOrder() {
        EditorFixture fx(QStringLiteral("XX"));
        frmAnatomicalDiagram& f = fx.form;
        // The focus chain is a ring through the form. The walk skips widgets that Tab cannot reach
        // and stops at the form itself, so with no Tab stop at all the compare below fails instead
        // of the loop running for ever.
        QWidget* first = f.nextInFocusChain();
        while (first != &f && !(first->focusPolicy() & Qt::TabFocus)) {
            first = first->nextInFocusChain();
        }
        QCOMPARE(first, static_cast<QWidget*>(f.Picture1));
        QCOMPARE(f.Picture1->nextInFocusChain(), static_cast<QWidget*>(f.Picture2));
        // Covers the rest of the ring, from Picture2 back round to the form. What lies between the
        // form and Picture1 was already found to be without a Tab stop by the first loop, so the
        // two loops together check the whole chain.
        for (QWidget* w = f.Picture2->nextInFocusChain(); w != &f; w = w->nextInFocusChain()) {
            QVERIFY2(!(w->focusPolicy() & Qt::TabFocus), qPrintable(w->objectName()));
        }
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.Picture1));
        // The key goes to the native window, not to a widget, so Qt itself picks the receiver by
        // focus. Picture2 is a Tab stop too but hidden at this point, and Qt passes over hidden
        // widgets, which leaves Picture1 as the only stop.
        QTest::keyClick(f.windowHandle(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.Picture1));
    }

    // Positions and sizes are in twips, relative to the strip Picture3. The arial column decides
    // only the expected point size, 9.75 or 8.25; the family must be Arial in every row.
    void toolStripControls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("arial");
        QTest::newRow("btnEraser1") << "btnEraser1" << QRect(0, 240, 375, 705) << "&E" << true;
        QTest::newRow("btnText1") << "btnText1" << QRect(360, 240, 405, 705) << "&T" << true;
        QTest::newRow("btnPencil1") << "btnPencil1" << QRect(750, 240, 375, 705) << "&D" << true;
        QTest::newRow("btnLine") << "btnLine" << QRect(1110, 240, 375, 705) << "&W" << false;
        QTest::newRow("btnRed1") << "btnRed1" << QRect(1470, 240, 375, 705) << "&R" << true;
        QTest::newRow("btnBlack1") << "btnBlack1" << QRect(1830, 240, 375, 705) << "&B" << true;
        QTest::newRow("cmdClear") << "cmdClear" << QRect(3630, 300, 1515, 615) << "&Clear" << true;
        QTest::newRow("cmdFrontBack")
            << "cmdFrontBack" << QRect(5130, 300, 1515, 615) << "&Front and Back" << true;
        QTest::newRow("cmdSide") << "cmdSide" << QRect(6630, 300, 1515, 615) << "&Left and Right"
                                 << true;
        QTest::newRow("cmdSave") << "cmdSave" << QRect(8280, 60, 2505, 525) << "&Save" << true;
        QTest::newRow("cmdPrintFrontBack") << "cmdPrintFrontBack" << QRect(8280, 570, 2505, 345)
                                           << "&Print Front and Back Views Only" << false;
        QTest::newRow("cmdSavePrintClose")
            << "cmdSavePrintClose" << QRect(10770, 60, 2265, 525) << "S&ave Print && Close" << true;
        QTest::newRow("cmdPrintSide")
            << "cmdPrintSide" << QRect(10770, 570, 2265, 345) << "Print Side &Views Only" << false;
        QTest::newRow("cmdExit") << "cmdExit" << QRect(13170, 60, 1515, 855) << "E&xit" << true;
    }
    void toolStripControls() {
        QFETCH(QString, name);
        QFETCH(QRect, twips);
        QFETCH(QString, caption);
        QFETCH(bool, arial);
        EditorFixture fx(QStringLiteral("XX"));
        auto* button = fx.form.findChild<QAbstractButton*>(name);
        QVERIFY2(button, qPrintable(name));
        QCOMPARE(button->parentWidget(), static_cast<QWidget*>(fx.form.Picture3));
        QCOMPARE(button->text(), caption);
        // Positions are cut down to whole pixels and sizes rounded to the nearest: a width of 2505
        // gives (2505 + 7) / 15 = 167. All the values in the table are multiples of 15, so both
        // ways come out exact; a new row that is not a multiple would show the difference.
        QCOMPARE(button->geometry(), QRect(twips.x() / 15, twips.y() / 15, (twips.width() + 7) / 15,
                                           (twips.height() + 7) / 15));
        QCOMPARE(button->font().family(), QStringLiteral("Arial"));
        QCOMPARE(button->font().pointSizeF(), arial ? 9.75 : 8.25);
        QVERIFY(button->toolTip().isEmpty());
    }

    void selectorAndLabels() {
        EditorFixture fx(QStringLiteral("XX"));
        frmAnatomicalDiagram& f = fx.form;
        QCOMPARE(f.Label3->Caption(), QStringLiteral("Tools"));
        QVERIFY(f.Label3->font().bold());
        QCOMPARE(f.FraOptDot->Left(), 2190.0);
        QCOMPARE(f.FraOptDot->Width(), 1335.0);
        // The control arrays count from 0, so an upper bound of 7 means eight dots, and cmdDot(i)
        // below carries the caption i + 1: index 0 is "&1", index 7 is "&8".
        QCOMPARE(f.shpDot.UBound(), 7);
        QCOMPARE(f.shpDot(3)->ShapeKind(), vbShapeSquare);
        QCOMPARE(f.shpDot(5)->ShapeKind(), vbShapeCircle);
        QCOMPARE(f.shpDot(0)->FillColor(), vbWhite);
        QCOMPARE(f.shpDot(7)->FillColor(), vbBlack);
        QCOMPARE(f.shpDot(7)->Width(), 135.0);
        QCOMPARE(f.lblDot->Left(), 390.0);
        QCOMPARE(f.lblDot->Top(), 180.0);
        QCOMPARE(f.lblDot->BorderStyle(), 1);
        // Only element 0 exists at the start. It is the empty, auto-sizing first label of each
        // array; further elements are loaded at run time, as secondOpeningStartsAfresh does for
        // both arrays.
        QCOMPARE(f.lblArr.UBound(), 0);
        QCOMPARE(f.lblArr1.UBound(), 0);
        QVERIFY(f.lblArr(0)->AutoSize());
        QVERIFY(f.lblArr1(0)->AutoSize());
        QVERIFY(f.lblArr(0)->Caption().isEmpty());
        QVERIFY(!f.Line1->Visible());
        QCOMPARE(f.Line1->X1(), 7650.f);
        QCOMPARE(f.Line2->Y2(), 3240.f);
        QCOMPARE(f.Line1->BorderWidth(), 2);
        // The shortcut buttons lie below the client area.
        QCOMPARE(f.cmdDot.UBound(), 7);
        for (int i = 0; i <= 7; ++i) {
            QCOMPARE(f.cmdDot(i)->Caption(), QStringLiteral("&%1").arg(i + 1));
            // 11115 twips is the client height, 741 pixels. The buttons are placed out of sight
            // and not hidden because Qt does not deliver an access key to a hidden button;
            // drawingStateIsTold depends on Alt+5 still working.
            QVERIFY(f.cmdDot(i)->Top() > 11115);
        }
        QVERIFY(f.Timer1->Enabled());
        QCOMPARE(f.Timer1->Interval(), 500);
    }

    void picturesCarried() {
        EditorFixture fx(QStringLiteral("XX"));
        frmAnatomicalDiagram& f = fx.form;
        QCOMPARE(f.Image1.Picture().image().size(), QSize(800, 600));
        QCOMPARE(f.Image2.Picture().image().size(), QSize(800, 600));
        // Image3 to Image5 are pointer pictures, so their hot spots matter more than their sizes.
        // The (12, 24) of Image3 is the hot spot that the canvases' MouseIcon must show while the
        // start tool, the pencil, is current.
        QCOMPARE(f.Image3.Picture().hotSpot(), QPoint(12, 24));
        QCOMPARE(f.Image4.Picture().hotSpot(), QPoint(8, 21));
        QCOMPARE(f.Image5.Picture().hotSpot(), QPoint(0, 0));
        QCOMPARE(f.btnRed1->Picture().image().size(), QSize(26, 22));
    }

    void startStateFields() {
        EditorFixture fx(QStringLiteral("XX"));
        frmAnatomicalDiagram& f = fx.form;
        QCOMPARE(f.strTool, QStringLiteral("Pencil"));
        QCOMPARE(f.strColor, QStringLiteral("0"));
        // The pen width is one more than the dot index: index 1 stands for width 2. The text size
        // moves with the same selector, from 10.25 points at width 2 to 16.25 at width 5, as
        // drawingStateIsTold checks.
        QCOMPARE(f.intDrawWidth, std::int16_t(2));
        QCOMPARE(f.intDotIndex, std::int16_t(1));
        QCOMPARE(f.dblFontSize, 10.25);
        QCOMPARE(f.Picture1->FontSize(), 10.25);
        QCOMPARE(f.Picture2->FontSize(), 10.25);
        QCOMPARE(f.Picture1->ForeColor(), vbBlack);
        QCOMPARE(f.Picture1->MousePointer(), vbCustom);
        QCOMPARE(f.Picture2->MouseIcon().hotSpot(), QPoint(12, 24));
        QVERIFY(f.lblText == nullptr);
        // A freshly opened window must not count as changed, cleared, saved or marked for
        // printing; a flag left set here would affect what closing asks and what a save does.
        for (VBBoolean flag : {f.blnChangedFB, f.blnChangedSide, f.blnClearedFB, f.blnClearedSide,
                               f.blnDirty, f.blnSaveOK, f.blnPrintFB, f.blnPrintSide}) {
            QCOMPARE(flag, False);
        }
        QCOMPARE(f.dtExamDate, zeroDate());
        QVERIFY(!f.strDrive.isEmpty());
        // The temp folder on strDrive has to be there once the window is up, so this looks at the
        // disk and not just at the string.
        QVERIFY(QDir(f.strDrive + QStringLiteral("/temp")).exists());
    }

    void canvasesByDepartment_data() {
        QTest::addColumn<QString>("department");
        QTest::addColumn<QColor>("background");
        // The department code is matched with its case: "er" and "Er" get the plain black canvas
        // of an unknown department, not the templates that "ER" gets in erShowsTemplatesStretched.
        QTest::newRow("OR without stored images") << "OR" << QColor(Qt::white);
        QTest::newRow("other department") << "MED" << QColor(Qt::black);
        QTest::newRow("lower-case er") << "er" << QColor(Qt::black);
        QTest::newRow("Er") << "Er" << QColor(Qt::black);
        QTest::newRow("empty") << "" << QColor(Qt::black);
    }
    void canvasesByDepartment() {
        QFETCH(QString, department);
        QFETCH(QColor, background);
        EditorFixture fx(department);
        for (PictureBox* canvas : {fx.form.Picture1, fx.form.Picture2}) {
            QCOMPARE(EditorFixture::pixelAt(canvas, 150, 150), background);
            // Coordinates are in twips: 14900 / 15 = 993 and 11200 / 15 = 746, close to the bottom
            // right corner of the 1000 x 752 raster. With the point near the top left, this shows
            // that the background reaches across the canvas.
            QCOMPARE(EditorFixture::pixelAt(canvas, 14900, 11200), background);
            QVERIFY(canvas->Picture().isNull());
        }
    }

    void erShowsTemplatesStretched() {
        EditorFixture fx(QStringLiteral("ER"));
        frmAnatomicalDiagram& f = fx.form;
        // Stretched: the template's own size would leave the right and bottom black.
        for (PictureBox* canvas : {f.Picture1, f.Picture2}) {
            // Pixel (998, 751), on the last row of the raster. An 800 x 600 template drawn at its
            // own size would end well short of it.
            QCOMPARE(EditorFixture::pixelAt(canvas, 14970, 11265), QColor(Qt::white));
            QVERIFY(!canvas->Picture().isNull());
        }
        const QImage expected = f.Image1.Picture().image().scaled(1000, 752, Qt::IgnoreAspectRatio,
                                                                  Qt::SmoothTransformation);
        // Every fourth pixel each way gives 250 x 188 = 47000 samples. Fewer than 200 of them,
        // about 0.4 percent, may differ by more than 64 grey levels, which leaves room for another
        // smoothing along the lines but not for a shifted or unstretched picture.
        int differing = 0;
        for (int y = 0; y < 752; y += 4) {
            for (int x = 0; x < 1000; x += 4) {
                differing += qAbs(qGray(expected.pixel(x, y)) -
                                  qGray(f.Picture1->raster().pixel(x, y))) > 64;
            }
        }
        QVERIFY2(differing < 200, qPrintable(QString::number(differing)));
        // Putting the templates on the canvases is not a user's change and must not set the flags,
        // or an untouched window would count as an unsaved drawing.
        QCOMPARE(f.blnChangedFB, False);
        QCOMPARE(f.blnDirty, False);
    }

    // The window object is reused; nothing of a closed showing may reach the next one.
    void secondOpeningStartsAfresh() {
        frmAnatomicalDiagram form;
        // The department has to be set before Show, since it decides what the canvases hold once
        // the window is up. "MED" gives plain black canvases, so any leftover drawing stands out
        // in the pixel check at the end.
        objAD()->mvarDepartment = QStringLiteral("MED");
        form.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Change what the tools, the selector, the views and the text change.
        QTest::mouseClick(form.btnRed1, Qt::LeftButton);
        form.cmdDot_Click(7);
        form.Picture1->Line(1500, 1500, 6000, 1500);
        form.Picture2->Line(1500, 1500, 6000, 1500);
        QTest::mouseClick(form.btnLine, Qt::LeftButton);
        // No release follows, so the window is left in the middle of a straight line, with Line1
        // visible and moved away from its designed place.
        QTest::mousePress(form.Picture1, Qt::RightButton, {}, QPoint(300, 300));
        QVERIFY(form.Line1->Visible());
        QTest::mouseClick(form.btnText1, Qt::LeftButton);
        // With the text tool a click loads a new label, lblArr(1), and the keys typed next go into
        // a text that is never finished before the unload.
        QTest::mouseClick(form.Picture1, Qt::LeftButton, {}, QPoint(400, 400));
        QTest::keyClicks(form.Picture1, QStringLiteral("left behind"));
        QVERIFY(form.lblArr.UBound() == 1);
        QTest::mouseClick(form.cmdSide, Qt::LeftButton);
        // Loaded directly, because the text above was placed on the front canvas and only made
        // lblArr grow. Without this the later check that lblArr1 is back to element 0 would prove
        // nothing.
        form.lblArr1.Load(1);
        form.Unload();
        QTRY_VERIFY(!form.isLoaded());
        QVERIFY(!form.Timer1->Enabled());

        // The unsaved drawing is offered once; discarded, it leaves nothing behind.
        QStringList asked;
        // Installed before the second Show, because the question about the unsaved drawing comes
        // up as part of that showing. The lambda holds a reference to the local list, so the
        // previous responder must be back before the test returns.
        const MsgBoxResponder previous = setMsgBoxResponder([&](const MsgBoxRequest& request) {
            asked << request.prompt;
            return vbNo;
        });
        form.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_COMPARE(asked.size(), 1);
        setMsgBoxResponder(previous);
        QCOMPARE(form.blnDirty, False);
        QCOMPARE(form.blnChangedFB, False);
        QCOMPARE(form.intDotIndex, std::int16_t(1));
        QCOMPARE(form.intDrawWidth, std::int16_t(2));
        QCOMPARE(form.strTool, QStringLiteral("Pencil"));
        QCOMPARE(form.strColor, QStringLiteral("0"));
        QVERIFY(form.lblText == nullptr);
        QCOMPARE(form.lblArr.UBound(), 0);
        QCOMPARE(form.lblArr1.UBound(), 0);
        QVERIFY(form.lblArr(0)->Caption().isEmpty());
        // Counts the label objects themselves, as an upper bound of 0 alone would not show labels
        // that were dropped from an array but not deleted. With lblArr(1) and lblArr1(1) left over
        // there would be 6.
        QCOMPARE(form.findChildren<Label*>().size(), 4); // Label3, lblDot, lblArr(0), lblArr1(0)
        QVERIFY(form.Picture1->Visible());
        QVERIFY(!form.Picture2->Visible());
        QVERIFY(!form.Line1->Visible());
        QCOMPARE(form.Line1->X1(), 7650.f);
        QCOMPARE(form.Line1->BorderWidth(), 2);
        QCOMPARE(form.Line1->BorderColor(), vbWindowText);
        QCOMPARE(form.lblDot->Left(), 390.0);
        QCOMPARE(form.lblDot->Top(), 180.0);
        QCOMPARE(form.shpDot(7)->FillColor(), vbBlack);
        QCOMPARE(form.shpDot(0)->FillColor(), vbWhite);
        QCOMPARE(form.Picture1->ForeColor(), vbBlack);
        QCOMPARE(form.Picture1->MouseIcon().hotSpot(), QPoint(12, 24));
        QCOMPARE(form.Picture1->FontSize(), 10.25);
        QCOMPARE(form.Picture2->Width(), 15000.0);
        // Samples a grid of 143 x 108 points on each canvas; all must be the black background of
        // "MED".
        for (PictureBox* canvas : {form.Picture1, form.Picture2}) {
            for (int x = 0; x < 1000; x += 7) {
                for (int y = 0; y < 752; y += 7) {
                    QCOMPARE(canvas->raster().pixelColor(x, y), QColor(Qt::black));
                }
            }
        }
        QVERIFY(form.Timer1->Enabled());
        form.Unload();
        QTRY_VERIFY(!form.isLoaded());
    }

    void escapeDoesNotCloseButCloseBoxUnloads() {
        EditorFixture fx(QStringLiteral("XX"));
        QTest::keyClick(&fx.form, Qt::Key_Escape);
        // Gives a close that was merely queued the chance to happen, so that the visibility check
        // does not pass too early.
        QCoreApplication::processEvents();
        QVERIFY(fx.form.isVisible());
        // Closing must unload the form and not just hide it, so the test asks isLoaded and not
        // isVisible.
        fx.form.close();
        QTRY_VERIFY(!fx.form.isLoaded());
    }

    void handlerFailureIsShownAndTheWindowStays() {
        EditorFixture fx(QStringLiteral("XX"));
        QStringList shown;
        const MsgBoxResponder previous = setMsgBoxResponder([&](const MsgBoxRequest& request) {
            shown << request.prompt;
            return vbOK;
        });
        // strColor holds a number as text, "0" at the start. Text that is no number makes the
        // handler of the pencil button fail on the conversion, which must end in exactly one
        // message and an open window.
        fx.form.strColor = QStringLiteral("not a colour");
        QTest::mouseClick(fx.form.btnPencil1, Qt::LeftButton);
        setMsgBoxResponder(previous);
        QCOMPARE(shown, QStringList{QStringLiteral("Type mismatch")});
        QVERIFY(fx.form.isLoaded());
        QVERIFY(fx.form.isVisible());
    }

    void exitAccessKeyClosesAnUnchangedWindow() {
        EditorFixture fx(QStringLiteral("XX"));
        fx.form.activateWindow();
        // Access keys act only in the active window, and activation is asynchronous, so it is
        // awaited before the key is sent.
        QVERIFY(QTest::qWaitForWindowActive(&fx.form));
        QTest::keyClick(fx.form.Picture1, Qt::Key_X, Qt::AltModifier);
        QTRY_VERIFY(!fx.form.isLoaded());
    }

    // Every pointer move reaches the canvas while the editor is open; the host's setting is back
    // when it closes.
    void pointerMovesAreNotMergedWhileOpen() {
        // Both host settings are needed: true shows that the editor switches merging off and back
        // on, false that closing restores the earlier value and does not simply switch merging on.
        for (const bool hostSetting : {true, false}) {
            QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, hostSetting);
            {
                // The inner block ends the fixture's life, and with it the open editor, before the
                // setting is compared again.
                EditorFixture fx(QStringLiteral("XX"));
                QVERIFY(!QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents));
            }
            QCOMPARE(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents),
                     hostSetting);
        }
        // The attribute belongs to the whole application, so the last round's false would
        // otherwise carry over into the tests that follow.
        QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, true);
    }

    // When the save fails, Yes must not close the window over the drawing.
    void exitYesWithAFailingSaveKeepsTheDrawing() {
        EditorFixture fx(QStringLiteral("XX"));
        QTest::mouseClick(fx.form.Picture1, Qt::LeftButton, {}, QPoint(300, 300));
        QCOMPARE(fx.form.blnDirty, True);
        // Closed only after the drawing exists, so that the save started by the exit button is the
        // step that fails.
        fx.database.db().close();
        QStringList shown;
        const MsgBoxResponder previous = setMsgBoxResponder([&](const MsgBoxRequest& request) {
            shown << request.prompt;
            // The prompt is recorded first, so the size is 1 while the first question is being
            // answered: it gets Yes, and the failure message after it gets OK.
            return shown.size() == 1 ? vbYes : vbOK;
        });
        QTest::mouseClick(fx.form.cmdExit, Qt::LeftButton);
        setMsgBoxResponder(previous);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1], QStringLiteral("Operation is not allowed when the object is closed.\n\n"
                                          "The drawing stays in the window; Save tries again."));
        QVERIFY(fx.form.isLoaded());
        // Both flags must survive the failed save; they are what marks the drawing as still
        // unsaved for another try.
        QCOMPARE(fx.form.blnChangedFB, True);
        QCOMPARE(fx.form.blnDirty, True);
    }

    // The native window destroyed from outside, not closed: the modal showing returns as after
    // a close, and the next showing opens a window that works.
    void modalShowingReturnsWhenItsNativeWindowIsDestroyed() {
        frmAnatomicalDiagram form;
        objAD()->mvarDepartment = QStringLiteral("XX");
        bool destroyed = false;
        // ShowModal blocks until the window is gone, so the action is scheduled beforehand and
        // runs inside the modal loop. A failing QVERIFY in the lambda leaves only the lambda; the
        // flag set on its last line lets the test see from outside that all of it ran.
        QTimer::singleShot(50, &form, [&] {
            QVERIFY(form.windowHandle() && form.windowHandle()->handle());
            form.windowHandle()->destroy();
            destroyed = true;
        });
        form.ShowModal();
        QVERIFY(destroyed);
        QVERIFY(!form.isLoaded());
        QVERIFY(!form.isVisible());

        bool exposed = false;
        QTimer::singleShot(50, &form, [&] {
            exposed = QTest::qWaitForWindowExposed(&form);
            // The click makes the drawing dirty, so the exit by Alt+X has to go through the
            // question, which the responder answers with No. If the reopened window took no mouse
            // or keyboard input, ShowModal would not return.
            QTest::mouseClick(form.Picture1, Qt::LeftButton, {}, QPoint(300, 300));
            QTest::keyClick(form.windowHandle(), Qt::Key_X, Qt::AltModifier);
        });
        const MsgBoxResponder previous =
            setMsgBoxResponder([](const MsgBoxRequest&) { return vbNo; });
        form.ShowModal();
        setMsgBoxResponder(previous);
        QVERIFY(exposed);
        QVERIFY(!form.isLoaded());
    }

    void modalShowingReturnsWhenUnloaded() {
        frmAnatomicalDiagram form;
        objAD()->mvarDepartment = QStringLiteral("XX");
        // The exit button is clicked from inside the modal loop; unloading the form must also end
        // that loop, or ShowModal never comes back.
        QTimer::singleShot(50, &form, [&form] { form.cmdExit->click(); });
        form.ShowModal();
        QVERIFY(!form.isLoaded());
        QVERIFY(!form.isVisible());
    }

    // Every access key of the window belongs to one control, and the two print buttons have
    // theirs: Alt+P and Alt+V press them from the keyboard.
    void accessKeysAreUniqueAndReachThePrintButtons() {
        EditorFixture fx(QStringLiteral("XX"));
        QVERIFY(fx.ok);
        QHash<int, QString> owners;
        for (QAbstractButton* button : fx.form.findChildren<QAbstractButton*>()) {
            // The key is Alt plus the letter after a single ampersand, and empty for a text
            // without one. A double ampersand is a literal character, so "S&ave Print && Close"
            // gives Alt+A. The digits of the hidden pen width buttons take part in the comparison
            // as well.
            const QKeySequence key = QKeySequence::mnemonic(button->text());
            if (key.isEmpty()) {
                continue;
            }
            QVERIFY2(!owners.contains(key[0].toCombined()),
                     qPrintable(button->objectName() + " shares its key with " +
                                owners.value(key[0].toCombined())));
            owners.insert(key[0].toCombined(), button->objectName());
        }
        QCOMPARE(owners.value((Qt::ALT | Qt::Key_P).toCombined()),
                 QStringLiteral("cmdPrintFrontBack"));
        QCOMPARE(owners.value((Qt::ALT | Qt::Key_V).toCombined()), QStringLiteral("cmdPrintSide"));

        // Both objects are created before the first key and live to the end of the test, because
        // the keys press the real print buttons and so run their handlers.
        PrinterRecording printer;
        MessageRecorder messages;
        for (const auto& [key, button] :
             {std::pair{Qt::Key_P, fx.form.cmdPrintFrontBack}, {Qt::Key_V, fx.form.cmdPrintSide}}) {
            QSignalSpy clicked(button, &QAbstractButton::clicked);
            fx.form.activateWindow();
            QTest::keyClick(fx.form.windowHandle(), key, Qt::AltModifier);
            // Qt answers an access key with an animated click: the button goes down and clicked
            // follows a moment later, so the signal is awaited and not expected at once.
            QTRY_COMPARE_WITH_TIMEOUT(clicked.size(), 1, 5000);
        }
    }

    // What a screen reader reads: every control's name and description, not its one-letter
    // caption; nothing of the hidden pen width shortcuts.
    void accessibleNames_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("eraser") << "btnEraser1"
                                << "Eraser";
        QTest::newRow("text") << "btnText1"
                              << "Text";
        QTest::newRow("pencil") << "btnPencil1"
                                << "Pencil";
        QTest::newRow("line") << "btnLine"
                              << "Straight line";
        QTest::newRow("red") << "btnRed1"
                             << "Red";
        QTest::newRow("black") << "btnBlack1"
                               << "Black";
        QTest::newRow("selector") << "FraOptDot"
                                  << "Pen width and text size";
        // The dots have no caption to fall back on, so each gets a name from its number, index +
        // 1. They are found by object name, which includes the index in brackets.
        QTest::newRow("dot 1") << "shpDot(0)"
                               << "Pen width 1";
        QTest::newRow("dot 8") << "shpDot(7)"
                               << "Pen width 8";
        QTest::newRow("front canvas") << "Picture1"
                                      << "Front and back views";
        QTest::newRow("side canvas") << "Picture2"
                                     << "Left and right side views";
        QTest::newRow("print front") << "cmdPrintFrontBack"
                                     << "Print Front and Back Views Only";
        QTest::newRow("print side") << "cmdPrintSide"
                                    << "Print Side Views Only";
        QTest::newRow("save print close") << "cmdSavePrintClose"
                                          << "Save Print & Close";
        QTest::newRow("exit") << "cmdExit"
                              << "Exit";
    }
    void accessibleNames() {
        QFETCH(QString, control);
        QFETCH(QString, name);
        EditorFixture fx(QStringLiteral("XX"));
        auto* widget = fx.form.findChild<QWidget*>(control);
        QVERIFY2(widget, qPrintable(control));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        // The only control among the rows that may report itself invisible is the side canvas,
        // since the front view is the one shown at the start.
        QCOMPARE(bool(accessible->state().invisible), widget == fx.form.Picture2); // not shown
        if (qobject_cast<QAbstractButton*>(widget) || widget == fx.form.FraOptDot ||
            widget == fx.form.Picture1) {
            // A description is demanded of the buttons, the selector and the front canvas; rows
            // such as the single dots are checked for their name alone.
            QVERIFY2(!accessible->text(QAccessible::Description).isEmpty(), "no description");
        }
    }

    void hiddenShortcutsAreNotPresented() {
        EditorFixture fx(QStringLiteral("XX"));
        for (int i = 0; i <= fx.form.cmdDot.UBound(); ++i) {
            QAccessibleInterface* accessible =
                QAccessible::queryAccessibleInterface(fx.form.cmdDot(i));
            QVERIFY(accessible);
            // These buttons are on screen as far as Qt is concerned, just outside the client area,
            // so their invisible and unfocusable state has to be reported on purpose. Otherwise a
            // screen reader would offer eight controls that nobody can see.
            QVERIFY(accessible->state().invisible);
            QVERIFY(!accessible->state().focusable);
        }
    }

    // The current tool, colour and width, which only the pointer and the white dot show, are
    // told on the canvases, and follow every change, by key or click.
    void drawingStateIsTold() {
        EditorFixture fx(QStringLiteral("XX"));
        frmAnatomicalDiagram& f = fx.form;
        // Asks the interface anew on each call, so every compare reads the description as it is at
        // that moment.
        const auto told = [&] {
            return QAccessible::queryAccessibleInterface(f.Picture1)
                ->text(QAccessible::Description);
        };
        QCOMPARE(told(), QStringLiteral("Tool: pencil, colour: black, pen width 2, text size 10.25 "
                                        "points."));
        f.activateWindow();
        // Red, straight line, then width 5 through cmdDot(4). Each key sets off an animated click
        // that finishes later, so only the sum of all three changes is awaited.
        QTest::keyClick(f.windowHandle(), Qt::Key_R, Qt::AltModifier);
        QTest::keyClick(f.windowHandle(), Qt::Key_W, Qt::AltModifier);
        QTest::keyClick(f.windowHandle(), Qt::Key_5, Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(told(),
                                  QStringLiteral("Tool: straight line, colour: red, pen width 5, "
                                                 "text size 16.25 points."),
                                  5000);
        // A mouse click runs its handler before it returns, so this compare needs no polling.
        // Choosing the eraser changes the tool alone; colour, width and text size stay.
        QTest::mouseClick(f.btnEraser1, Qt::LeftButton);
        QCOMPARE(told(), QStringLiteral("Tool: eraser, colour: red, pen width 5, text size 16.25 "
                                        "points."));
        // The hidden side canvas is kept up to date as well, so its text is already right when the
        // view is switched.
        QCOMPARE(QAccessible::queryAccessibleInterface(f.Picture2)->text(QAccessible::Description),
                 told());
    }
};

// Supplies main with an application object and runs the slots in the order of their declaration.
// The moc include after it is required because a Q_OBJECT class is declared in this source file
// and not in a header.
QTEST_MAIN(TstEditorWindow)
#include "tst_editor_window.moc"
