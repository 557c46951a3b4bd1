// The pictures compiled into the library: every file the editor window loads from ":/assets/".
#include "support/editor_fixture.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QtEndian>
#include <QtTest>

namespace {

const QRgb ButtonFace = qRgb(212, 208, 200);

QString resourcePath(const QString& name) {
    return QStringLiteral(":/assets/") + name;
}

QByteArray fileBytes(const QString& name) {
    QFile file(resourcePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

quint16 le16(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 le32(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// First and last row holding a dark pixel between columns x0 and x1 (exclusive).
struct Rows {
    int top = -1;
    int bottom = -1;
};

Rows darkRows(const QImage& grey, int x0, int x1) {
    Rows rows;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = x0; x < x1; ++x) {
            if (line[x] < 96) {
                if (rows.top < 0) {
                    rows.top = y;
                }
                rows.bottom = y;
                break;
            }
        }
    }
    return rows;
}

// Colour families the button pictures are described in.
bool isYellow(QColor c) {
    return c.red() > 190 && c.green() > 140 && c.blue() < 120;
}
bool isRed(QColor c) {
    return c.red() > 160 && c.green() < 110 && c.blue() < 110;
}
bool isGrey(QColor c) {
    return c.red() == c.green() && c.green() == c.blue() && c.red() > 100 && c.red() < 240;
}
bool isBlack(QColor c) {
    return c.red() < 40 && c.green() < 40 && c.blue() < 40;
}

bool containsColour(const QImage& image, bool (*family)(QColor)) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (family(image.pixelColor(x, y))) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

class TstAssets : public QObject {
    Q_OBJECT

private slots:
    void templates_data();
    void templates();
    void sideViewsAreOneFigureMirrored();
    void templatesLieInTheShownPartOfTheCanvas();
    void pointers_data();
    void pointers();
    void buttons_data();
    void buttons();
};

void TstAssets::templates_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("front and back") << QStringLiteral("Image1.jpg");
    QTest::newRow("left and right side") << QStringLiteral("Image2.jpg");
}

// A grey-scale 800 x 600 JPEG line drawing: white paper, dark lines, one figure in each half,
// both standing on the same ground line at the same scale, filling most of the height.
void TstAssets::templates() {
    QFETCH(QString, name);
    const QByteArray bytes = fileBytes(name);
    QVERIFY2(bytes.startsWith("\xFF\xD8\xFF"), "not a JPEG file");

    QImageReader reader(resourcePath(name));
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), QSize(800, 600));
    QCOMPARE(image.format(), QImage::Format_Grayscale8);

    qint64 white = 0;
    qint64 dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            white += line[x] >= 230;
            dark += line[x] < 64;
        }
    }
    const qint64 pixels = qint64(image.width()) * image.height();
    QVERIFY2(white > pixels * 85 / 100, "the paper is not mostly white");
    QVERIFY2(dark > 3000, "too few dark line pixels");

    const Rows left = darkRows(image, 0, 400);
    const Rows right = darkRows(image, 400, 800);
    const Rows middle = darkRows(image, 396, 404);
    QVERIFY2(left.top >= 0 && right.top >= 0, "a half holds no figure");
    QCOMPARE(middle.top, -1); // two figures apart, not one across the middle
    QVERIFY2(qAbs(left.bottom - right.bottom) <= 2, "the halves stand on different ground lines");
    QVERIFY2(qAbs(left.top - right.top) <= 3, "the halves are drawn at different scales");
    for (const Rows& half : {left, right}) {
        QVERIFY2(half.top >= 10 && half.bottom <= 590, "no margin round the figure");
        QVERIFY2(half.bottom - half.top >= 480, "the figure does not fill most of the height");
    }
}

// The left half faces left and the right half faces right: the same man, mirrored.
void TstAssets::sideViewsAreOneFigureMirrored() {
    const QImage image(resourcePath(QStringLiteral("Image2.jpg")));
    QVERIFY(!image.isNull());
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    qint64 difference = 0;
    qint64 ink = 0;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < 400; ++x) {
            difference += qAbs(int(line[x]) - int(line[799 - x]));
            ink += 255 - line[x];
        }
    }
    QVERIFY(ink > 0);
    QVERIFY2(difference < ink / 10, "the right side view is not the left one mirrored");
}

// The window does not scroll and its canvases reach past it to the right and at the bottom.
// Once start-up has stretched the templates over the canvases, every line of the outlines lies
// in the part of the canvas the window shows, at least a margin inside it, and the figures
// still take most of that part's height.
void TstAssets::templatesLieInTheShownPartOfTheCanvas() {
    EditorFixture fx(QStringLiteral("ER"));
    QVERIFY(fx.ok);
    const int margin = 8;
    for (const talven::toolkit::PictureBox* canvas : {fx.form.Picture1, fx.form.Picture2}) {
        const QImage raster = canvas->raster().convertToFormat(QImage::Format_Grayscale8);
        const QRect shown =
            QRect(QPoint(0, 0), fx.form.size()).translated(-canvas->pos()) & raster.rect();
        QVERIFY(shown.height() < raster.height()); // the bottom rows are hidden
        const QRect inside = shown.adjusted(margin, margin, -margin, -margin);
        int inkTop = raster.height();
        int inkBottom = -1;
        for (int y = 0; y < raster.height(); ++y) {
            const uchar* line = raster.constScanLine(y);
            for (int x = 0; x < raster.width(); ++x) {
                if (line[x] >= 224) {
                    continue;
                }
                QVERIFY2(inside.contains(x, y),
                         qPrintable(QStringLiteral("%1: outline at (%2, %3), outside %4 x %5")
                                        .arg(canvas->objectName())
                                        .arg(x)
                                        .arg(y)
                                        .arg(inside.right())
                                        .arg(inside.bottom())));
                inkTop = qMin(inkTop, y);
                inkBottom = y;
            }
        }
        QVERIFY2(inkBottom - inkTop >= shown.height() * 85 / 100,
                 "the figures do not take most of the shown height");
    }
}

void TstAssets::pointers_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("hotSpot");
    QTest::addColumn<int>("bitsPerPixel");
    QTest::newRow("pencil") << QStringLiteral("Image3.cur") << QPoint(12, 24) << 4;
    QTest::newRow("eraser") << QStringLiteral("Image4.cur") << QPoint(8, 21) << 4;
    QTest::newRow("text") << QStringLiteral("Image5.cur") << QPoint(0, 0) << 8;
}

// A Windows cursor file of one 32 x 32 palette image; the hot spot in its directory entry lies
// on the drawing, and everything round the drawing is transparent.
void TstAssets::pointers() {
    QFETCH(QString, name);
    QFETCH(QPoint, hotSpot);
    QFETCH(int, bitsPerPixel);

    const QByteArray bytes = fileBytes(name);
    QVERIFY(bytes.size() > 22 + 40);
    QCOMPARE(le16(bytes, 0), 0);
    QCOMPARE(le16(bytes, 2), 2); // cursor, not icon
    QCOMPARE(le16(bytes, 4), 1);
    QCOMPARE(quint8(bytes[6]), 32);
    QCOMPARE(quint8(bytes[7]), 32);
    QCOMPARE(quint8(bytes[8]), bitsPerPixel == 4 ? 16 : 0); // colour count, 0 meaning 256
    QCOMPARE(QPoint(le16(bytes, 10), le16(bytes, 12)), hotSpot);
    const quint32 imageAt = le32(bytes, 18);
    QCOMPARE(imageAt + le32(bytes, 14), quint32(bytes.size()));
    QCOMPARE(le32(bytes, imageAt), 40u);            // BITMAPINFOHEADER
    QCOMPARE(qint32(le32(bytes, imageAt + 8)), 64); // colour image and mask
    QCOMPARE(int(le16(bytes, imageAt + 14)), bitsPerPixel);

    QImageReader reader(resourcePath(name));
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), QSize(32, 32));
    QVERIFY(image.hasAlphaChannel());
    QCOMPARE(qAlpha(image.pixel(hotSpot)), 255);
    for (const QPoint corner : {QPoint(0, 0), QPoint(31, 0), QPoint(0, 31), QPoint(31, 31)}) {
        if (corner != hotSpot) {
            QVERIFY2(qAlpha(image.pixel(corner)) == 0, "a corner is not transparent");
        }
    }
}

void TstAssets::buttons_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("colours"); // families that must appear in the picture
    QTest::newRow("eraser") << QStringLiteral("btnEraser1.bmp") << QSize(22, 22) << "yellow grey";
    QTest::newRow("text") << QStringLiteral("btnText1.bmp") << QSize(23, 22) << "black";
    QTest::newRow("pencil") << QStringLiteral("btnPencil1.bmp") << QSize(22, 22) << "yellow red";
    QTest::newRow("line") << QStringLiteral("btnLine.bmp") << QSize(22, 22) << "black";
    QTest::newRow("red") << QStringLiteral("btnRed1.bmp") << QSize(26, 22) << "red";
    QTest::newRow("black") << QStringLiteral("btnBlack1.bmp") << QSize(26, 23) << "black";
}

// 24-bit uncompressed bitmaps on the light grey button face.
void TstAssets::buttons() {
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(QString, colours);

    const QByteArray bytes = fileBytes(name);
    QVERIFY(bytes.startsWith("BM"));
    QCOMPARE(int(le16(bytes, 28)), 24);
    QCOMPARE(le32(bytes, 30), 0u);

    QImageReader reader(resourcePath(name));
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), size);
    const QRect frame(QPoint(0, 0), size);
    for (const QPoint corner :
         {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()}) {
        QCOMPARE(image.pixel(corner), ButtonFace);
    }

    const QHash<QString, bool (*)(QColor)> families{
        {"yellow", isYellow}, {"red", isRed}, {"grey", isGrey}, {"black", isBlack}};
    for (const QString& family : colours.split(' ')) {
        QVERIFY2(containsColour(image, families.value(family)), qPrintable(family + " missing"));
    }
}

QTEST_MAIN(TstAssets)
#include "tst_assets.moc"
