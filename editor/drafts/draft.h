#pragma once

#include "platform/toolkit/vb_types.h"
#include "storage/stored_row.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

#include <optional>

namespace talven::drafts {

// The stored image a drawing was made over: its row as the window read or wrote it, and the
// SHA-256 of its bytes (the row's digest) when known.
struct DrawnOver {
    StoredRow row;
    QByteArray imageHash;

    // Whether this is the stored image described by row and imageHash (hashes compared only
    // when both are known).
    bool sameImage(const StoredRow& otherRow, const QByteArray& otherHash) const {
        return row == otherRow &&
               (imageHash.isEmpty() || otherHash.isEmpty() || imageHash == otherHash);
    }
};

// What is kept of a canvas that has changes not yet saved, so that a window closed by a crash
// can give them back: the raster, the admission and stored file name it belongs to, when it was
// written, the canvas's flags, the editor window it was drawn in and the stored image it was
// drawn over. Drafts written before windows had their own drafts have no window and nothing
// drawn over.
struct Draft {
    QString admission;
    QString fileName;
    QDateTime writtenAt;
    toolkit::VBBoolean changed = toolkit::False;
    toolkit::VBBoolean cleared = toolkit::False;
    QImage raster;
    QString windowId;
    QDateTime windowOpenedAt;
    std::optional<DrawnOver> drawnOver;
};

// The draft as file contents: a fixed header, a checksum over the rest, the fields and the raster
// as PNG.
QByteArray encodeDraft(const Draft& draft);
// Nothing for contents that are not a whole, undamaged draft. Reads the drafts of every earlier
// format too.
std::optional<Draft> decodeDraft(const QByteArray& contents);

// The first format, without window or stored image; kept so that tests can make such drafts.
QByteArray encodeFirstFormatDraft(const Draft& draft);

} // namespace talven::drafts
