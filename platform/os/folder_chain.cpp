/*
 * Checks, from the root down, whether other users could move or swap a folder on the way to a
 * given one. folderChainProblem makes the path absolute and hands each prefix to one of two
 * checks: sharedFolderProblem until the user's own part begins, the stricter ownFolderProblem from
 * there on. The switch happens at most once. The walk ends at the first problem, whose sentence is
 * the result, and it changes nothing on the disk.
 */
#include "platform/os/folder_chain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace talven::os {

namespace {

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The home folder the system keeps for the user, not whatever HOME says. Looked up once per
// user: with a directory service behind the user database, each lookup may ask the network.
QString homeFolder() {
    static std::mutex guard;
    static std::optional<std::pair<uid_t, QString>> known;
    const uid_t user = ::geteuid();
    // Also guards getpwuid's static result against another call of this function until the folder
    // is copied out of it.
    const std::lock_guard lock(guard);
    if (!known || known->first != user) {
        const passwd* entry = ::getpwuid(user);
        const QString home = entry && entry->pw_dir ? QFile::decodeName(entry->pw_dir) : QString();
        // A failed lookup is not remembered, so the next call asks again; the caller then treats
        // the path as outside any home.
        if (home.isEmpty()) {
            return {};
        }
        known.emplace(user, QDir::cleanPath(home));
    }
    return known->second;
}

// Mode 0775 gives true; 0755 and the 1777 usual for /tmp give false.
bool writableByOthers(const struct stat& info) {
    const bool sticky = info.st_mode & S_ISVTX;
    return (info.st_mode & (S_IWGRP | S_IWOTH)) && !sticky;
}

// Reads errno, so it has to be called right after the stat or lstat that failed.
QString statProblem(const QString& folder) {
    return QStringLiteral("The folder %1 cannot be used: %2")
        .arg(shown(folder), QString::fromLocal8Bit(std::strerror(errno)));
}

QString anotherUsers(const QString& folder) {
    return QStringLiteral("The folder %1 belongs to another user, who could move the files in "
                          "it away; nothing was written there.")
        .arg(shown(folder));
}

QString openToOthers(const QString& folder) {
    return QStringLiteral("Other users can write to the folder %1, so they could move the files "
                          "in it away; nothing was written there.")
        .arg(shown(folder));
}

// A folder above the user's own ones: root's or the user's, and nobody else can change it.
QString sharedFolderProblem(const QString& folder) {
    const QByteArray native = QFile::encodeName(folder);
    const uid_t user = ::geteuid();
    struct stat link {};
    struct stat info {};
    // lstat describes the entry itself, stat what it leads to. The owner of a link could point it
    // elsewhere, so the owner is checked on both.
    if (::lstat(native.constData(), &link) != 0 || ::stat(native.constData(), &info) != 0) {
        return statProblem(folder);
    }
    if (S_ISLNK(link.st_mode) && link.st_uid != 0 && link.st_uid != user) {
        return anotherUsers(folder);
    }
    if (!S_ISDIR(info.st_mode)) {
        return QStringLiteral("%1 is not a folder; nothing was written there.").arg(shown(folder));
    }
    if (info.st_uid != 0 && info.st_uid != user) {
        return anotherUsers(folder);
    }
    return writableByOthers(info) ? openToOthers(folder) : QString();
}

// The user's own folder: a real folder (the home may be a link the system keeps), the user's,
// writable by no one else.
QString ownFolderProblem(const QString& folder, bool followLink) {
    const QByteArray native = QFile::encodeName(folder);
    struct stat info {};
    if ((followLink ? ::stat(native.constData(), &info) : ::lstat(native.constData(), &info)) !=
        0) {
        return statProblem(folder);
    }
    // Only lstat can report a link, so this refusal does not apply when followLink is set.
    if (S_ISLNK(info.st_mode)) {
        return QStringLiteral("The folder %1 is a link, not a folder; nothing was written there.")
            .arg(shown(folder));
    }
    if (!S_ISDIR(info.st_mode)) {
        return QStringLiteral("%1 is not a folder; nothing was written there.").arg(shown(folder));
    }
    if (info.st_uid != ::geteuid()) {
        return anotherUsers(folder);
    }
    return writableByOthers(info) ? openToOthers(folder) : QString();
}

// A link does not count, even one to a folder of the user's. A failed lookup gives false too, and
// sharedFolderProblem then reports it.
bool isOwnFolder(const QString& folder) {
    struct stat info {};
    return ::lstat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid();
}

} // namespace

QString folderChainProblem(const QString& folder) {
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString home = homeFolder();
    // The added slash keeps /home/u2 from counting as inside /home/u. A home of "/" counts as
    // none, since the user's own part would otherwise begin at the root.
    const bool inHome = !home.isEmpty() && home != QLatin1String("/") &&
                        (absolute == home || absolute.startsWith(home + QLatin1Char('/')));
    bool own = false;
    QString prefix;
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Starts at -1 for the root, which no part names: /home/u/x is checked as /, /home, /home/u
    // and /home/u/x.
    for (qsizetype i = -1; i < parts.size(); ++i) {
        prefix = i < 0 ? QStringLiteral("/") : QDir::cleanPath(prefix + u'/' + parts[i]);
        QString problem;
        if (own) {
            // From here down even a folder that root owns is refused, unless the user is root.
            problem = ownFolderProblem(prefix, false);
        } else if (inHome ? prefix == home : isOwnFolder(prefix)) {
            own = true;
            problem = ownFolderProblem(prefix, inHome);
        } else {
            problem = sharedFolderProblem(prefix);
        }
        if (!problem.isEmpty()) {
            return problem;
        }
    }
    // A chain that never reaches a folder of the user's, such as /tmp for an ordinary user, can
    // end here too.
    return {};
}

} // namespace talven::os
