#include "platform/toolkit/picture_files.h"

#include "platform/os/paths.h"
#include "platform/os/private_files.h"
#include "platform/toolkit/bitmap_file.h"
#include "platform/toolkit/toolkit_error.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtNumeric>

namespace talven::toolkit {

namespace {

quint16 readLe16(const QByteArray& data, int offset) {
    return quint16(quint8(data[offset]) | (quint8(data[offset + 1]) << 8));
}

// A pointer file is an icon directory of type 2 whose first entry carries the hot spot where an
// icon has its planes and bit count.
bool isCursorFile(const QByteArray& data) {
    return data.size() >= 22 && readLe16(data, 0) == 0 && readLe16(data, 2) == 2 &&
           readLe16(data, 4) >= 1;
}

// Without a format the reader goes by the content alone, whatever the name says.
QImage decode(const QByteArray& data, const char* format = nullptr) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(format == nullptr);
    reader.setAllocationLimit(PictureAllocationLimitMB);
    return reader.read();
}

quint32 readLe32(const QByteArray& data, int offset) {
    return quint32(readLe16(data, offset)) | (quint32(readLe16(data, offset + 2)) << 16);
}

// An uncompressed bitmap whose pixel rows end before the header says they do. The bitmap
// reader would fill the missing rows in and show a picture that is not the one stored.
bool isTruncatedBitmap(const QByteArray& data) {
    if (data.size() < 30 || !data.startsWith("BM")) {
        return false;
    }
    const qint64 offset = readLe32(data, 10);
    const quint32 headerSize = readLe32(data, 14);
    qint64 width = 0;
    qint64 height = 0;
    qint64 bitsPerPixel = 0;
    quint32 compression = 0;
    if (headerSize == 12) {
        width = readLe16(data, 18);
        height = readLe16(data, 20);
        bitsPerPixel = readLe16(data, 24);
    } else if (data.size() >= 34) {
        width = qint32(readLe32(data, 18));
        height = qint32(readLe32(data, 22));
        bitsPerPixel = readLe16(data, 28);
        compression = readLe32(data, 30);
    } else {
        return true;
    }
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (!uncompressed || width <= 0 || bitsPerPixel <= 0) {
        return false;
    }
    // A header may claim more rows than 64 bits can count: those are never all in the file.
    const qint64 rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
    qint64 pixelBytes = 0;
    qint64 end = 0;
    return qMulOverflow(rowBytes, qAbs(height), &pixelBytes) ||
           qAddOverflow(offset, pixelBytes, &end) || end > data.size();
}

// A JPEG stream cut short has no end-of-image marker; the JPEG reader would fill the missing
// part in grey and show it.
bool isTruncatedJpeg(const QByteArray& data) {
    return data.startsWith("\xFF\xD8") && !data.contains(QByteArrayLiteral("\xFF\xD9"));
}

[[noreturn]] void invalidPicture() {
    throw ToolkitError(481, QStringLiteral("Invalid picture"));
}

} // namespace

StdPicture LoadPictureFromData(const QByteArray& data) {
    if (isCursorFile(data)) {
        const QPoint hotSpot(readLe16(data, 10), readLe16(data, 12));
        QImage image = decode(data, "ico");
        if (image.isNull()) {
            // Some icon readers take only icons: the bitmap is the same once the directory
            // says "icon".
            QByteArray asIcon = data;
            asIcon[2] = 1;
            image = decode(asIcon, "ico");
        }
        if (image.isNull()) {
            invalidPicture();
        }
        return StdPicture(std::move(image), hotSpot);
    }
    QImage bitmap;
    switch (readPlainBitmap(data, qint64(PictureAllocationLimitMB) * 1024 * 1024, bitmap)) {
    case PlainBitmap::Read:
        return StdPicture(std::move(bitmap));
    case PlainBitmap::Refused:
        invalidPicture();
    case PlainBitmap::NotPlain:
        break;
    }
    if (isTruncatedBitmap(data) || isTruncatedJpeg(data)) {
        invalidPicture();
    }
    QImage image = decode(data);
    if (image.isNull()) {
        invalidPicture();
    }
    return StdPicture(std::move(image));
}

QByteArray readPictureFile(const QString& path, QByteArray into) {
    const qint64 limit = qint64(PictureAllocationLimitMB) * 1024 * 1024;
    // The pictures the window carries are built into the library.
    if (path.startsWith(QLatin1Char(':'))) {
        QFile resource(path);
        if (!resource.open(QIODevice::ReadOnly)) {
            throw ToolkitError(53, QStringLiteral("File not found: %1").arg(path));
        }
        return resource.readAll();
    }
    os::ReadOutcome read = os::readRegularFile(os::toNativePath(path), limit, std::move(into));
    if (read.missing) {
        throw ToolkitError(53, QStringLiteral("File not found: %1").arg(path));
    }
    if (!read.bytes) {
        if (read.tooLarge) {
            invalidPicture();
        }
        throw ToolkitError(75, QStringLiteral("Path/File access error: %1").arg(read.problem));
    }
    return std::move(*read.bytes);
}

StdPicture LoadPicture(const QString& path) {
    return LoadPictureFromData(readPictureFile(path));
}

void SavePicture(const StdPicture& picture, const QString& path) {
    if (picture.isNull()) {
        invalidPicture();
    }
    // The old file goes first and the new one is created exclusively, so a link at the path is
    // never followed and a failed write leaves no half bitmap. The file is the save's scratch
    // copy: nothing in it is worth an atomic replacement.
    const os::WriteOutcome written =
        os::writeNewPrivateFile(os::toNativePath(path), encodeBitmap24(picture.image()));
    if (!written.ok()) {
        throw ToolkitError(75, QStringLiteral("Path/File access error: %1").arg(written.problem));
    }
}

} // namespace talven::toolkit
