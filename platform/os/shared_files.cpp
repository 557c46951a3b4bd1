/*
 * Creates folders and replaces files that every user may read, and answers whether this process
 * could change a place and who may write to a file. A new version is written to a temporary file
 * beside the target and then renamed over it. Failures come back as a sentence ending in the
 * system's error text, with denied derived from the error number, so errno is saved before a later
 * call can overwrite it.
 */
#include "platform/os/shared_files.h"
#include "platform/os/write_all.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talven::os {

namespace {

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

bool deniedError(int error) {
    return error == EACCES || error == EPERM;
}

SharedWriteOutcome failure(const QString& text, int error) {
    return {text + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)),
            deniedError(error)};
}

} // namespace

SharedWriteOutcome makeSharedFolders(const QString& folder) {
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // Starting at 1 skips the root slash: /etc/app gives the prefix /etc (end 4), then /etc/app
    // (end 8).
    qsizetype next = 1;
    while (next <= absolute.size()) {
        qsizetype end = absolute.indexOf(QLatin1Char('/'), next);
        if (end < 0) {
            end = absolute.size();
        }
        const QByteArray prefix = QFile::encodeName(absolute.left(end));
        struct stat info {};
        if (::stat(prefix.constData(), &info) != 0) {
            if (::mkdir(prefix.constData(), 0755) != 0 && errno != EEXIST) {
                return failure(QStringLiteral("The folder %1 cannot be created")
                                   .arg(shown(absolute.left(end))),
                               errno);
            }
            // Whatever the process's umask, the folder is readable by every user.
            ::chmod(prefix.constData(), 0755);
        }
        next = end + 1;
    }
    // The loop accepts an existing entry of any kind, so a regular file at the full path is caught
    // here.
    if (!QFileInfo(absolute).isDir()) {
        return {QStringLiteral("%1 is not a folder").arg(shown(absolute))};
    }
    return {};
}

SharedWriteOutcome writeSharedFile(const QString& path, const QByteArray& bytes) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    // lstat looks at a link itself, so a link is refused too; a missing file passes.
    if (::lstat(native.constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
        return {QStringLiteral("%1 is not a regular file; nothing was written.").arg(shown(path))};
    }
    const QFileInfo target(path);
    // Staying in the target's folder keeps the rename within one file system. mkostemp replaces
    // the X's in this buffer, which then holds the real name.
    QByteArray temporary =
        QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName()) +
        ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return failure(QStringLiteral("%1 cannot be written").arg(shown(path)), errno);
    }
    // mkostemp creates the file with mode 0600, so readers need the fchmod. The flush comes before
    // the rename, so that a crash cannot leave the name on unwritten bytes.
    bool ok = ::fchmod(fd, 0644) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.constData(), native.constData()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        return failure(QStringLiteral("%1 cannot be written").arg(shown(path)), error);
    }
    // Flushing the folder makes the rename itself durable; its result is not reported, as the file
    // is already replaced.
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    if (const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return {};
}

bool mayChangeFolder(const QString& folder) {
    QString existing = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    while (!QFileInfo::exists(existing) && existing != QStringLiteral("/")) {
        existing = QFileInfo(existing).absolutePath();
    }
    // Adding an entry to a folder needs both the write and the search right.
    return ::access(QFile::encodeName(existing).constData(), W_OK | X_OK) == 0;
}

bool trustedSharedFile(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    const bool owner = info.st_uid == 0 || info.st_uid == ::geteuid();
    return owner && !(info.st_mode & (S_IWGRP | S_IWOTH));
}

} // namespace talven::os
