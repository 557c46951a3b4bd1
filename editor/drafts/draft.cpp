/*
 * Turns an unsaved canvas into self-checking bytes and back. Encoding writes the fields in a fixed
 * order through QDataStream, then puts a marker and a SHA-256 hash in front of them. Decoding goes
 * the other way and gives up at the first doubt: marker and hash first, then version, fields,
 * leftover bytes and finally the picture. Each writer here has a reader that takes the same fields
 * in the same order, so the two must change together.
 */
#include "editor/drafts/draft.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QImageReader>

namespace talven::drafts {

namespace {

const QByteArray Magic("TALVEN-DRAFT\n");
// 1: no window, no stored image; 2: the window and the stored image drawn over added.
constexpr quint32 FirstFormat = 1;
// decodeDraft accepts exactly FirstFormat and this number. Raising it to 3 without widening that
// check would make it refuse format 2 drafts.
constexpr quint32 FormatVersion = 2;
// Both the hash and its length in the file come from this choice, so another algorithm would make
// existing drafts fail the check.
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
    // The size is asked for before any pixels are decoded, so a header claiming 9000 x 752 is
    // refused without allocating that image.
    if (!size.isValid() || size.width() > LargestSide || size.height() > LargestSide) {
        return {};
    }
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// The marker takes 13 bytes and the hash 32, so the payload starts at byte 45.
QByteArray sealed(const QByteArray& payload) {
    return Magic + QCryptographicHash::hash(payload, Checksum) + payload;
}

QDataStream& operator<<(QDataStream& out, const StoredRow& row) {
    return out << qint8(row.state) << row.transDate << row.doctorId << row.imageDigest.value();
}

// A stored row's time and doctor as QDataStream writes a QVariant (its type, whether it is
// null, its value), read only for the plain types a database column gives: a draft's bytes
// must never choose what gets built, as a list of a billion entries would be.
void readColumnValue(QDataStream& in, QVariant& value) {
    static const QList<int> ColumnTypes = {
        QMetaType::UnknownType, QMetaType::Bool,      QMetaType::Int,    QMetaType::UInt,
        QMetaType::LongLong,    QMetaType::ULongLong, QMetaType::Double, QMetaType::QString,
        QMetaType::QByteArray,  QMetaType::QDate,     QMetaType::QTime,  QMetaType::QDateTime,
    };
    quint32 typeId = 0;
    qint8 isNull = 0;
    in >> typeId >> isNull;
    value = QVariant();
    // The type is checked before a value of it is built. The failed stream status is what makes
    // decodeDraft drop the draft.
    if (in.status() != QDataStream::Ok || !ColumnTypes.contains(int(typeId))) {
        in.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    if (typeId == QMetaType::UnknownType) {
        return;
    }
    const QMetaType type{int(typeId)};
    value = QVariant(type);
    // The value's bytes are read even when the null flag is set; skipping them would leave the
    // next field starting in the wrong place.
    if (!type.load(in, value.data())) {
        in.setStatus(QDataStream::ReadCorruptData);
        value = QVariant();
        return;
    }
    if (isNull) {
        value = QVariant(type); // a typed null, as QVariant's own reading gives it
    }
}

QDataStream& operator>>(QDataStream& in, StoredRow& row) {
    qint8 state = 0;
    in >> state;
    readColumnValue(in, row.transDate);
    readColumnValue(in, row.doctorId);
    QByteArray digest;
    in >> digest;
    row.imageDigest = digest;
    // Relies on None and Unread being the lowest and highest states; a state numbered above Unread
    // is refused until this range grows.
    if (state < qint8(StoredRow::State::None) || state > qint8(StoredRow::State::Unread)) {
        in.setStatus(QDataStream::ReadCorruptData);
    }
    row.state = StoredRow::State(state);
    return in;
}

} // namespace

QByteArray encodeFirstFormatDraft(const Draft& draft) {
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << FirstFormat << draft.admission << draft.fileName
            << draft.writtenAt.toMSecsSinceEpoch() << qint16(draft.changed) << qint16(draft.cleared)
            << pngOf(draft.raster);
    }
    return sealed(payload);
}

QByteArray encodeDraft(const Draft& draft) {
    QByteArray payload;
    {
        // The stream version is pinned so that the bytes don't depend on the Qt release in use;
        // decodeDraft sets the same one.
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << FormatVersion << draft.admission << draft.fileName
            << draft.writtenAt.toMSecsSinceEpoch() << qint16(draft.changed) << qint16(draft.cleared)
            << pngOf(draft.raster) << draft.windowId
            << (draft.windowOpenedAt.isValid() ? draft.windowOpenedAt.toMSecsSinceEpoch()
                                               : qint64(0))
            << bool(draft.drawnOver);
        // The flag written just before tells the reader whether a row and hash follow.
        if (draft.drawnOver) {
            out << draft.drawnOver->row << draft.drawnOver->imageHash;
        }
    }
    return sealed(payload);
}

std::optional<Draft> decodeDraft(const QByteArray& contents) {
    const qsizetype checksumSize = QCryptographicHash::hashLength(Checksum);
    // The length test guarantees a full 32-byte hash to compare. An empty payload gets past it,
    // but then the version reads as 0 and is refused.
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
    if (version != FirstFormat && version != FormatVersion) {
        return std::nullopt;
    }
    in >> draft.admission >> draft.fileName >> writtenAt >> changed >> cleared >> png;
    // First format payloads end after the PNG, so reading on would run past their end.
    if (version >= 2) {
        qint64 openedAt = 0;
        bool drawnOver = false;
        in >> draft.windowId >> openedAt >> drawnOver;
        if (openedAt != 0) {
            draft.windowOpenedAt = QDateTime::fromMSecsSinceEpoch(openedAt, Qt::UTC);
        }
        if (drawnOver) {
            DrawnOver over;
            in >> over.row >> over.imageHash;
            draft.drawnOver = over;
        }
    }
    // Bytes left over count as damage just as missing ones do.
    if (in.status() != QDataStream::Ok || !in.atEnd()) {
        return std::nullopt;
    }
    draft.writtenAt = QDateTime::fromMSecsSinceEpoch(writtenAt, Qt::UTC);
    draft.changed = changed ? toolkit::True : toolkit::False;
    draft.cleared = cleared ? toolkit::True : toolkit::False;
    draft.raster = imageOf(png);
    // A picture that is oversized or can't be decoded comes back null, and the whole draft is
    // given up with it.
    if (draft.raster.isNull()) {
        return std::nullopt;
    }
    return draft;
}

} // namespace talven::drafts
