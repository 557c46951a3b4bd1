/*
 * Clears a folder of temporary files whose writer ended before renaming them. Names are picked by
 * their pattern, then each match is opened and judged by its descriptor, and only one that passes
 * the tests of owner, age and lock is unlinked.
 */
#include "platform/os/orphaned_files.h"

#include <QDir>
#include <QFile>

#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talven::os {

namespace {

// A writer locks its temporary file right after making it; one made in the last seconds may
// not be locked yet.
constexpr time_t YoungestOrphanSeconds = 10;

void removeIfOrphaned(const QByteArray& path) {
    // O_NONBLOCK keeps the open from waiting on a pipe that has such a name.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat opened {};
    struct stat named {};
    // The order matters: the name is looked up again only once the lock is held, because a writer
    // may have renamed its file meanwhile. Equal device and inode show that the path still names
    // the locked file.
    const bool orphaned =
        ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
        opened.st_mtime + YoungestOrphanSeconds < ::time(nullptr) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.constData(), &named) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
    if (orphaned) {
        ::unlink(path.constData());
    }
    ::close(fd);
}

} // namespace

bool isPrivateWriterTemporaryName(const QString& fileName) {
    // "." + the file's name + "." + six characters of mkostemp.
    if (fileName.size() < 9 || !fileName.startsWith(u'.') ||
        fileName[fileName.size() - 7] != u'.') {
        return false;
    }
    for (qsizetype i = fileName.size() - 6; i < fileName.size(); ++i) {
        const QChar c = fileName[i];
        // isLetterOrNumber also accepts letters beyond ASCII, hence the limit.
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80)) {
            return false;
        }
    }
    return true;
}

void removeOrphanedTemporaryFiles(const QString& folder) {
    // Hidden is needed because the names begin with a dot.
    const QStringList names =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (isPrivateWriterTemporaryName(name)) {
            removeIfOrphaned(QFile::encodeName(QDir(folder).filePath(name)));
        }
    }
}

} // namespace talven::os
