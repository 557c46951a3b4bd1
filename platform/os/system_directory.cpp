#include "platform/os/system_directory.h"

#include "platform/os/folder_chain.h"
#include "platform/os/paths.h"
#include "platform/os/private_files.h"
#include "platform/toolkit/toolkit_error.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>

namespace talven::os {

namespace {

struct Root {
    QString path;
    QString problem;
};

// The base folder of the user's data files. A relative XDG_DATA_HOME is ignored, as the
// base directory rules say: it would name a different folder from every working directory.
QString dataHome() {
    const QString configured = qEnvironmentVariable("XDG_DATA_HOME");
    if (!configured.isEmpty() && QDir::isRelativePath(configured) &&
        !QStandardPaths::isTestModeEnabled()) {
        return QDir::homePath() + QLatin1String("/.local/share");
    }
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base.isEmpty() ? QDir::homePath() + QLatin1String("/.local/share") : base;
}

Root findRoot() {
    const QString base = QDir::cleanPath(dataHome());
    if (QString problem = makeFolders(base); !problem.isEmpty()) {
        return {{}, problem};
    }
    // Someone who can move a folder above the root could take the drawings away after a crash
    // or swap the folder under a save.
    if (QString problem = folderChainProblem(base); !problem.isEmpty()) {
        return {{}, problem};
    }
    const QString product = base + QLatin1String("/prjTalvenDLL");
    const QString root = product + QLatin1String("/drive");
    for (const QString& folder : {product, root}) {
        if (QString problem = privateFolderProblem(folder, true); !problem.isEmpty()) {
            return {{}, problem};
        }
    }
    // The old system call writes the path into a buffer of 255 characters: a longer path would
    // come back as 255 empty characters.
    if (const qsizetype bytes = QFile::encodeName(root).size(); bytes >= SystemDirectoryBuffer) {
        return {{},
                QStringLiteral("Its path %1 is %2 bytes long, and a path of at most %3 bytes can "
                               "be used; set XDG_DATA_HOME to a folder with a shorter path.")
                    .arg(QDir::toNativeSeparators(root))
                    .arg(bytes)
                    .arg(SystemDirectoryBuffer - 1)};
    }
    return {root, {}};
}

// What the look living on this thread found, once it has looked.
struct Look {
    bool active = false;
    std::optional<Root> found;
};
thread_local Look look;

Root sharedRoot() {
    if (!look.active) {
        return findRoot();
    }
    if (!look.found) {
        look.found = findRoot();
    }
    return *look.found;
}

} // namespace

SystemDirectoryLook::SystemDirectoryLook() : outermost_(!look.active) {
    if (outermost_) {
        look.active = true;
        look.found.reset();
    }
}

SystemDirectoryLook::~SystemDirectoryLook() {
    if (outermost_) {
        look.active = false;
        look.found.reset();
    }
}

QString systemDirectory() {
    return sharedRoot().path;
}

QString systemDirectoryProblem() {
    return sharedRoot().problem;
}

FolderCheck checkInsideSystemDirectory(const QString& folder) {
    const Root root = sharedRoot();
    if (root.path.isEmpty()) {
        return {FolderCheck::Problem::SystemDirectoryUnusable, root.problem, {}, {}};
    }
    const QString wanted = QDir::cleanPath(QDir(folder).absolutePath());
    if (wanted != root.path && !wanted.startsWith(root.path + QLatin1Char('/'))) {
        return {FolderCheck::Problem::OutsideSystemDirectory, {}, wanted, root.path};
    }
    // Every folder below the root, down to the wanted one, must be private as well.
    QString walked = root.path;
    const QStringList below =
        wanted.mid(root.path.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : below) {
        walked += QLatin1Char('/') + part;
        if (QString problem = privateFolderProblem(walked, false); !problem.isEmpty()) {
            return {FolderCheck::Problem::NotPrivate, problem, wanted, root.path};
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
