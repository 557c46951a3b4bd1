#include "platform/os/system_directory.h"

#include "platform/os/paths.h"
#include "platform/os/private_files.h"
#include "platform/toolkit/toolkit_error.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace talven::os {

namespace {

struct Root {
    QString path;
    QString problem;
};

Root findRoot() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) {
        base = QDir::homePath() + QLatin1String("/.local/share");
    }
    if (QString problem = makeFolders(base); !problem.isEmpty()) {
        return {{}, problem};
    }
    const QString product = QDir::cleanPath(base + QLatin1String("/prjTalvenDLL"));
    const QString root = product + QLatin1String("/drive");
    for (const QString& folder : {product, root}) {
        if (QString problem = privateFolderProblem(folder, true); !problem.isEmpty()) {
            return {{}, problem};
        }
    }
    return {root, {}};
}

} // namespace

QString systemDirectory() {
    return findRoot().path;
}

QString systemDirectoryProblem() {
    return findRoot().problem;
}

QString scratchFolderProblem(const QString& folder) {
    const Root root = findRoot();
    if (root.path.isEmpty()) {
        return QStringLiteral("The private scratch folder for diagram images cannot be used. %1")
            .arg(root.problem);
    }
    const QString wanted = QDir::cleanPath(QDir(folder).absolutePath());
    if (wanted != root.path && !wanted.startsWith(root.path + QLatin1Char('/'))) {
        return QStringLiteral("The scratch folder %1 is not inside the private folder %2; "
                              "nothing was written there.")
            .arg(QDir::toNativeSeparators(wanted), QDir::toNativeSeparators(root.path));
    }
    // Every folder below the root, down to the wanted one, must be private as well.
    QString walked = root.path;
    const QStringList below =
        wanted.mid(root.path.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : below) {
        walked += QLatin1Char('/') + part;
        if (QString problem = privateFolderProblem(walked, false); !problem.isEmpty()) {
            return problem;
        }
    }
    return {};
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
    const QByteArray native = QFile::encodeName(toNativePath(path));
    if (::mkdir(native.constData(), 0700) != 0) {
        throw toolkit::ToolkitError(75, QStringLiteral("Path/File access error"));
    }
}

} // namespace talven::os
