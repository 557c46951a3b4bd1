// Canvas and control semantics of the toolkit layer that the editor relies on.
#include "platform/os/display.h"
#include "platform/toolkit/bitmap_file.h"
#include "platform/toolkit/control_array.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/line_control.h"
#include "platform/toolkit/msg_box.h"
#include "platform/toolkit/picture_box.h"
#include "platform/toolkit/picture_files.h"
#include "platform/toolkit/toolkit_error.h"
#include "platform/toolkit/vb_types.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QtEndian>

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace talven::toolkit;

namespace {

// A 100 x 80 pixel canvas (1500 x 1200 twips) on a sentinel background.
struct Canvas {
    QWidget host;
    PictureBox* box;
    Canvas() : box(new PictureBox(&host)) {
        host.resize(200, 200);
        box->Move(0, 0, 1500, 1200);
        box->setBackColor(0x00FF00); // green sentinel
    }
    QColor at(int x, int y) const { return box->raster().pixelColor(x, y); }
};

const QColor Green(0, 255, 0);

QImage gradient(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            image.setPixelColor(x, y, QColor(x * 255 / (w - 1), 0, y * 255 / (h - 1)));
        }
    }
    return image;
}

// A bitmap file built field by field, to make the variants and damaged headers that other
// programs write. Pixels are random, the fourth byte of 32-bit pixels too.
struct BitmapFile {
    qint32 width = 5;
    qint32 height = 3; // negative: top row first
    quint16 bits = 24;
    quint32 compression = 0;
    quint32 infoBytes = 40;
    quint32 alphaMask = 0;
    quint16 planes = 1;
    int gap = 0;     // bytes between the headers and the pixels
    int missing = 0; // bytes cut off the end
    bool noPixels = false;
    qint32 dotsPerMeter = 2835;

    QByteArray bytes() const {
        QByteArray info(int(infoBytes), '\0');
        auto* at = reinterpret_cast<uchar*>(info.data());
        qToLittleEndian(infoBytes, at);
        qToLittleEndian(width, at + 4);
        qToLittleEndian(height, at + 8);
        qToLittleEndian(planes, at + 12);
        qToLittleEndian(bits, at + 14);
        qToLittleEndian(compression, at + 16);
        qToLittleEndian(dotsPerMeter, at + 24);
        qToLittleEndian(dotsPerMeter, at + 28);
        QByteArray masks(12, '\0');
        const quint32 colourMasks[] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
        if (compression == 3 && infoBytes == 40) {
            for (int i = 0; i < 3; ++i) {
                qToLittleEndian(colourMasks[i], reinterpret_cast<uchar*>(masks.data()) + 4 * i);
            }
            info += masks;
        } else if (compression == 3 || infoBytes > 40) {
            for (int i = 0; i < 3; ++i) {
                qToLittleEndian(colourMasks[i], at + 40 + 4 * i);
            }
            qToLittleEndian(alphaMask, at + 52);
        }
        const qint64 stride = (qint64(qAbs(width)) * bits + 31) / 32 * 4;
        QByteArray pixels(noPixels ? 0 : stride * qAbs(height), '\0');
        QRandomGenerator random(quint32(width * 7 + height));
        for (char& byte : pixels) {
            byte = char(random.bounded(256));
        }
        QByteArray file("BM");
        QByteArray fields(12, '\0');
        const quint32 pixelsAt = 14 + quint32(info.size()) + quint32(gap);
        qToLittleEndian(quint32(pixelsAt + pixels.size()), reinterpret_cast<uchar*>(fields.data()));
        qToLittleEndian(pixelsAt, reinterpret_cast<uchar*>(fields.data()) + 8);
        file += fields + info + QByteArray(gap, '\0') + pixels;
        file.chop(missing);
        return file;
    }
};

// The largest resident size since the last reset, and the resident size now, in bytes.
qint64 procStatus(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith(field)) {
                return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong() * 1024;
            }
        }
    }
    return 0;
}
qint64 peakResident() {
    return procStatus("VmHWM:");
}
qint64 residentBytes() {
    return procStatus("VmRSS:");
}
void resetPeakResident() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
    }
}

QImage readByQt(const QByteArray& file) {
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    return reader.read();
}

} // namespace

Q_DECLARE_METATYPE(BitmapFile)

class TstToolkit : public QObject {
    Q_OBJECT
private slots:
    void rasterSizeFollowsTwips() {
        Canvas c;
        QCOMPARE(c.box->raster().size(), QSize(100, 80));
        QCOMPARE(c.box->ScaleWidth(), 1500.f);
        QCOMPARE(c.box->ScaleHeight(), 1200.f);
        // Still hidden: the raster must follow at once, not at the first resize event.
        PictureBox hidden(nullptr);
        hidden.Move(0, 0, 15000, 11280);
        QCOMPARE(hidden.raster().size(), QSize(1000, 752));
    }

    // A resized canvas keeps what was drawn at the top left, also when it is made smaller and
    // larger again before anything reads it; what lay beyond the smaller size is gone, on the
    // screen as in the raster.
    void resizedCanvasKeepsTheTopLeftOnly_data() {
        QTest::addColumn<bool>("readBetween");
        QTest::newRow("read between the sizes") << true;
        QTest::newRow("nothing read between") << false;
    }
    void resizedCanvasKeepsTheTopLeftOnly() {
        QFETCH(bool, readBetween);
        Canvas c;
        c.host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c.host));
        c.box->setForeColor(vbRed);
        c.box->setDrawWidth(3);
        c.box->Line(0, 600, 1485, 600); // across the whole 100 pixels, row 40
        c.box->setWidth(600);           // 40 pixels
        if (readBetween) {
            QCOMPARE(c.box->ScaleWidth(), 600.f);
            QCOMPARE(c.box->raster().width(), 40);
        }
        c.box->setHeight(900);
        c.box->setWidth(1500);
        c.box->setHeight(1200);
        QCOMPARE(c.box->ScaleWidth(), 1500.f);
        const QImage shown = c.box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (const QImage& image : {shown, c.box->raster()}) {
            QCOMPARE(image.size(), QSize(100, 80));
            QCOMPARE(image.pixelColor(20, 40), QColor(Qt::red));
            QCOMPARE(image.pixelColor(39, 40), QColor(Qt::red));
            QCOMPARE(image.pixelColor(40, 40), Green);
            QCOMPARE(image.pixelColor(90, 40), Green);
        }
    }

    void lineWidthColourAndEndPosition_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<quint32>("color");
        QTest::newRow("width 1 red") << 1 << quint32(vbRed);
        QTest::newRow("width 4 black") << 4 << quint32(vbBlack);
        QTest::newRow("width 8 red") << 8 << quint32(vbRed);
    }
    void lineWidthColourAndEndPosition() {
        QFETCH(int, width);
        QFETCH(quint32, color);
        Canvas c;
        c.box->setForeColor(color);
        c.box->setDrawWidth(width);
        // Horizontal line at pixel row 40 from x 10 to x 90.
        c.box->Line(150, 600, 1350, 600);
        QCOMPARE(c.box->CurrentX(), 1350.f);
        QCOMPARE(c.box->CurrentY(), 600.f);
        const QColor expected = resolveColor(color);
        QCOMPARE(c.at(50, 40), expected);
        int painted = 0;
        for (int y = 0; y < 80; ++y) {
            painted += c.at(50, y) == expected ? 1 : 0;
        }
        QVERIFY2(qAbs(painted - width) <= 1, qPrintable(QString::number(painted)));
        QCOMPARE(c.at(50, 40 - width - 2), Green);
        // Round caps: the line ends within half a pen beyond its end points.
        QCOMPARE(c.at(90 + width / 2 + 2, 40), Green);
    }

    void zeroLengthLineMarksADot() {
        Canvas c;
        c.box->setForeColor(vbBlack);
        c.box->setDrawWidth(6);
        c.box->Line(750, 600, 750, 600);
        QCOMPARE(c.at(50, 40), QColor(Qt::black));
        QCOMPARE(c.at(50 + 6, 40), Green);
        QCOMPARE(c.box->CurrentX(), 750.f);
    }

    void systemColourResolvesToHighlightedText() {
        Canvas c;
        c.box->setForeColor(vbHighlightText);
        c.box->setDrawWidth(3);
        c.box->Line(150, 600, 1350, 600);
        QCOMPARE(c.at(50, 40), QGuiApplication::palette().color(QPalette::HighlightedText));
    }

    // Each segment is drawn with the pen as it is at that moment, though the canvas keeps its
    // painter and pen between segments: a second line after a change of colour, width or the
    // palette a system colour is read from, or after the painter was closed by reading the
    // raster, drawn without reading the raster in between.
    void eachLineTakesThePenAsItIsThen_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<quint32>("firstColor");
        QTest::addColumn<quint32>("secondColor");
        QTest::addColumn<int>("firstWidth");
        QTest::addColumn<int>("secondWidth");
        QTest::newRow("colour") << "colour" << quint32(vbBlack) << quint32(vbRed) << 3 << 3;
        QTest::newRow("width") << "width" << quint32(vbRed) << quint32(vbRed) << 2 << 7;
        QTest::newRow("palette") << "palette" << quint32(vbHighlightText)
                                 << quint32(vbHighlightText) << 3 << 3;
        QTest::newRow("painter reopened") << "reopen" << quint32(vbRed) << quint32(vbRed) << 5 << 5;
    }
    void eachLineTakesThePenAsItIsThen() {
        QFETCH(QString, change);
        QFETCH(quint32, firstColor);
        QFETCH(quint32, secondColor);
        QFETCH(int, firstWidth);
        QFETCH(int, secondWidth);
        Canvas c;
        const QColor paletteBlue(0, 0, 200);
        const QColor firstExpected = resolveColor(firstColor, c.box->palette());
        c.box->setForeColor(firstColor);
        c.box->setDrawWidth(firstWidth);
        c.box->Line(150, 300, 1350, 300); // row 20
        if (change == QLatin1String("palette")) {
            QPalette blue = c.box->palette();
            blue.setColor(QPalette::HighlightedText, paletteBlue);
            c.box->setPalette(blue);
        } else if (change == QLatin1String("reopen")) {
            QCOMPARE(c.at(50, 20), firstExpected);
        }
        c.box->setForeColor(secondColor);
        c.box->setDrawWidth(secondWidth);
        c.box->Line(150, 900, 1350, 900); // row 60
        const QColor secondExpected =
            change == QLatin1String("palette") ? paletteBlue : resolveColor(secondColor);
        QCOMPARE(c.at(50, 20), firstExpected);
        QCOMPARE(c.at(50, 60), secondExpected);
        int painted = 0;
        for (int y = 41; y < 80; ++y) {
            painted += c.at(50, y) == secondExpected ? 1 : 0;
        }
        QVERIFY2(qAbs(painted - secondWidth) <= 1, qPrintable(QString::number(painted)));
    }

    void printPlacesTextTopLeftAndAdvancesALine() {
        Canvas c;
        c.box->setForeColor(vbBlack);
        c.box->setFontSize(12);
        c.box->setCurrentX(300);
        c.box->setCurrentY(150);
        c.box->Print(QStringLiteral("HHHH"));
        QCOMPARE(c.box->CurrentX(), 0.f);
        const QFontMetricsF metrics(QFont(c.box->FontName(), 12), &c.box->raster());
        QVERIFY(c.box->CurrentY() > 150 + 10 * 15);
        QCOMPARE(c.box->CurrentY(), float(150 + metrics.height() * 15));
        // Dark pixels only right of x 20 and below y 10, and some of them.
        int dark = 0;
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 100; ++x) {
                if (c.at(x, y) != Green) {
                    QVERIFY2(x >= 20 && y >= 10, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                    ++dark;
                }
            }
        }
        QVERIFY(dark > 20);
        // Transparent background: between the letters the sentinel shows.
        QCOMPARE(c.at(21, 30), Green);
    }

    void paintPictureStretchesOverTheTarget() {
        Canvas c;
        c.box->PaintPicture(StdPicture(gradient(10, 8)), 0, 0, c.box->ScaleWidth(),
                            c.box->ScaleHeight());
        // The corners of the 10 x 8 source reach the corners of the 100 x 80 canvas.
        QVERIFY(c.at(1, 1).red() < 30 && c.at(1, 1).blue() < 30);
        QVERIFY(c.at(98, 78).red() > 225 && c.at(98, 78).blue() > 225);
        QVERIFY(c.at(98, 1).red() > 225 && c.at(98, 1).blue() < 30);
    }

    // A new picture (or back colour) followed by a picture painted over the canvas, as the "ER"
    // opening and its Clear paint the template: over the whole canvas only the stretched
    // picture shows; over part of it the background and the picture at its own size show around
    // it; drawing from before shows nowhere, and the painting reaches the drawing watcher.
    void pictureOverANewBackground_data() {
        QTest::addColumn<int>("targetWidth"); // twips
        QTest::addColumn<bool>("resizedBefore");
        QTest::newRow("whole canvas") << 1500 << false;
        QTest::newRow("whole canvas, resized before") << 1500 << true;
        QTest::newRow("left half") << 750 << false;
        QTest::newRow("left half, resized before") << 750 << true;
    }
    void pictureOverANewBackground() {
        QFETCH(int, targetWidth);
        QFETCH(bool, resizedBefore);
        Canvas c;
        c.box->setForeColor(vbRed);
        c.box->setDrawWidth(8);
        c.box->Line(0, 900, 1500, 900); // row 60, right across
        QRect watched;
        c.box->watchDrawing([&](const QImage&, const QRect& area) { watched |= area; });
        if (resizedBefore) {
            c.box->setWidth(600);
            c.box->setWidth(1500);
        }
        QImage white(40, 30, QImage::Format_RGB32);
        white.fill(Qt::white);
        c.box->setPicture(StdPicture(white));
        c.box->setBackColor(vbBlack);
        QImage blue(10, 8, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        c.box->PaintPicture(StdPicture(blue), 0, 0, float(targetWidth), 1200);
        c.box->watchDrawing({});
        QCOMPARE(watched, QRect(0, 0, 100, 80));
        const int right = targetWidth / 15; // first pixel column not painted over
        QCOMPARE(c.box->raster().size(), QSize(100, 80));
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 100; ++x) {
                const QColor expected = x < right            ? QColor(Qt::blue)
                                        : (x < 40 && y < 30) ? QColor(Qt::white)
                                                             : QColor(Qt::black);
                QCOMPARE(c.at(x, y), expected);
            }
        }
    }

    void pictureIsDrawnAtOwnSizeOverBackColorAndWipesDrawing() {
        Canvas c;
        c.box->setForeColor(vbRed);
        c.box->setDrawWidth(3);
        c.box->Line(0, 1050, 1500, 1050); // row 70, below the picture
        QImage white(40, 30, QImage::Format_RGB32);
        white.fill(Qt::white);
        c.box->setPicture(StdPicture(white));
        QCOMPARE(c.at(0, 0), QColor(Qt::white));
        QCOMPARE(c.at(39, 29), QColor(Qt::white));
        QCOMPARE(c.at(40, 29), Green);
        QCOMPARE(c.at(50, 70), Green); // the red line is gone
        // A new back colour clears and draws the picture again.
        c.box->setBackColor(vbBlack);
        QCOMPARE(c.at(10, 10), QColor(Qt::white));
        QCOMPARE(c.at(60, 60), QColor(Qt::black));
        // No picture: blank in the back colour.
        c.box->setPicture(StdPicture());
        QCOMPARE(c.at(10, 10), QColor(Qt::black));
    }

    // Setting the same back colour again wipes whatever was drawn since, however it was drawn,
    // also on a canvas that held its back colour alone (which is not repainted for nothing), and
    // a copy handed out before keeps its own pixels.
    void sameBackColorWipesEveryDrawing_data() {
        QTest::addColumn<int>("drawing");
        QTest::newRow("line") << 0;
        QTest::newRow("printed text") << 1;
        QTest::newRow("painted picture") << 2;
        QTest::newRow("restored pixels") << 3;
        QTest::newRow("resized, then a line") << 4;
    }
    void sameBackColorWipesEveryDrawing() {
        QFETCH(int, drawing);
        Canvas c;
        c.box->setBackColor(0x00FF00); // the same again: the raster holds it alone
        const StdPicture handedOut = c.box->Image();
        QImage red(30, 30, QImage::Format_RGB32);
        red.fill(Qt::red);
        c.box->setForeColor(vbRed);
        c.box->setDrawWidth(8);
        switch (drawing) {
        case 0:
            c.box->Line(0, 300, 1500, 300);
            break;
        case 1:
            c.box->setFontSize(24);
            c.box->Print(QStringLiteral("WWWW"));
            break;
        case 2:
            c.box->PaintPicture(StdPicture(red), 0, 0, 1500, 1200);
            break;
        case 3:
            c.box->restorePixels(red, QPoint(0, 0));
            break;
        case 4:
            c.box->setWidth(900);
            c.box->setWidth(1500);
            c.box->Line(0, 300, 1500, 300);
            break;
        }
        const QImage drawn = c.box->raster();
        int reddened = 0;
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 100; ++x) {
                reddened += drawn.pixelColor(x, y) != Green;
            }
        }
        QVERIFY(reddened > 20);
        c.box->setBackColor(0x00FF00);
        for (const QImage& image : {c.box->raster(), handedOut.image()}) {
            QCOMPARE(image.size(), QSize(100, 80));
            for (int y = 0; y < 80; ++y) {
                for (int x = 0; x < 100; ++x) {
                    QCOMPARE(image.pixelColor(x, y), Green);
                }
            }
        }
    }

    void imageIsACopyAndExcludesFloatingControls() {
        Canvas c;
        auto* line = new LineControl(c.box);
        line->setBorderColor(vbRed);
        line->setBorderWidth(4);
        line->setX1(0);
        line->setY1(0);
        line->setX2(1500);
        line->setY2(1200);
        line->setVisible(true);
        auto* label = new Label(c.box);
        label->setCaption(QStringLiteral("WWWW"));
        label->setAutoSize(true);
        label->Move(150, 150);
        label->setVisible(true);
        c.host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c.host));

        const StdPicture before = c.box->Image();
        for (int i = 0; i < 80; ++i) {
            QCOMPARE(before.image().pixelColor(i, i * 4 / 5), Green);
        }
        // The widget on screen shows the line; the image still does not.
        QCOMPARE(c.box->grab().toImage().pixelColor(40, 32), QColor(Qt::red));
        c.box->setForeColor(vbBlack);
        c.box->Line(0, 600, 1500, 600);
        QCOMPARE(before.image().pixelColor(50, 40), Green); // a copy, not a view
        QCOMPARE(c.box->Image().image().pixelColor(50, 40), QColor(Qt::black));
    }

    void mouseEventsReportTwips() {
        Canvas c;
        c.host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c.host));
        QSignalSpy down(c.box, &PictureBox::MouseDown);
        QSignalSpy up(c.box, &PictureBox::MouseUp);
        QTest::mousePress(c.box, Qt::RightButton, Qt::ShiftModifier, QPoint(20, 30));
        QTest::mouseRelease(c.box, Qt::RightButton, Qt::NoModifier, QPoint(21, 31));
        QCOMPARE(down.size(), 1);
        QCOMPARE(down[0][0].toInt(), vbRightButton);
        QCOMPARE(down[0][1].toInt(), 1);
        QCOMPARE(down[0][2].toFloat(), 300.f);
        QCOMPARE(down[0][3].toFloat(), 450.f);
        QCOMPARE(up[0][2].toFloat(), 315.f);
        QCOMPARE(up[0][3].toFloat(), 465.f);

        // A move goes to the window's own move handler and to whatever is connected to the
        // signal, connected before or after the first move.
        QList<QList<float>> handled;
        c.box->handleMoves([&handled](int button, int shift, float x, float y) {
            handled.append({float(button), float(shift), x, y});
        });
        const auto move = [&c](QPointF at) {
            QMouseEvent event(QEvent::MouseMove, at, c.box->mapToGlobal(at), Qt::NoButton,
                              Qt::LeftButton, Qt::ControlModifier);
            QApplication::sendEvent(c.box, &event);
        };
        move(QPointF(10, 20));
        QSignalSpy moved(c.box, &PictureBox::MouseMove);
        move(QPointF(12, 24));
        QCOMPARE(handled.size(), 2);
        QCOMPARE(handled[1], (QList<float>{float(vbLeftButton), 2.f, 180.f, 360.f}));
        QCOMPARE(moved.size(), 1);
        QCOMPARE(moved[0][0].toInt(), vbLeftButton);
        QCOMPARE(moved[0][1].toInt(), 2);
        QCOMPARE(moved[0][2].toFloat(), 180.f);
        QCOMPARE(moved[0][3].toFloat(), 360.f);
        c.box->handleMoves({});
    }

    void keyPressDeliversCharacterCodes() {
        Canvas c;
        c.host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c.host));
        QSignalSpy keys(c.box, &PictureBox::KeyPress);
        QTest::keyClick(c.box, Qt::Key_A);
        QTest::keyClick(c.box, Qt::Key_Backspace);
        QTest::keyClick(c.box, Qt::Key_Return);
        QTest::sendKeyEvent(QTest::KeyAction::Click, c.box, Qt::Key_unknown, QStringLiteral("ñ"),
                            Qt::NoModifier);
        QTest::keyClick(c.box, Qt::Key_E, Qt::AltModifier); // an access key, not a character
        QCOMPARE(keys.size(), 4);
        QCOMPARE(keys[0][0].toInt(), int('a'));
        QCOMPARE(keys[1][0].toInt(), 8);
        QCOMPARE(keys[2][0].toInt(), 13);
        QCOMPARE(keys[3][0].toInt(), 0xF1);
    }

    // Which keys with Ctrl and Alt type: Ctrl and Alt together with a printable character are
    // AltGr on keyboards that report it so; Alt alone is an access key, Ctrl alone a command.
    void keysWithCtrlAndAlt_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("typed");
        const int ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
        QTest::newRow("AltGr+Q gives @") << int(Qt::Key_Q) << "@" << ctrlAlt << "@";
        QTest::newRow("AltGr+E gives euro") << int(Qt::Key_E) << "€" << ctrlAlt << "€";
        QTest::newRow("AltGr+Shift gives a capital")
            << int(Qt::Key_unknown) << "Ω" << int(ctrlAlt | Qt::ShiftModifier) << "Ω";
        QTest::newRow("AltGr+2 gives a character beyond 16 bits")
            << int(Qt::Key_2) << "𝛼" << ctrlAlt << "𝛼";
        QTest::newRow("Ctrl+Alt with a control code") << int(Qt::Key_C) << "\x03" << ctrlAlt << "";
        QTest::newRow("Alt alone") << int(Qt::Key_E) << "e" << int(Qt::AltModifier) << "";
        QTest::newRow("Ctrl alone, control code")
            << int(Qt::Key_C) << "\x03" << int(Qt::ControlModifier) << "";
        QTest::newRow("Ctrl alone, letter")
            << int(Qt::Key_A) << "a" << int(Qt::ControlModifier) << "";
        QTest::newRow("Tab") << int(Qt::Key_Tab) << "\t" << 0 << "";
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << "\t" << int(Qt::ShiftModifier) << "";
    }
    void keysWithCtrlAndAlt() {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(int, modifiers);
        QFETCH(QString, typed);
        Canvas c;
        c.host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c.host));
        QSignalSpy keys(c.box, &PictureBox::KeyPress);
        QTest::sendKeyEvent(QTest::KeyAction::Click, c.box, Qt::Key(key), text,
                            Qt::KeyboardModifiers(modifiers));
        QString got;
        for (const QList<QVariant>& args : keys) {
            got += QChar(char16_t(args[0].toInt()));
        }
        QCOMPARE(got, typed);
    }

    void savedPictureIs24BitBitmapAndLoadsByContent() {
        QTemporaryDir dir;
        Canvas c;
        c.box->setForeColor(vbRed);
        c.box->setDrawWidth(2);
        c.box->Line(150, 150, 1350, 150);
        // Named .jpg, written as a bitmap; read back by content.
        const QString path = dir.filePath(QStringLiteral("saved.jpg"));
        SavePicture(c.box->Image(), path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes.left(2), QByteArray("BM"));
        QCOMPARE(int(quint8(bytes[28])), 24);
        const StdPicture loaded = LoadPicture(path);
        QCOMPARE(loaded.image().size(), QSize(100, 80));
        QCOMPARE(loaded.image().pixelColor(50, 10), QColor(Qt::red));
        QCOMPARE(loaded.image().pixelColor(50, 50), Green);
    }

    // The bitmaps read a row at a time come out as Qt's bitmap reader makes them: format,
    // pixels and resolution, whatever the row padding, the order of the rows or the pixel kind.
    void plainBitmapsLoadAsQtReadsThem_data() {
        QTest::addColumn<BitmapFile>("file");
        for (const qint32 width : {1, 2, 3, 5, 13, 1000}) {
            BitmapFile f;
            f.width = width;
            f.height = 7;
            QTest::addRow("24-bit, %d wide", width) << f;
        }
        BitmapFile f;
        f.height = -4;
        QTest::addRow("24-bit top-down") << f;
        f = {};
        f.gap = 6;
        f.dotsPerMeter = 0;
        QTest::addRow("24-bit, pixels after a gap, no resolution") << f;
        f = {};
        f.bits = 32;
        QTest::addRow("32-bit, fourth byte unused") << f;
        f.height = -3;
        QTest::addRow("32-bit top-down") << f;
        f = {};
        f.bits = 32;
        f.compression = 3;
        QTest::addRow("32-bit, colour masks after the header") << f;
        f.infoBytes = 124;
        f.alphaMask = 0xFF000000u;
        QTest::addRow("32-bit with alpha, version 5 header") << f;
        f.height = -3;
        f.infoBytes = 108;
        QTest::addRow("32-bit with alpha, version 4 header, top-down") << f;
        f = {};
        f.bits = 32;
        f.compression = 3;
        f.infoBytes = 124;
        QTest::addRow("32-bit, version 5 header without alpha") << f;
        // Alpha masks other than the whole fourth byte: Qt scales or ignores them.
        for (const quint32 mask : {0x0F000000u, 0xF0000000u, 0x7F000000u, 0x00FF0000u}) {
            f = {};
            f.bits = 32;
            f.compression = 3;
            f.infoBytes = 124;
            f.alphaMask = mask;
            QTest::addRow("32-bit, version 5 header, alpha mask %08x", mask) << f;
        }
        // Not read here: left to Qt's reader, as every other file.
        f = {};
        f.bits = 16;
        QTest::addRow("16-bit") << f;
        f = {};
        f.bits = 8;
        QTest::addRow("8-bit without a colour table") << f;
    }
    // Bitmaps read one after another, as the canvases' stored pictures are: each comes back
    // with its own pixels, and a picture read earlier keeps its pixels while later ones are
    // read.
    void bitmapsReadInTurnKeepTheirOwnPixels_data() {
        QTest::addColumn<QSize>("first");
        QTest::addColumn<QSize>("second");
        QTest::addRow("same size") << QSize(1000, 752) << QSize(1000, 752);
        QTest::addRow("same size, rows padded") << QSize(13, 7) << QSize(13, 7);
        QTest::addRow("same width, other height") << QSize(64, 40) << QSize(64, 24);
        QTest::addRow("other width") << QSize(64, 40) << QSize(40, 64);
        QTest::addRow("larger than one band") << QSize(1400, 1100) << QSize(1400, 1100);
    }
    void bitmapsReadInTurnKeepTheirOwnPixels() {
        QFETCH(QSize, first);
        QFETCH(QSize, second);
        const auto pattern = [](QSize size, int seed) {
            QImage image(size, QImage::Format_RGB32);
            for (int y = 0; y < size.height(); ++y) {
                for (int x = 0; x < size.width(); ++x) {
                    image.setPixel(x, y, qRgb((x * seed) & 0xFF, (y + seed) & 0xFF, seed));
                }
            }
            return image;
        };
        const QImage one = pattern(first, 3);
        const QImage two = pattern(second, 7);
        const QImage readOne = LoadPictureFromData(encodeBitmap24(one)).image();
        QCOMPARE(readOne, one);
        const QImage readTwo = LoadPictureFromData(encodeBitmap24(two)).image();
        QCOMPARE(readTwo, two);
        QCOMPARE(readOne, one);
        QCOMPARE(LoadPictureFromData(encodeBitmap24(one)).image(), one);
        QCOMPARE(readTwo, two);
    }
    void plainBitmapsLoadAsQtReadsThem() {
        QFETCH(BitmapFile, file);
        const QByteArray bytes = file.bytes();
        const QImage expected = readByQt(bytes);
        QImage loaded;
        try {
            loaded = LoadPictureFromData(bytes).image();
        } catch (const ToolkitError&) {
            QVERIFY2(expected.isNull(), "refused a bitmap that Qt reads");
            return;
        }
        QVERIFY(!expected.isNull());
        QCOMPARE(loaded.format(), expected.format());
        QCOMPARE(loaded, expected);
        QCOMPARE(loaded.dotsPerMeterX(), expected.dotsPerMeterX());
        QCOMPARE(loaded.dotsPerMeterY(), expected.dotsPerMeterY());
    }

    // Damaged headers and rows are refused, never shown as some other picture.
    void damagedBitmapsAreRefused_data() {
        QTest::addColumn<BitmapFile>("file");
        BitmapFile f;
        f.missing = 1;
        QTest::addRow("last row cut short") << f;
        f.bits = 32;
        f.height = -3;
        QTest::addRow("32-bit top-down, last row cut short") << f;
        f = {};
        f.missing = int(f.bytes().size()) - 30;
        QTest::addRow("header cut short") << f;
        f = {};
        f.width = 0;
        QTest::addRow("no width") << f;
        f.width = -5;
        QTest::addRow("negative width") << f;
        f = {};
        f.height = 0;
        QTest::addRow("no height") << f;
        f = {};
        f.gap = 1 << 20;
        f.missing = 1 << 20;
        QTest::addRow("pixels said to start past the end") << f;
        // Rows for 60000 x 60000 pixels are refused before anything is allocated for them.
        f = {};
        f.width = 60000;
        f.height = 60000;
        f.noPixels = true;
        QTest::addRow("oversized, well-formed header") << f;
        f.bits = 32;
        f.compression = 3;
        f.infoBytes = 124;
        f.alphaMask = 0xFF000000u;
        QTest::addRow("oversized, version 5 header") << f;
    }
    void damagedBitmapsAreRefused() {
        QFETCH(BitmapFile, file);
        try {
            LoadPictureFromData(file.bytes());
            QFAIL("no failure");
        } catch (const ToolkitError& error) {
            QCOMPARE(error.Number(), 481);
        }
    }

    // The size limit counts four bytes a pixel whatever the file's depth: a 24-bit file whose
    // picture passes the limit only at four bytes a pixel is refused, one just within it read.
    void bitmapSizeLimitCountsFourBytesAPixel_data() {
        QTest::addColumn<BitmapFile>("file");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("read");
        BitmapFile f;
        f.width = 10;
        f.height = 10;
        QTest::addRow("24-bit, one byte over") << f << qint64(399) << false;
        QTest::addRow("24-bit, at the limit") << f << qint64(400) << true;
        f.height = -10;
        QTest::addRow("24-bit top-down, one byte over") << f << qint64(399) << false;
        f.bits = 32;
        QTest::addRow("32-bit, one byte over") << f << qint64(399) << false;
        QTest::addRow("32-bit, at the limit") << f << qint64(400) << true;
    }
    void bitmapSizeLimitCountsFourBytesAPixel() {
        QFETCH(BitmapFile, file);
        QFETCH(qint64, limit);
        QFETCH(bool, read);
        QImage image;
        const PlainBitmap outcome = readPlainBitmap(file.bytes(), limit, image);
        QCOMPARE(outcome, read ? PlainBitmap::Read : PlainBitmap::Refused);
        QCOMPARE(image.isNull(), !read);
    }

    // The same through LoadPicture's own limit, on whole files of a picture's size: just over
    // it at four bytes a pixel (within it at three) is an invalid picture; just within it loads,
    // taking little more memory than the picture itself.
    void largeBitmapsAtTheSizeLimit_data() {
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("loads");
        QTest::addRow("just over") << 5793 << false;
        QTest::addRow("just within") << 5792 << true;
    }
    void largeBitmapsAtTheSizeLimit() {
        QFETCH(int, side);
        QFETCH(bool, loads);
        const qint64 pictureBytes = qint64(side) * side * 4;
        QCOMPARE(pictureBytes > qint64(PictureAllocationLimitMB) * 1024 * 1024, !loads);
        BitmapFile f;
        f.width = side;
        f.height = side;
        f.noPixels = true;
        QByteArray bytes = f.bytes();
        const qint64 stride = (qint64(side) * 3 + 3) / 4 * 4;
        bytes.append(QByteArray(stride * side, '\x5a'));
        resetPeakResident();
        const qint64 before = residentBytes();
        QImage loaded;
        try {
            loaded = LoadPictureFromData(bytes).image();
            QVERIFY2(loads, "a picture over the size limit was loaded");
        } catch (const ToolkitError& error) {
            QVERIFY2(!loads, qPrintable(error.Description()));
            QCOMPARE(error.Number(), 481);
            return;
        }
        const qint64 grown = peakResident() - before;
        QCOMPARE(loaded.size(), QSize(side, side));
        QCOMPARE(loaded.pixel(side - 1, side - 1), qRgb(0x5a, 0x5a, 0x5a));
        qInfo("loading a %d x %d bitmap of %lld bytes took %lld MB more at its peak", side, side,
              qint64(bytes.size()), grown >> 20);
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer keeps freed memory: peaks measure nothing here");
#endif
        // The picture and a few bands of rows; reading the file whole a second time (or the
        // picture twice) would pass the margin.
        QVERIFY2(grown < pictureBytes + pictureBytes / 8,
                 qPrintable(QStringLiteral("the load grew by %1 MB").arg(grown >> 20)));
    }

    // The file SavePicture writes is the one Qt's bitmap writer makes of the 24-bit picture,
    // whatever the width's row padding; it replaces an older file and leaves nothing beside it.
    void savedBitmapIsQtsBitmap_data() {
        QTest::addColumn<QImage>("picture");
        for (const int width : {1, 2, 3, 4, 5, 999}) {
            QImage picture = gradient(width + 1, 6).copy(0, 0, width, 6);
            picture.setDotsPerMeterX(3780);
            QTest::addRow("%d wide", width) << picture;
        }
        QImage alpha(7, 3, QImage::Format_ARGB32);
        alpha.fill(QColor(200, 100, 50, 128));
        QTest::addRow("with alpha") << alpha;
    }
    void savedBitmapIsQtsBitmap() {
        QFETCH(QImage, picture);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("saved.jpg"));
        {
            QFile older(path);
            QVERIFY(older.open(QIODevice::WriteOnly));
            older.write(QByteArray(100000, 'x'));
        }
        SavePicture(StdPicture(picture), path);
        QByteArray expected;
        QBuffer buffer(&expected);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(QImageWriter(&buffer, "bmp").write(picture.convertToFormat(QImage::Format_RGB888)));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), expected);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("saved.jpg")});
    }

    void loadPictureFailures_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("number");
        QTest::newRow("not a picture") << QByteArray("plain text, no image") << 481;
        QTest::newRow("empty file") << QByteArray() << 481;
        // A bitmap header claiming 60000 x 60000 pixels is refused before allocating.
        QByteArray huge("BM");
        huge += QByteArray(12, '\0');
        QByteArray info(40, '\0');
        info[0] = 40;
        const qint32 side = 60000;
        memcpy(info.data() + 4, &side, 4);
        memcpy(info.data() + 8, &side, 4);
        info[12] = 1;
        info[14] = 24;
        huge += info;
        QTest::newRow("oversized bitmap") << huge << 481;
        QTest::newRow("missing file") << QByteArray("<none>") << 53;
    }
    void loadPictureFailures() {
        QFETCH(QByteArray, content);
        QFETCH(int, number);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.bmp"));
        if (content != "<none>") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        try {
            LoadPicture(path);
            QFAIL("no failure");
        } catch (const ToolkitError& error) {
            QCOMPARE(error.Number(), number);
            QVERIFY(!error.Description().isEmpty());
        }
    }

    // The older file at the path is replaced, never written into: a second name for it (a hard
    // link someone made) keeps what it held, and the new file is the user's alone whatever
    // the older file's mode.
    void savePictureReplacesTheOlderFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("saved.jpg"));
        const QString otherName = dir.filePath(QStringLiteral("other-name"));
        {
            QFile older(path);
            QVERIFY(older.open(QIODevice::WriteOnly));
            older.write("older contents");
        }
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        QVERIFY(::link(QFile::encodeName(path).constData(),
                       QFile::encodeName(otherName).constData()) == 0);
        SavePicture(StdPicture(gradient(9, 4)), path);
        QFile other(otherName);
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(other.readAll(), QByteArray("older contents"));
        struct stat info {};
        QVERIFY(::lstat(QFile::encodeName(path).constData(), &info) == 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        QCOMPARE(LoadPicture(path).image().size(), QSize(9, 4));
    }

    void savePictureFailureLeavesNoFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("missing-folder/x.jpg"));
        Canvas c;
        QVERIFY_THROWS_EXCEPTION(ToolkitError, SavePicture(c.box->Image(), path));
        QVERIFY(!QFile::exists(path));
    }

    void controlArrayLoadCopiesElementZeroHidden() {
        QWidget host;
        ControlArray<Label> labels;
        auto* first = new Label(&host);
        first->setBackStyleOpaque(false);
        first->setForeColor(vbRed);
        first->setFontSize(14);
        first->setAutoSize(true);
        first->Move(240, 270);
        first->setVisible(true);
        labels.setElement(0, first);
        QCOMPARE(labels.UBound(), 0);
        labels.Load(1);
        QCOMPARE(labels.UBound(), 1);
        Label* loaded = labels(1);
        QCOMPARE(loaded->parentWidget(), &host);
        QVERIFY(!loaded->Visible());
        QCOMPARE(loaded->ForeColor(), vbRed);
        QCOMPARE(loaded->FontSize(), 14.0);
        QVERIFY(loaded->AutoSize());
        QVERIFY(!loaded->BackStyleOpaque());
        QCOMPARE(loaded->Left(), 240.0);
        QVERIFY_THROWS_EXCEPTION(ToolkitError, labels.Load(1));
        QVERIFY_THROWS_EXCEPTION(ToolkitError, labels(7));

        // Only what was loaded at run time can go, and its control goes with it.
        QVERIFY_THROWS_EXCEPTION(ToolkitError, labels.Unload(0));
        labels.Load(2);
        const QPointer<Label> second = labels(2);
        labels.Unload(2);
        QVERIFY(second.isNull());
        labels.Load(2);
        const QPointer<Label> again = labels(2);
        labels.UnloadLoaded();
        QVERIFY(again.isNull());
        QCOMPARE(labels.UBound(), 0);
        QCOMPARE(labels(0), first);
        QCOMPARE(host.findChildren<Label*>().size(), 1);
    }

    void msgBoxResponderScriptsAnswers() {
        QList<MsgBoxRequest> asked;
        const MsgBoxResponder previous = setMsgBoxResponder([&](const MsgBoxRequest& request) {
            asked << request;
            return vbNo;
        });
        QCOMPARE(MsgBox(QStringLiteral("Save?"), vbYesNoCancel + vbQuestion, QString()), vbNo);
        setMsgBoxResponder(previous);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].prompt, QStringLiteral("Save?"));
        QCOMPARE(asked[0].buttons, vbYesNoCancel + vbQuestion);
    }

    // The real message box: a button answers with its own code; Escape and the close box answer
    // Cancel, also where the box has only Yes and No (neither was chosen), and OK on a box of OK
    // alone. Return answers the first button unless the request names another as the default.
    void realMsgBoxAnswers_data() {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes/No, Yes") << vbYesNo << "Yes" << vbYes;
        QTest::newRow("Yes/No, No") << vbYesNo << "No" << vbNo;
        QTest::newRow("Yes/No, Escape") << vbYesNo << "Escape" << vbCancel;
        QTest::newRow("Yes/No, close box") << vbYesNo << "close box" << vbCancel;
        QTest::newRow("Yes/No/Cancel, Escape") << vbYesNoCancel << "Escape" << vbCancel;
        QTest::newRow("OK, Escape") << vbOKOnly << "Escape" << vbOK;
        QTest::newRow("OK, close box") << vbOKOnly << "close box" << vbOK;
        QTest::newRow("Yes/No, Return") << vbYesNo << "Return" << vbYes;
        QTest::newRow("Yes/No default No, Return")
            << vbYesNo + vbExclamation + vbDefaultButton2 << "Return" << vbNo;
        QTest::newRow("Yes/No/Cancel default Cancel, Return")
            << vbYesNoCancel + vbDefaultButton3 << "Return" << vbCancel;
        QTest::newRow("OK/Cancel default Cancel, Return")
            << vbOKCancel + vbDefaultButton2 << "Return" << vbCancel;
    }
    void realMsgBoxAnswers() {
        QFETCH(int, buttons);
        QFETCH(QString, how);
        QFETCH(int, answer);
        const MsgBoxResponder previous = setMsgBoxResponder({});
        const auto restore = qScopeGuard([&] { setMsgBoxResponder(previous); });
        QTimer::singleShot(0, [how] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            if (how == QLatin1String("Escape")) {
                QTest::keyClick(box, Qt::Key_Escape);
            } else if (how == QLatin1String("Return")) {
                QTest::keyClick(box, Qt::Key_Return);
            } else if (how == QLatin1String("close box")) {
                box->close();
            } else {
                box->button(how == QLatin1String("Yes") ? QMessageBox::Yes : QMessageBox::No)
                    ->click();
            }
            if (box->isVisible()) {
                box->done(QMessageBox::Ok); // never left waiting for a person
                QFAIL("the message box stayed open");
            }
        });
        QCOMPARE(MsgBox(QStringLiteral("Real?"), buttons), answer);
    }

    void displayReachable_data() {
        QTest::addColumn<QByteArray>("platform");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("offscreen") << QByteArray("offscreen") << QByteArray() << true;
        QTest::newRow("X display that does not answer")
            << QByteArray("xcb") << QByteArray(":97531") << false;
        QTest::newRow("no display named") << QByteArray() << QByteArray() << false;
    }
    void displayReachable() {
        QFETCH(QByteArray, platform);
        QFETCH(QByteArray, display);
        QFETCH(bool, reachable);
        const QByteArray savedPlatform = qgetenv("QT_QPA_PLATFORM");
        const QByteArray savedDisplay = qgetenv("DISPLAY");
        const QByteArray savedWayland = qgetenv("WAYLAND_DISPLAY");
        const auto restore = qScopeGuard([&] {
            qputenv("QT_QPA_PLATFORM", savedPlatform);
            qputenv("DISPLAY", savedDisplay);
            qputenv("WAYLAND_DISPLAY", savedWayland);
        });
        qputenv("QT_QPA_PLATFORM", platform);
        qputenv("DISPLAY", display);
        qunsetenv("WAYLAND_DISPLAY");
        QString reason;
        QCOMPARE(talven::os::displayReachable(&reason), reachable);
        QCOMPARE(reason.isEmpty(), reachable);
    }

    void clngConvertsColourText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("black") << QStringLiteral("0") << 0;
        QTest::newRow("red") << QStringLiteral("255") << 255;
        QTest::newRow("white") << QStringLiteral("16777215") << 16777215;
        QTest::newRow("blanks") << QStringLiteral(" 255 ") << 255;
        QTest::newRow("half to even") << QStringLiteral("2.5") << 2;
    }
    void clngConvertsColourText() {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(CLng(text), value);
    }
    void clngRefusesNonNumbers() {
        QVERIFY_THROWS_EXCEPTION(ToolkitError, CLng(QStringLiteral("red")));
        QVERIFY_THROWS_EXCEPTION(ToolkitError, CLng(QString()));
    }
};

QTEST_MAIN(TstToolkit)
#include "tst_toolkit.moc"
