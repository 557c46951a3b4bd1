// The editor window on a screen smaller than it (a laptop below its panel, or a high-resolution
// screen at twice the scale): it fits the screen's available area, and every corner of the shown
// part of both canvases can be scrolled to and drawn on with the pointer. Run by CTest on a
// 1366 x 728 offscreen screen and on a 2560 x 1440 one at scale factor 2.
#include "support/canvas_input.h"
#include "support/editor_fixture.h"

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace talven;
using namespace talven::toolkit;

class TstSmallScreen : public QObject {
    Q_OBJECT
private slots:
    void windowFitsTheScreen() {
        EditorFixture fx(QStringLiteral("XX"));
        QVERIFY(fx.ok);
        const QRect available = fx.form.screen()->availableGeometry();
        QVERIFY2(available.height() < 741 + 30, "the screen is not smaller than the window");
        QTRY_VERIFY2_WITH_TIMEOUT(available.contains(fx.form.frameGeometry()),
                                  qPrintable(QStringLiteral("window %1,%2 %3x%4 on %5x%6")
                                                 .arg(fx.form.frameGeometry().x())
                                                 .arg(fx.form.frameGeometry().y())
                                                 .arg(fx.form.frameGeometry().width())
                                                 .arg(fx.form.frameGeometry().height())
                                                 .arg(available.width())
                                                 .arg(available.height())),
                                  5000);
        // The client area keeps its size and its scale: it scrolls, nothing is squeezed.
        QCOMPARE(fx.form.clientArea()->size(), QSize(999, 741));
        QCOMPARE(fx.form.ScaleWidth(), 14985.0);
    }

    // The corners of the part of each canvas the window shows (columns 0-994, rows 0-668 of the
    // front canvas; 0-998 of the side one): scrolled to, then a short stroke pressed there with
    // the pointer on the window, reaching whatever widget is under it.
    void everyCornerCanBeDrawnOn_data() {
        QTest::addColumn<bool>("side");
        QTest::addColumn<QPoint>("corner"); // canvas pixels
        QTest::addColumn<QPoint>("inwards");
        for (const bool side : {false, true}) {
            const int right = side ? 998 : 994;
            const char* view = side ? "side" : "front";
            QTest::addRow("%s top left", view) << side << QPoint(1, 1) << QPoint(1, 1);
            QTest::addRow("%s top right", view) << side << QPoint(right - 1, 1) << QPoint(-1, 1);
            QTest::addRow("%s bottom left", view) << side << QPoint(1, 667) << QPoint(1, -1);
            QTest::addRow("%s bottom right", view)
                << side << QPoint(right - 1, 667) << QPoint(-1, -1);
        }
    }
    void everyCornerCanBeDrawnOn() {
        QFETCH(bool, side);
        QFETCH(QPoint, corner);
        QFETCH(QPoint, inwards);
        EditorFixture fx(QStringLiteral("XX"));
        QVERIFY(fx.ok);
        frmAnatomicalDiagram& f = fx.form;
        if (side) {
            f.cmdSide->click();
        }
        PictureBox* canvas = side ? f.Picture2 : f.Picture1;
        whiten(canvas);
        auto* scroll = f.findChild<QScrollArea*>(QStringLiteral("clientScroll"));
        QVERIFY(scroll);
        const QPoint inClient = canvas->mapTo(f.clientArea(), corner);
        scroll->ensureVisible(inClient.x(), inClient.y(), 10, 10);
        QWindow* window = f.windowHandle();
        const QPoint from = canvas->mapTo(&f, corner);
        const QPoint to = canvas->mapTo(&f, corner + inwards * 3);
        QVERIFY2(f.rect().contains(from) && f.rect().contains(to), "the corner is off the window");
        QCOMPARE(f.childAt(from), static_cast<QWidget*>(canvas));
        QTest::mouseMove(window, from);
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        QTest::mouseMove(window, to);
        QTest::mouseRelease(window, Qt::LeftButton, {}, to);
        QTRY_COMPARE_WITH_TIMEOUT(canvas->raster().pixelColor(corner + inwards), QColor(Qt::black),
                                  5000);
    }

    // A window opened where it fits, then moved onto a screen smaller than it (run by CTest with
    // a full-HD screen beside the laptop's): it fits that screen and scrolls, what was drawn
    // stays, the canvas keeps the keyboard, and the far corner of the canvas is drawn on.
    void windowMovedToASmallerScreenScrolls() {
        const QList<QScreen*> screens = QGuiApplication::screens();
        if (screens.size() < 2) {
            QSKIP("needs a second screen");
        }
        EditorFixture fx(QStringLiteral("XX"));
        QVERIFY(fx.ok);
        frmAnatomicalDiagram& f = fx.form;
        QCOMPARE(f.size(), QSize(999, 741));
        PictureBox* canvas = f.Picture1;
        whiten(canvas);
        drag(canvas, {QPointF(1500, 1500), QPointF(3000, 1500)});
        QCOMPARE(canvas->raster().pixelColor(150, 100), QColor(Qt::black));
        canvas->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(canvas), 5000);

        QScreen* small = screens.at(1);
        f.move(small->geometry().topLeft() + QPoint(20, 20));
        const QRect available = small->availableGeometry();
        QTRY_VERIFY_WITH_TIMEOUT(available.contains(f.frameGeometry()) && f.height() < 741, 5000);
        QCOMPARE(f.clientArea()->size(), QSize(999, 741));
        QCOMPARE(canvas->raster().pixelColor(150, 100), QColor(Qt::black));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(canvas));

        auto* scroll = f.findChild<QScrollArea*>(QStringLiteral("clientScroll"));
        QVERIFY(scroll);
        const QPoint corner(993, 667);
        const QPoint inClient = canvas->mapTo(f.clientArea(), corner);
        scroll->ensureVisible(inClient.x(), inClient.y(), 10, 10);
        const QPoint from = canvas->mapTo(&f, corner);
        const QPoint to = canvas->mapTo(&f, corner - QPoint(3, 3));
        QVERIFY2(f.rect().contains(from), "the corner is off the window");
        QCOMPARE(f.childAt(from), static_cast<QWidget*>(canvas));
        QWindow* window = f.windowHandle();
        QTest::mouseMove(window, from);
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        QTest::mouseMove(window, to);
        QTest::mouseRelease(window, Qt::LeftButton, {}, to);
        QTRY_COMPARE_WITH_TIMEOUT(canvas->raster().pixelColor(corner - QPoint(1, 1)),
                                  QColor(Qt::black), 5000);
    }
};

QTEST_MAIN(TstSmallScreen)
#include "tst_small_screen.moc"
