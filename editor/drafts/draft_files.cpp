#include "editor/drafts/draft_files.h"

#include "platform/os/private_files.h"
#include "storage/scratch_folder_check.h"

#include <QCryptographicHash>
#include <QDir>
#include <QUrl>

namespace talven::drafts {

namespace {

constexpr qint64 LargestDraft = qint64(64) * 1024 * 1024;
// File names stay well below the usual limit of 255 bytes.
constexpr qsizetype LongestName = 200;

} // namespace

QString draftFolder(const QString& scratchRoot, QString* problem) {
    if (scratchRoot.isEmpty() || !QDir(scratchRoot).exists()) {
        return {};
    }
    const QString folder = QDir(scratchRoot).filePath(QStringLiteral("drafts"));
    QString found = scratchFolderProblem(scratchRoot);
    if (found.isEmpty()) {
        found = os::privateFolderProblem(folder, true);
    }
    if (!found.isEmpty()) {
        if (problem) {
            *problem = found;
        }
        return {};
    }
    return folder;
}

namespace {

// What all the drafts of an admission and stored file name are named by.
QString draftStem(const QString& admission, const QString& fileName) {
    // Percent-encoding leaves letters, digits and "-._~" alone: no separator survives, and the
    // suffix keeps "." and ".." from being the whole name. "@" is encoded in the names, so it
    // separates them, and the window, unambiguously.
    QString name = QString::fromLatin1(QUrl::toPercentEncoding(admission) + "@" +
                                       QUrl::toPercentEncoding(fileName));
    if (name.size() > LongestName) {
        name = QString::fromLatin1(
            QCryptographicHash::hash(name.toLatin1(), QCryptographicHash::Sha256).toHex());
    }
    return name;
}

const QString Suffix = QStringLiteral(".draft");

} // namespace

QString draftPath(const QString& folder, const QString& admission, const QString& fileName,
                  const QString& windowId) {
    QString name = draftStem(admission, fileName);
    if (!windowId.isEmpty()) {
        name += QLatin1Char('@') + QString::fromLatin1(QUrl::toPercentEncoding(windowId));
    }
    return QDir(folder).filePath(name + Suffix);
}

QList<DraftFile> draftFilesOf(const QString& folder, const QString& admission,
                              const QString& fileName) {
    const QString stem = draftStem(admission, fileName);
    QList<DraftFile> found;
    const QStringList names =
        QDir(folder).entryList({stem + QStringLiteral("*") + Suffix},
                               QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        const QString middle = name.mid(stem.size(), name.size() - stem.size() - Suffix.size());
        if (middle.isEmpty()) {
            found.append({QDir(folder).filePath(name), QString()});
        } else if (middle.startsWith(QLatin1Char('@')) && middle.size() > 1 &&
                   !middle.mid(1).contains(QLatin1Char('@'))) {
            found.append(
                {QDir(folder).filePath(name), QUrl::fromPercentEncoding(middle.mid(1).toLatin1())});
        }
    }
    return found;
}

QString writeDraftFile(const QString& path, const QByteArray& contents) {
    return os::writePrivateFile(path, contents, true).problem;
}

std::optional<QByteArray> readDraftFile(const QString& path) {
    return os::readRegularFile(path, LargestDraft).bytes;
}

} // namespace talven::drafts
