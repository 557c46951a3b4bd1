#pragma once

#include <QByteArray>
#include <QString>

namespace talven::os {

// Files of the machine's own configuration, which every user reads and only their owner (the
// administrator) writes. Problems are sentences a user can act on; denied tells that the
// caller lacks the rights to change the place.

struct SharedWriteOutcome {
    QString problem; // empty on success
    bool denied = false;
    bool ok() const { return problem.isEmpty(); }
};

// Creates the folder and its missing parents, each new one with mode 0755.
SharedWriteOutcome makeSharedFolders(const QString& folder);

// Replaces the file with the bytes in one step, flushed to disk: a temporary file next to it
// with mode 0644 is renamed over it, so readers see the old or the new bytes. A link or
// anything but a regular file at the path is refused.
SharedWriteOutcome writeSharedFile(const QString& path, const QByteArray& bytes);

// Whether the process may change what is in the folder (or, when it does not exist yet, in the
// nearest folder above it that does).
bool mayChangeFolder(const QString& folder);

// Whether a file read by every user can be trusted: a regular file owned by the administrator
// or by this user that no one else may write to.
bool trustedSharedFile(const QString& path);

} // namespace talven::os
