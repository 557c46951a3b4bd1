#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace talven::drafts {

// The folder of the drafts inside the scratch root, made private to the user when missing;
// empty when there is no root or the folder cannot be made.
QString draftFolder(const QString& scratchRoot);

// The draft's file in the folder, named by the admission and the stored file name. Both are
// encoded so that no name, however hostile, reaches outside the folder; very long names are
// replaced by their hash (the draft itself holds both names, and a reader checks them).
QString draftPath(const QString& folder, const QString& admission, const QString& fileName);

// Replaces the file at once and whole (a temporary file renamed over it), readable by the user
// alone. False when it could not be written.
bool writeDraftFile(const QString& path, const QByteArray& contents);
// The file's contents, nothing when it is missing, unreadable or far too large for a draft.
std::optional<QByteArray> readDraftFile(const QString& path);

} // namespace talven::drafts
