#include "editor/drafts/draft_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUrl>

namespace talven::drafts {

namespace {

constexpr auto OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr qint64 LargestDraft = qint64(64) * 1024 * 1024;
// File names stay well below the usual limit of 255 bytes.
constexpr qsizetype LongestName = 200;

} // namespace

QString draftFolder(const QString& scratchRoot) {
    if (scratchRoot.isEmpty() || !QDir(scratchRoot).exists()) {
        return {};
    }
    const QString folder = QDir(scratchRoot).filePath(QStringLiteral("drafts"));
    if (!QDir().mkpath(folder) ||
        !QFile::setPermissions(folder, OwnerOnly | QFileDevice::ExeOwner)) {
        return {};
    }
    return folder;
}

QString draftPath(const QString& folder, const QString& admission, const QString& fileName) {
    // Percent-encoding leaves letters, digits and "-._~" alone: no separator survives, and the
    // suffix keeps "." and ".." from being the whole name.
    QString name = QString::fromLatin1(QUrl::toPercentEncoding(admission) + "@" +
                                       QUrl::toPercentEncoding(fileName));
    if (name.size() > LongestName) {
        name = QString::fromLatin1(
            QCryptographicHash::hash(name.toLatin1(), QCryptographicHash::Sha256).toHex());
    }
    return QDir(folder).filePath(name + QStringLiteral(".draft"));
}

bool writeDraftFile(const QString& path, const QByteArray& contents) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.setPermissions(OwnerOnly);
    if (file.write(contents) != contents.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::optional<QByteArray> readDraftFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > LargestDraft) {
        return std::nullopt;
    }
    return file.readAll();
}

} // namespace talven::drafts
