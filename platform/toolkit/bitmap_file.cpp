#include "platform/toolkit/bitmap_file.h"

#include <QtEndian>
#include <QtNumeric>

#include <cstring>
#include <limits>
#include <utility>

namespace talven::toolkit {

namespace {

constexpr int FileHeaderBytes = 14;
constexpr quint32 InfoHeaderBytes = 40;
constexpr quint32 V4HeaderBytes = 108;
constexpr quint32 V5HeaderBytes = 124;
constexpr quint32 Uncompressed = 0; // BI_RGB
constexpr quint32 BitFields = 3;    // BI_BITFIELDS

quint32 le32(const uchar* at) {
    return qFromLittleEndian<quint32>(at);
}
quint16 le16(const uchar* at) {
    return qFromLittleEndian<quint16>(at);
}
void putLe32(uchar* at, quint32 value) {
    qToLittleEndian(value, at);
}
void putLe16(uchar* at, quint16 value) {
    qToLittleEndian(value, at);
}

qint64 rowBytes(qint64 width, int bitsPerPixel) {
    return (width * bitsPerPixel + 31) / 32 * 4;
}

struct Header {
    qint64 pixelsAt = 0;
    qint64 width = 0;
    qint64 height = 0; // rows, whichever way up
    bool bottomUp = true;
    int bitsPerPixel = 0;
    bool alpha = false;
    int dotsPerMeterX = 0;
    int dotsPerMeterY = 0;
};

// The masks of 32-bit pixels stored as blue, green, red and alpha bytes: the only ones read here.
bool standardMasks(const uchar* masks, bool withAlpha, bool& alpha) {
    if (le32(masks) != 0x00FF0000u || le32(masks + 4) != 0x0000FF00u ||
        le32(masks + 8) != 0x000000FFu) {
        return false;
    }
    const quint32 alphaMask = withAlpha ? le32(masks + 12) : 0;
    alpha = alphaMask == 0xFF000000u;
    return alphaMask == 0 || alpha;
}

bool plainHeader(const QByteArray& file, Header& header) {
    const auto* data = reinterpret_cast<const uchar*>(file.constData());
    if (file.size() < FileHeaderBytes + qsizetype(InfoHeaderBytes) || !file.startsWith("BM")) {
        return false;
    }
    const quint32 infoBytes = le32(data + 14);
    if (infoBytes != InfoHeaderBytes && infoBytes != V4HeaderBytes && infoBytes != V5HeaderBytes) {
        return false;
    }
    // The later headers hold the colour masks read below: the file must hold all of its header.
    if (file.size() < FileHeaderBytes + qsizetype(infoBytes)) {
        return false;
    }
    const qint32 width = qint32(le32(data + 18));
    const qint32 height = qint32(le32(data + 22));
    const quint16 planes = le16(data + 26);
    const quint16 bits = le16(data + 28);
    const quint32 compression = le32(data + 30);
    if (width <= 0 || height == 0 || height == std::numeric_limits<qint32>::min() || planes != 1) {
        return false;
    }
    qint64 headerEnd = FileHeaderBytes + qint64(infoBytes);
    if (bits == 24 && compression == Uncompressed) {
        header.alpha = false;
    } else if (bits == 32 && compression == Uncompressed && infoBytes == InfoHeaderBytes) {
        header.alpha = false;
    } else if (bits == 32 && compression == BitFields) {
        // A plain info header is followed by the three colour masks; the later ones hold them,
        // the alpha mask too.
        if (infoBytes == InfoHeaderBytes) {
            headerEnd += 12;
            if (file.size() < headerEnd || !standardMasks(data + 54, false, header.alpha)) {
                return false;
            }
        } else if (!standardMasks(data + 54, true, header.alpha)) {
            return false;
        }
    } else {
        return false;
    }
    header.pixelsAt = le32(data + 10);
    header.width = width;
    header.height = qAbs(qint64(height));
    header.bottomUp = height > 0;
    header.bitsPerPixel = bits;
    header.dotsPerMeterX = qint32(le32(data + 38));
    header.dotsPerMeterY = qint32(le32(data + 42));
    return header.pixelsAt >= headerEnd;
}

// Whether the picture's pixels, at four bytes each, stay within the limit. Headers can claim
// sizes whose byte count does not fit in 64 bits.
bool withinLimit(const Header& header, qint64 pixelByteLimit) {
    qint64 pixels = 0;
    qint64 bytes = 0;
    return !qMulOverflow(header.width, header.height, &pixels) &&
           !qMulOverflow(pixels, qint64(4), &bytes) && bytes <= pixelByteLimit;
}

bool holdsEveryRow(const QByteArray& file, const Header& header) {
    qint64 rows = 0;
    qint64 end = 0;
    return !qMulOverflow(rowBytes(header.width, header.bitsPerPixel), header.height, &rows) &&
           !qAddOverflow(header.pixelsAt, rows, &end) && end <= file.size();
}

// The file's row that is the picture's row y.
const uchar* fileRow(const uchar* pixels, const Header& header, int y) {
    const qint64 row = header.bottomUp ? header.height - 1 - y : y;
    return pixels + row * rowBytes(header.width, header.bitsPerPixel);
}

// 24-bit rows are converted a band at a time into the picture, so that the reading takes little
// more than the picture itself; a picture of a canvas's size is one band. A band is an image of
// its own: Qt wants the rows it converts aligned, which rows inside a file are not. Its bytes
// are put in red, green, blue order in place and then widened: Qt converts those two ways many
// times faster than it widens blue, green, red rows at once.
constexpr qsizetype OneBandBytes = qsizetype(4) << 20;
constexpr qsizetype BandBytes = qsizetype(1) << 20;

// The band of the last picture read in one band, kept for the next one of the same size (each
// of its rows is overwritten before it is converted), so reading the canvases' pictures again
// does not fault in a fresh band each time. Bands of larger pictures are made each time.
QImage& spareBand() {
    thread_local QImage spare;
    return spare;
}

QImage takeBand(int width, int rows) {
    QImage band = std::exchange(spareBand(), QImage());
    if (band.width() == width && band.height() == rows && band.isDetached() &&
        band.reinterpretAsFormat(QImage::Format_BGR888)) {
        return band;
    }
    return QImage(width, rows, QImage::Format_BGR888);
}

QImage readRows24(const uchar* pixels, const Header& header) {
    const int width = int(header.width);
    const int height = int(header.height);
    const size_t used = size_t(width) * 3;
    const qsizetype usedBytes = qsizetype(used);
    const int bandRows = usedBytes * height <= OneBandBytes
                             ? height
                             : int(qBound<qsizetype>(1, BandBytes / usedBytes, qsizetype(height)));
    QImage image;
    for (int top = 0; top < height; top += bandRows) {
        const int rows = qMin(bandRows, height - top);
        QImage band =
            rows == height ? takeBand(width, rows) : QImage(width, rows, QImage::Format_BGR888);
        if (band.isNull()) {
            return {};
        }
        for (int y = 0; y < rows; ++y) {
            std::memcpy(band.scanLine(y), fileRow(pixels, header, top + y), used);
        }
        band.convertTo(QImage::Format_RGB888);
        QImage wide = band.convertToFormat(QImage::Format_RGB32);
        if (wide.isNull()) {
            return {};
        }
        if (rows == height) {
            spareBand() = std::move(band);
            return wide;
        }
        if (image.isNull()) {
            image = QImage(width, height, QImage::Format_RGB32);
            if (image.isNull()) {
                return {};
            }
        }
        for (int y = 0; y < rows; ++y) {
            std::memcpy(image.scanLine(top + y), wide.constScanLine(y), size_t(width) * 4);
        }
    }
    return image;
}

// 32-bit pixels lie in the file as Qt keeps them in memory: the rows are copied into the
// picture, each to its place.
void readRows32(const uchar* pixels, const Header& header, QImage& image) {
    const size_t used = size_t(header.width) * 4;
    for (int y = 0; y < image.height(); ++y) {
        std::memcpy(image.scanLine(y), fileRow(pixels, header, y), used);
    }
}

} // namespace

QByteArray encodeBitmap24(const QImage& image) {
    const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
    const qint64 stride = rowBytes(bgr.width(), 24);
    const qint64 pixelBytes = stride * bgr.height();
    constexpr int PixelsAt = FileHeaderBytes + int(InfoHeaderBytes);
    QByteArray file(PixelsAt + pixelBytes, Qt::Uninitialized);
    auto* out = reinterpret_cast<uchar*>(file.data());
    std::memset(out, 0, PixelsAt);
    out[0] = 'B';
    out[1] = 'M';
    putLe32(out + 2, quint32(file.size()));
    putLe32(out + 10, PixelsAt);
    putLe32(out + 14, InfoHeaderBytes);
    putLe32(out + 18, quint32(bgr.width()));
    putLe32(out + 22, quint32(bgr.height()));
    putLe16(out + 26, 1);
    putLe16(out + 28, 24);
    putLe32(out + 34, quint32(pixelBytes));
    putLe32(out + 38, quint32(bgr.dotsPerMeterX()));
    putLe32(out + 42, quint32(bgr.dotsPerMeterY()));
    const size_t used = size_t(bgr.width()) * 3;
    for (int y = 0; y < bgr.height(); ++y) {
        uchar* row = out + PixelsAt + stride * (bgr.height() - 1 - y);
        std::memcpy(row, bgr.constScanLine(y), used);
        std::memset(row + used, 0, size_t(stride) - used);
    }
    return file;
}

PlainBitmap readPlainBitmap(const QByteArray& file, qint64 pixelByteLimit, QImage& image) {
    Header header;
    if (!plainHeader(file, header)) {
        return PlainBitmap::NotPlain;
    }
    if (!withinLimit(header, pixelByteLimit)) {
        return PlainBitmap::Refused;
    }
    if (!holdsEveryRow(file, header)) {
        return PlainBitmap::NotPlain;
    }
    const auto* pixels = reinterpret_cast<const uchar*>(file.constData()) + header.pixelsAt;
    const int width = int(header.width);
    const int height = int(header.height);
    if (header.bitsPerPixel == 24) {
        image = readRows24(pixels, header);
        if (image.isNull()) {
            return PlainBitmap::Refused;
        }
    } else {
        image = QImage(width, height, QImage::Format_ARGB32);
        if (image.isNull()) {
            return PlainBitmap::Refused;
        }
        readRows32(pixels, header, image);
        if (!header.alpha) {
            // The unused fourth byte of pixels without alpha becomes an opaque alpha, in place.
            image.convertTo(QImage::Format_RGB32);
        }
    }
    image.setDotsPerMeterX(header.dotsPerMeterX);
    image.setDotsPerMeterY(header.dotsPerMeterY);
    return PlainBitmap::Read;
}

} // namespace talven::toolkit
