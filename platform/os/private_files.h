#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace talven::os {

// Files that hold patient data are readable by their user alone, are only ever regular files,
// and are never written or read through a symbolic link someone planted. The functions below
// take native paths and report a problem as a sentence a user can act on.

// A folder this user alone can change: a real folder (not a link), owned by the user, writable
// by no one else. Missing folders are created with mode 0700 when create is set; an existing
// folder is never chmod'ed. Empty when the folder can be used, the reason otherwise.
QString privateFolderProblem(const QString& folder, bool create);

// Replaces the file with the bytes in one step: a temporary file created exclusively with mode
// 0600 next to it is renamed over it, so a link at the path is replaced, never followed, and
// nobody ever sees half a file. Refuses anything but a regular file at the path (a FIFO, a
// device, a folder) or a link. flushToDisk makes the bytes durable before the rename.
struct WriteOutcome {
    QString problem;      // empty on success
    bool refused = false; // the path holds something that must not be replaced
    bool ok() const { return problem.isEmpty(); }
};
WriteOutcome writePrivateFile(const QString& path, const QByteArray& bytes, bool flushToDisk);

// Writes the bytes as a new file in place of the regular file at the path: the old one is
// removed first, then the new one created exclusively with mode 0600, never through a link.
// Refuses what writePrivateFile refuses. Not atomic and not flushed, so it spares the file
// system's flush of a file renamed over another: for files that hold nothing worth keeping.
// A failed write leaves no file.
WriteOutcome writeNewPrivateFile(const QString& path, const QByteArray& bytes);

// Reads a regular file without following a link and without waiting on a FIFO or a device.
// Refuses a file of more than maxBytes before reading it. The bytes are read into the memory of
// `into` when it is large enough and not shared (every byte of it replaced, its size the file's),
// so a caller that reads files of one size again and again need not have fresh memory faulted in
// each time.
struct ReadOutcome {
    std::optional<QByteArray> bytes;
    QString problem;
    bool missing = false;
    bool tooLarge = false;
};
ReadOutcome readRegularFile(const QString& path, qint64 maxBytes, QByteArray into = {});

// Creates a new empty file exclusively, mode 0600, never through a link: a name that exists in
// any form (a dangling link included) is refused. Returns the open descriptor, or -1 with errno
// set.
int createExclusiveFile(const QString& path);

// Creates the folder and its missing parents, each new one with mode 0700. Empty on success.
QString makeFolders(const QString& folder);

} // namespace talven::os
