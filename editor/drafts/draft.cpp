#include "editor/drafts/draft.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QImageReader>

namespace talven::drafts {

namespace {

const QByteArray Magic("TALVEN-DRAFT\n");
constexpr quint32 FormatVersion = 1;
constexpr auto Checksum = QCryptographicHash::Sha256;
// A canvas is 1000 x 752 pixels; anything far larger is no draft of ours.
constexpr int LargestSide = 8192;

QByteArray pngOf(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Light compression: the outlines and marks of a diagram compress well anyway, and the
    // draft is written often.
    image.save(&buffer, "PNG", 80);
    return png;
}

QImage imageOf(const QByteArray& png) {
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "PNG");
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > LargestSide || size.height() > LargestSide) {
        return {};
    }
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

} // namespace

QByteArray encodeDraft(const Draft& draft) {
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << FormatVersion << draft.admission << draft.fileName
            << draft.writtenAt.toMSecsSinceEpoch() << qint16(draft.changed) << qint16(draft.cleared)
            << pngOf(draft.raster);
    }
    return Magic + QCryptographicHash::hash(payload, Checksum) + payload;
}

std::optional<Draft> decodeDraft(const QByteArray& contents) {
    const qsizetype checksumSize = QCryptographicHash::hashLength(Checksum);
    if (!contents.startsWith(Magic) || contents.size() < Magic.size() + checksumSize) {
        return std::nullopt;
    }
    const QByteArray checksum = contents.mid(Magic.size(), checksumSize);
    const QByteArray payload = contents.mid(Magic.size() + checksumSize);
    if (QCryptographicHash::hash(payload, Checksum) != checksum) {
        return std::nullopt;
    }
    QDataStream in(payload);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 version = 0;
    Draft draft;
    qint64 writtenAt = 0;
    qint16 changed = 0;
    qint16 cleared = 0;
    QByteArray png;
    in >> version;
    if (version != FormatVersion) {
        return std::nullopt;
    }
    in >> draft.admission >> draft.fileName >> writtenAt >> changed >> cleared >> png;
    if (in.status() != QDataStream::Ok || !in.atEnd()) {
        return std::nullopt;
    }
    draft.writtenAt = QDateTime::fromMSecsSinceEpoch(writtenAt, Qt::UTC);
    draft.changed = changed ? toolkit::True : toolkit::False;
    draft.cleared = cleared ? toolkit::True : toolkit::False;
    draft.raster = imageOf(png);
    if (draft.raster.isNull()) {
        return std::nullopt;
    }
    return draft;
}

} // namespace talven::drafts
