/*
 * Converts between GUID and its braced text by copying the fields through QUuid.
 */
#include "platform/com/guid.h"

#include <QUuid>

#include <cstring>

namespace talven::com {

QString guidToString(const GUID& guid) {
    QUuid uuid;
    uuid.data1 = guid.Data1;
    uuid.data2 = guid.Data2;
    uuid.data3 = guid.Data3;
    std::memcpy(uuid.data4, guid.Data4, sizeof guid.Data4);
    return uuid.toString(QUuid::WithBraces).toUpper();
}

std::optional<GUID> guidFromString(const QString& text) {
    // 32 digits, 4 hyphens and 2 braces make 38 characters; the check keeps out the unbraced form,
    // which QUuid would accept.
    if (text.size() != 38 || !text.startsWith(QLatin1Char('{'))) {
        return std::nullopt;
    }
    const QUuid uuid = QUuid::fromString(text);
    // fromString returns a null QUuid both for malformed text and for the all-zero identifier, so
    // that one spelling is let through by comparison.
    if (uuid.isNull() && text.compare(QStringLiteral("{00000000-0000-0000-0000-000000000000}"))) {
        return std::nullopt;
    }
    GUID guid;
    guid.Data1 = uuid.data1;
    guid.Data2 = uuid.data2;
    guid.Data3 = uuid.data3;
    std::memcpy(guid.Data4, uuid.data4, sizeof guid.Data4);
    return guid;
}

} // namespace talven::com
