#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace talven::drafts {

// The folder of the drafts inside the scratch root, made private to the user when missing.
// Empty when there is no root, or when the root or the folder is not private to the user (a
// link, another user's, writable by others); the reason is then put in problem.
QString draftFolder(const QString& scratchRoot, QString* problem = nullptr);

// The draft's file in the folder, named by the admission, the stored file name and the editor
// window that keeps it, so two windows of one admission never share a draft. The names are
// encoded so that no name, however hostile, reaches outside the folder; very long names are
// replaced by their hash (the draft itself holds both names, and a reader checks them). Without a
// window, the name drafts had before each window kept its own.
QString draftPath(const QString& folder, const QString& admission, const QString& fileName,
                  const QString& windowId = QString());

// The drafts in the folder of an admission and stored file name, of every window and of the
// earlier naming: each file with the window named by it (empty for the earlier naming).
struct DraftFile {
    QString path;
    QString windowId;
};
QList<DraftFile> draftFilesOf(const QString& folder, const QString& admission,
                              const QString& fileName);

// Replaces the file at once and whole (a temporary file renamed over it), readable by the user
// alone, on disk before it replaces the old one; never through a link. Empty on success, the
// reason otherwise.
QString writeDraftFile(const QString& path, const QByteArray& contents);
// The file's contents, nothing when it is missing, unreadable, far too large for a draft, or
// not a regular file (a link, a FIFO, a device, a folder: refused without waiting).
std::optional<QByteArray> readDraftFile(const QString& path);

} // namespace talven::drafts
