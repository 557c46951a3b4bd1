#include "platform/os/system_directory.h"

#include "platform/os/paths.h"
#include "platform/toolkit/toolkit_error.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstring>

namespace talven::os {

QString systemDirectory() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) {
        base = QDir::homePath() + QLatin1String("/.local/share");
    }
    const QString root = base + QLatin1String("/prjTalvenDLL/drive");
    if (!QDir().mkpath(root)) {
        return {};
    }
    QFile::setPermissions(root,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return root;
}

unsigned GetWindowsDirectoryA(char* buffer, unsigned size) {
    const QByteArray path = QFile::encodeName(systemDirectory());
    if (path.isEmpty()) {
        return 0;
    }
    const auto length = unsigned(path.size());
    if (length >= size) {
        return length + 1;
    }
    std::memcpy(buffer, path.constData(), length);
    buffer[length] = '\0';
    return length;
}

void MkDir(const QString& path) {
    const QString native = toNativePath(path);
    QDir dir;
    if (dir.exists(native) || !dir.mkdir(native)) {
        throw toolkit::ToolkitError(75, QStringLiteral("Path/File access error"));
    }
}

} // namespace talven::os
