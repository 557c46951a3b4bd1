#include "storage/scratch_file_lock.h"

#include "platform/os/paths.h"
#include "platform/toolkit/toolkit_error.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace talven {

namespace {

[[noreturn]] void inUse(const QString& scratchFile) {
    throw toolkit::ToolkitError(
        75, QStringLiteral("The scratch file %1 is in use by another editor window; try again "
                           "in a moment.")
                .arg(QDir::toNativeSeparators(os::toNativePath(scratchFile))));
}

// The lock file is the editor's own business: the message names the scratch file the physician
// may hear of, with the system's reason.
[[noreturn]] void cannotHold(const QString& scratchFile) {
    const QString reason = errno == ELOOP ? QStringLiteral("a link was planted beside it")
                                          : QString::fromLocal8Bit(std::strerror(errno));
    throw toolkit::ToolkitError(
        75, QStringLiteral("The scratch file %1 cannot be used, because this editor window cannot "
                           "mark it as its own: %2. Nothing was written.")
                .arg(QDir::toNativeSeparators(os::toNativePath(scratchFile)), reason));
}

bool sameFile(int fd, const QByteArray& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace

ScratchFileLock::ScratchFileLock(const QString& scratchFile)
    : path_(QFile::encodeName(os::toNativePath(scratchFile) + QStringLiteral(".lock"))) {
    const QDeadlineTimer deadline(WaitMilliseconds);
    for (;;) {
        // The lock file holds nothing and is never followed through a link.
        fd_ =
            ::open(path_.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            cannotHold(scratchFile);
        }
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                const int reason = errno;
                ::close(std::exchange(fd_, -1));
                errno = reason;
                cannotHold(scratchFile);
            }
            if (deadline.hasExpired()) {
                ::close(std::exchange(fd_, -1));
                inUse(scratchFile);
            }
            QThread::msleep(20);
        }
        // The editor that held it may have removed the file meanwhile; a lock on a removed file
        // holds nothing, so the name is opened again.
        if (sameFile(fd_, path_)) {
            return;
        }
        ::close(std::exchange(fd_, -1));
        if (deadline.hasExpired()) {
            inUse(scratchFile);
        }
    }
}

// The lock file goes before the lock does, so no editor is left holding a lock on a name that
// another has made again.
ScratchFileLock::~ScratchFileLock() {
    if (fd_ >= 0) {
        ::unlink(path_.constData());
        ::close(fd_);
    }
}

} // namespace talven
