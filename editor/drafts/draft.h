#pragma once

#include "platform/toolkit/vb_types.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

#include <optional>

namespace talven::drafts {

// What is kept of a canvas that has changes not yet saved, so that a window closed by a crash
// can give them back: the raster, the admission and stored file name it belongs to, when it was
// written, and the canvas's flags.
struct Draft {
    QString admission;
    QString fileName;
    QDateTime writtenAt;
    toolkit::VBBoolean changed = toolkit::False;
    toolkit::VBBoolean cleared = toolkit::False;
    QImage raster;
};

// The draft as file contents: a fixed header, a checksum over the rest, the fields and the raster
// as PNG.
QByteArray encodeDraft(const Draft& draft);
// Nothing for contents that are not a whole, undamaged draft.
std::optional<Draft> decodeDraft(const QByteArray& contents);

} // namespace talven::drafts
