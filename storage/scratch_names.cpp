#include "storage/scratch_names.h"

#include <QCryptographicHash>

namespace talven {

namespace {

// File systems allow 255 bytes in one name; the scratch files add an extension of 4.
constexpr qsizetype MaximumNameBytes = 200;

} // namespace

QString scratchFileName(const QString& name) {
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name) {
        const bool separator = c == u'/' || c == u'\\';
        const bool control = c.unicode() < 0x20 || c.unicode() == 0x7f;
        if (separator || control) {
            safe += u'_';
        } else if (c == u'.' && safe.endsWith(u'.')) {
            safe += u'_';
        } else {
            safe += c;
        }
    }
    if (safe.toUtf8().size() <= MaximumNameBytes) {
        return safe;
    }
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    QString shortened;
    for (const QChar c : safe) {
        if ((shortened + c).toUtf8().size() > MaximumNameBytes - digest.size() - 1) {
            break;
        }
        shortened += c;
    }
    // A surrogate pair cut in half would not encode.
    if (!shortened.isEmpty() && shortened.back().isHighSurrogate()) {
        shortened.chop(1);
    }
    return shortened + u'~' + digest;
}

} // namespace talven
