/*
 * Reads and writes files without following a link at the file's own name, and makes and checks the
 * folders for them. writePrivateFile fills a temporary file beside the target and renames it over,
 * so a reader finds the old content or the new; writeNewPrivateFile removes the old file and makes
 * the name afresh. Both ask refusalToReplace before they touch anything. readRegularFile opens
 * first and then judges the open descriptor. The two folder functions return an empty string for
 * success.
 */
#include "platform/os/private_files.h"
#include "platform/os/write_all.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talven::os {

namespace {

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Reads errno as it stands, so a caller has to fetch the reason before any clean-up call that
// could change it.
QString systemReason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A rename is recorded in the folder, so the folder needs its own flush for the new name to
// outlast a power cut. A failure is not reported, since the file is already in place by then.
void syncFolderOf(const QByteArray& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

QString privateFolderProblem(const QString& folder, bool create) {
    const QByteArray native = QFile::encodeName(folder);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) {
        // Only a folder that does not exist is created; any other error, such as a denied access,
        // is reported even with create set.
        if (errno != ENOENT || !create) {
            return QStringLiteral("The folder %1 cannot be used: %2")
                .arg(shown(folder), systemReason());
        }
        // EEXIST is accepted because another process may have made the folder since the lstat.
        // Whatever is there now is looked up again and goes through the same checks below.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
            return QStringLiteral("The folder %1 cannot be created: %2")
                .arg(shown(folder), systemReason());
        }
        if (::lstat(native.constData(), &info) != 0) {
            return QStringLiteral("The folder %1 cannot be used: %2")
                .arg(shown(folder), systemReason());
        }
    }
    if (S_ISLNK(info.st_mode)) {
        return QStringLiteral("The folder %1 is a link, not a folder; nothing was written there.")
            .arg(shown(folder));
    }
    if (!S_ISDIR(info.st_mode)) {
        return QStringLiteral("%1 is not a folder; nothing was written there.").arg(shown(folder));
    }
    if (info.st_uid != ::geteuid()) {
        return QStringLiteral("The folder %1 belongs to another user; nothing was written there.")
            .arg(shown(folder));
    }
    // The sticky bit makes no exception here: a folder with mode 1777 is refused.
    if (info.st_mode & (S_IWGRP | S_IWOTH)) {
        return QStringLiteral("Other users can write to the folder %1; nothing was written there.")
            .arg(shown(folder));
    }
    return {};
}

namespace {

// A refusal when the path holds anything but a regular file (or nothing).
std::optional<WriteOutcome> refusalToReplace(const QString& path, const QByteArray& native) {
    // When the lstat fails, nothing is refused here; the caller goes on and meets a lasting error
    // in its own calls.
    struct stat info {};
    if (::lstat(native.constData(), &info) == 0) {
        if (S_ISLNK(info.st_mode)) {
            return WriteOutcome{
                QStringLiteral("%1 is a link; nothing was written through it.").arg(shown(path)),
                true};
        }
        if (!S_ISREG(info.st_mode)) {
            return WriteOutcome{
                QStringLiteral("%1 is not a regular file; nothing was written.").arg(shown(path)),
                true};
        }
    }
    return std::nullopt;
}

} // namespace

WriteOutcome writePrivateFile(const QString& path, const QByteArray& bytes, bool flushToDisk) {
    const QByteArray native = QFile::encodeName(path);
    if (std::optional<WriteOutcome> refused = refusalToReplace(path, native)) {
        return *refused;
    }
    const QFileInfo target(path);
    // Made in the target's own folder, because rename works only within one file system. "a.txt"
    // gives ".a.txt." and six characters, the pattern isPrivateWriterTemporaryName recognises.
    QByteArray temporary =
        QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName()) +
        ".XXXXXX";
    // mkostemp replaces the X characters in place, so temporary holds the real name afterwards,
    // and it creates the file with mode 0600.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return {QStringLiteral("%1 cannot be written: %2").arg(shown(path), systemReason())};
    }
    // Locked until it has its name, so that the clean-up of an opening takes only the files of
    // writers that ended before renaming theirs; the lock outlives the close through a copy of
    // the descriptor, so a failure the close reports is still seen.
    ::flock(fd, LOCK_EX);
    // flock belongs to the open file, which both descriptors share, so closing fd does not release
    // it. If the copy cannot be made, the write still goes on and the lock ends with the close.
    const int lockHolder = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    // The flush has to come before the rename; otherwise the new name could lead to incomplete
    // content after a power cut.
    const bool written = writeAll(fd, bytes) && (!flushToDisk || ::fsync(fd) == 0);
    // Kept because the close below may overwrite the reason of a failed write.
    const int savedErrno = errno;
    const bool closed = ::close(fd) == 0;
    const bool renamed =
        written && closed && ::rename(temporary.constData(), native.constData()) == 0;
    const int renameErrno = errno;
    if (lockHolder >= 0) {
        ::close(lockHolder);
    }
    if (!renamed) {
        errno = written && closed ? renameErrno : savedErrno;
        // Fetched before the unlink, which could change errno.
        const QString reason = systemReason();
        ::unlink(temporary.constData());
        return {QStringLiteral("%1 cannot be written: %2").arg(shown(path), reason)};
    }
    if (flushToDisk) {
        syncFolderOf(native);
    }
    return {};
}

// The bytes go into a newly made file, so other hard links to the old one, or descriptors still
// open on it, do not see them. Unlike with writePrivateFile, the old content is gone even when the
// write fails.
WriteOutcome writeNewPrivateFile(const QString& path, const QByteArray& bytes) {
    const QByteArray native = QFile::encodeName(path);
    if (std::optional<WriteOutcome> refused = refusalToReplace(path, native)) {
        return *refused;
    }
    // ENOENT is the ordinary case of a first write.
    if (::unlink(native.constData()) != 0 && errno != ENOENT) {
        return {QStringLiteral("%1 cannot be replaced: %2").arg(shown(path), systemReason())};
    }
    // Whatever appeared at the name since (a link included) makes the creation fail.
    const int fd = createExclusiveFile(path);
    if (fd < 0) {
        return {QStringLiteral("%1 cannot be written: %2").arg(shown(path), systemReason())};
    }
    const bool written = writeAll(fd, bytes);
    const int savedErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        // After a failed write its own error counts; otherwise the one the close just set is still
        // in place.
        if (!written) {
            errno = savedErrno;
        }
        const QString reason = systemReason();
        ::unlink(native.constData());
        return {QStringLiteral("%1 cannot be written: %2").arg(shown(path), reason)};
    }
    return {};
}

ReadOutcome readRegularFile(const QString& path, qint64 maxBytes, QByteArray into) {
    ReadOutcome outcome;
    // O_NOFOLLOW makes a link as the last part of the path fail with ELOOP. O_NONBLOCK keeps the
    // open from waiting when the name is a pipe; it is taken off again once the file is known to
    // be a regular one.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        outcome.missing = errno == ENOENT;
        outcome.problem =
            errno == ELOOP
                ? QStringLiteral("%1 is a link; it was not read.").arg(shown(path))
                : QStringLiteral("%1 cannot be read: %2").arg(shown(path), systemReason());
        return outcome;
    }
    // Asked of the descriptor, not the path, so that the file checked is the file read even if the
    // name is replaced meanwhile.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        outcome.problem =
            QStringLiteral("%1 is not a regular file; it was not read.").arg(shown(path));
        return outcome;
    }
    if (info.st_size > maxBytes) {
        ::close(fd);
        outcome.tooLarge = true;
        outcome.problem = QStringLiteral("%1 is too large to read.").arg(shown(path));
        return outcome;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    QByteArray bytes;
    // Only a buffer nobody else shares is taken over; its memory can then serve again without
    // copying.
    if (into.isDetached()) {
        bytes = std::move(into);
    }
    bytes.resize(qsizetype(info.st_size));
    qsizetype filled = 0;
    // A file of 10 bytes that does not change fills the buffer with its first read; the probe then
    // returns 0 and the loop ends without growing the buffer. A read that delivers less than asked
    // just leads to another round.
    for (;;) {
        if (filled == bytes.size()) {
            // The size fstat gave is read; a file that grew meanwhile is read on, within the
            // limit, once a small read shows there is more (so the usual read allocates once).
            if (bytes.size() >= maxBytes + 1) {
                // The buffer is full at one byte over the limit, which is proof enough that the
                // file is too large.
                break;
            }
            char probe[4096];
            const ssize_t more = ::read(fd, probe, sizeof probe);
            if (more < 0 && errno == EINTR) {
                continue;
            }
            if (more <= 0) {
                if (more < 0) {
                    const QString reason = systemReason();
                    ::close(fd);
                    outcome.problem =
                        QStringLiteral("%1 cannot be read: %2").arg(shown(path), reason);
                    return outcome;
                }
                break;
            }
            // With 10 bytes filled and 100 more in the probe, the size becomes the larger of 20
            // and 4206, capped at maxBytes + 1.
            bytes.resize(qMin<qint64>(maxBytes + 1,
                                      qMax<qsizetype>(bytes.size() * 2, filled + more + 4096)));
            // The cap may leave room for only part of the probe. The rest can be dropped, because
            // the file is then over the limit and is refused below.
            const qsizetype kept = qMin<qsizetype>(more, bytes.size() - filled);
            std::memcpy(bytes.data() + filled, probe, size_t(kept));
            filled += kept;
            continue;
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const QString reason = systemReason();
            ::close(fd);
            outcome.problem = QStringLiteral("%1 cannot be read: %2").arg(shown(path), reason);
            return outcome;
        }
        // The file ended before the size fstat gave, so it shrank meanwhile; the truncate below
        // cuts off the unused rest.
        if (got == 0) {
            break;
        }
        filled += got;
    }
    ::close(fd);
    // Catches a file that grew past the limit after the size check above.
    if (filled > maxBytes) {
        outcome.tooLarge = true;
        outcome.problem = QStringLiteral("%1 is too large to read.").arg(shown(path));
        return outcome;
    }
    bytes.truncate(filled);
    outcome.bytes = std::move(bytes);
    return outcome;
}

// Returns a descriptor the caller has to close, or -1 with errno set. O_EXCL makes the call fail
// when anything already has the name.
int createExclusiveFile(const QString& path) {
    return ::open(QFile::encodeName(path).constData(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

QString makeFolders(const QString& folder) {
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // Starts behind the leading slash: /a/b is handled as /a, with next then 3, and as /a/b, with
    // next then 5, which ends the loop.
    qsizetype next = 1;
    while (next <= absolute.size()) {
        qsizetype end = absolute.indexOf(QLatin1Char('/'), next);
        if (end < 0) {
            end = absolute.size();
        }
        const QByteArray prefix = QFile::encodeName(absolute.left(end));
        struct stat info {};
        // stat follows links, so a link to a folder counts as an existing folder here, unlike in
        // privateFolderProblem.
        const bool exists = ::stat(prefix.constData(), &info) == 0;
        if (!exists && ::mkdir(prefix.constData(), 0700) != 0 && errno != EEXIST) {
            return QStringLiteral("The folder %1 cannot be created: %2")
                .arg(shown(absolute.left(end)), systemReason());
        }
        next = end + 1;
    }
    // A regular file with the last name counts as existing in the loop, so it is only noticed
    // here.
    if (!QFileInfo(absolute).isDir()) {
        return QStringLiteral("%1 is not a folder").arg(shown(absolute));
    }
    return {};
}

} // namespace talven::os
