/*
 * Derives the drive from the system directory by cutting its path at the first backslash:
 * "C:\Windows" gives "C:". NextToken does the cutting and changes its source argument, so repeated
 * calls walk through a delimited text.
 */
#include "host/modAD.h"

#include "platform/os/system_directory.h"
#include "platform/toolkit/toolkit_error.h"

#include <QByteArray>

#include <limits>

namespace talven {

QString GetWindowsDrive() {
    QByteArray buffer(255, '\0');
    const unsigned length = os::GetWindowsDirectoryA(buffer.data(), 255);
    return driveOfSystemDirectory(buffer, length);
}

QString driveOfSystemDirectory(const QByteArray& buffer, unsigned length) {
    // A length beyond the buffer is capped: 300 for the 255-byte buffer reads 255 bytes.
    QString path = QString::fromLocal8Bit(
        buffer.constData(), length > unsigned(buffer.size()) ? buffer.size() : int(length));
    QString backslash = QStringLiteral("\\");
    return NextToken(path, backslash);
}

QString NextToken(QString& source, QString& delimiter) {
    // Counts from 1, so 0 means not found. In "C:\Windows" the backslash gives 3: the token is the
    // first 2 characters and the rest starts after the delimiter.
    const qsizetype found = source.indexOf(delimiter) + 1;
    // The position is held as a 16-bit integer.
    if (found > std::numeric_limits<std::int16_t>::max()) {
        throw toolkit::ToolkitError(6, QStringLiteral("Overflow"));
    }
    if (found <= 0) {
        QString whole = source;
        source.clear();
        return whole;
    }
    const QString token = source.left(found - 1);
    source = source.mid(found - 1 + delimiter.size());
    return token;
}

} // namespace talven
