#include "editor/drafts/window_claim.h"

#include "platform/os/private_files.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace talven::drafts {

namespace {

const QString Suffix = QStringLiteral(".window");

QByteArray claimPath(const QString& folder, const QString& windowId) {
    return QFile::encodeName(
        QDir(folder).filePath(QString::fromLatin1(QUrl::toPercentEncoding(windowId)) + Suffix));
}

bool sameFile(int fd, const QByteArray& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Opens an existing claim file without following a link or waiting on a FIFO; -1 when there is
// none or it is not a regular file.
int openExisting(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

WindowClaim::~WindowClaim() {
    release();
}

// The file is made exclusively and locked; a window sweeping abandoned claims may remove it
// between the two, so the lock counts only while the name still leads to the locked file.
bool WindowClaim::claim(const QString& folder, const QString& windowId) {
    release();
    const QByteArray path = claimPath(folder, windowId);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = os::createExclusiveFile(QFile::decodeName(path));
        if (fd < 0) {
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, path)) {
            path_ = path;
            fd_ = fd;
            return true;
        }
        ::close(fd);
    }
    return false;
}

// The file goes before the lock does, so no window takes a removed file for an abandoned claim.
void WindowClaim::release() {
    if (fd_ >= 0) {
        ::unlink(path_.constData());
        ::close(std::exchange(fd_, -1));
    }
    path_.clear();
}

bool WindowClaim::isHeld(const QString& folder, const QString& windowId) {
    const int fd = openExisting(claimPath(folder, windowId));
    if (fd < 0) {
        return false;
    }
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

void WindowClaim::removeAbandoned(const QString& folder) {
    // Matched by suffix here: a name filter would compile a regular expression at every opening.
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        if (!name.endsWith(Suffix, Qt::CaseInsensitive)) {
            continue;
        }
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
        const int fd = openExisting(path);
        if (fd < 0) {
            continue;
        }
        // Taken here, the claim is nobody's: removed while held, so its window cannot be
        // starting on it at this moment.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, path)) {
            ::unlink(path.constData());
        }
        ::close(fd);
    }
}

} // namespace talven::drafts
