#include "platform/toolkit/bitmap_file.h"

#include <QtEndian>

#include <cstring>
#include <limits>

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

bool holdsEveryRow(const QByteArray& file, const Header& header) {
    return header.pixelsAt + rowBytes(header.width, header.bitsPerPixel) * header.height <=
           file.size();
}

// Turns the rows upside down in place, a row at a time.
void reverseRows(QImage& image) {
    const size_t bytes = size_t(image.bytesPerLine());
    QByteArray spare(qsizetype(bytes), Qt::Uninitialized);
    uchar* const bits = image.bits();
    for (int top = 0, bottom = image.height() - 1; top < bottom; ++top, --bottom) {
        uchar* upper = bits + qsizetype(top) * qsizetype(bytes);
        uchar* lower = bits + qsizetype(bottom) * qsizetype(bytes);
        std::memcpy(spare.data(), upper, bytes);
        std::memcpy(upper, lower, bytes);
        std::memcpy(lower, spare.constData(), bytes);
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
    if (header.width * header.height * 4 > pixelByteLimit) {
        return PlainBitmap::Refused;
    }
    if (!holdsEveryRow(file, header)) {
        return PlainBitmap::NotPlain;
    }
    const auto* pixels = reinterpret_cast<const uchar*>(file.constData()) + header.pixelsAt;
    const qsizetype stride = qsizetype(rowBytes(header.width, header.bitsPerPixel));
    const int width = int(header.width);
    const int height = int(header.height);
    if (header.bitsPerPixel == 24) {
        // The rows as they lie in the file, their bytes put in red, green, blue order and turned
        // the right way up, then widened: Qt converts those two ways many times faster than it
        // widens blue, green, red rows at once.
        const QImage rows(pixels, width, height, stride, QImage::Format_BGR888);
        QImage rgb = rows.convertToFormat(QImage::Format_RGB888);
        if (header.bottomUp) {
            reverseRows(rgb);
        }
        image = rgb.convertToFormat(QImage::Format_RGB32);
    } else {
        // 32-bit rows are read as words: an unaligned start is copied to an aligned one first.
        QByteArray aligned;
        if (quintptr(pixels) % alignof(quint32) != 0) {
            aligned = QByteArray(reinterpret_cast<const char*>(pixels), stride * height);
            pixels = reinterpret_cast<const uchar*>(aligned.constData());
        }
        const QImage rows(pixels, width, height, stride, QImage::Format_ARGB32);
        // The unused fourth byte of pixels without alpha becomes an opaque alpha.
        image = header.alpha ? rows.copy() : rows.convertToFormat(QImage::Format_RGB32);
        if (header.bottomUp && !image.isNull()) {
            reverseRows(image);
        }
    }
    if (image.isNull()) {
        return PlainBitmap::Refused;
    }
    image.setDotsPerMeterX(header.dotsPerMeterX);
    image.setDotsPerMeterY(header.dotsPerMeterY);
    return PlainBitmap::Read;
}

} // namespace talven::toolkit
