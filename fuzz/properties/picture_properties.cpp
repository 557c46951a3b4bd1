#include "fuzz/properties/properties.h"

#include "platform/toolkit/bitmap_file.h"
#include "platform/toolkit/picture_files.h"
#include "platform/toolkit/toolkit_error.h"

#include <QBuffer>
#include <QImageReader>

namespace talven::fuzz {

namespace {

constexpr qint64 PixelByteLimit = qint64(toolkit::PictureAllocationLimitMB) * 1024 * 1024;

QImage readByQt(const QByteArray& file) {
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAllocationLimit(toolkit::PictureAllocationLimitMB);
    return reader.read();
}

QString describe(const QImage& image) {
    return QStringLiteral("%1x%2 format %3")
        .arg(image.width())
        .arg(image.height())
        .arg(int(image.format()));
}

} // namespace

// Whatever the project's bitmap reader reads, Qt's reader reads too, with the same format,
// pixels and resolution. What it refuses or leaves to Qt it leaves without reading past the
// input (the sanitizers see to that).
Verdict checkBitmap(const QByteArray& input) {
    QImage ours;
    const toolkit::PlainBitmap outcome = toolkit::readPlainBitmap(input, PixelByteLimit, ours);
    if (outcome == toolkit::PlainBitmap::NotPlain) {
        return {QStringLiteral("left to Qt"), {}};
    }
    if (outcome == toolkit::PlainBitmap::Refused) {
        return {QStringLiteral("refused"), {}};
    }
    Verdict verdict{QStringLiteral("read ") + describe(ours), {}};
    // Qt's reader gets a copy of its own: the fuzzer's bytes may be shared without a copy.
    const QImage theirs = readByQt(QByteArray(input.constData(), input.size()));
    if (theirs.isNull()) {
        verdict.problem = QStringLiteral("read a bitmap that Qt refuses");
    } else if (ours.format() != theirs.format() || ours.size() != theirs.size()) {
        verdict.problem =
            QStringLiteral("read %1, Qt reads %2").arg(describe(ours), describe(theirs));
    } else if (ours != theirs) {
        verdict.problem = QStringLiteral("pixels differ from Qt's");
    } else if (ours.dotsPerMeterX() != theirs.dotsPerMeterX() ||
               ours.dotsPerMeterY() != theirs.dotsPerMeterY()) {
        verdict.problem = QStringLiteral("resolution differs from Qt's");
    }
    return verdict;
}

// The whole load of a stored row, a draft's or a scratch file's bytes: a picture or the
// toolkit's "Invalid picture", nothing else; a plain bitmap comes out as its reader made it.
Verdict checkPicture(const QByteArray& input) {
    toolkit::StdPicture picture;
    try {
        picture = toolkit::LoadPictureFromData(input);
    } catch (const toolkit::ToolkitError& error) {
        if (error.Number() != 481) {
            return {
                QStringLiteral("error %1").arg(error.Number()),
                QStringLiteral("failed with %1, not as an invalid picture").arg(error.Number())};
        }
        return {QStringLiteral("invalid picture"), {}};
    }
    Verdict verdict{QStringLiteral("loaded ") + describe(picture.image()), {}};
    if (picture.isNull()) {
        verdict.problem = QStringLiteral("a null picture reported as loaded");
        return verdict;
    }
    if (qint64(picture.image().width()) * picture.image().height() * 4 > PixelByteLimit) {
        verdict.problem = QStringLiteral("a picture over the size limit was loaded");
    }
    QImage plain;
    if (toolkit::readPlainBitmap(input, PixelByteLimit, plain) == toolkit::PlainBitmap::Read &&
        plain != picture.image()) {
        verdict.problem = QStringLiteral("the load differs from the bitmap reader's picture");
    }
    return verdict;
}

} // namespace talven::fuzz
