#include "storage/saves_made_here.h"

#include "platform/os/paths.h"
#include "platform/os/private_files.h"
#include "platform/os/system_directory.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QUrl>

namespace talven {

namespace {

constexpr qint64 LargestRecord = 64 * 1024;
constexpr qsizetype LongestName = 200;

// The record's file, or nothing without a private folder for it.
QString recordPath(const QString& scratchRoot, const QString& idNum, const QString& fileName) {
    if (scratchRoot.isEmpty()) {
        return {};
    }
    const QString root = os::toNativePath(scratchRoot);
    if (!QDir(root).exists() || !os::checkInsideSystemDirectory(root).ok()) {
        return {};
    }
    const QString folder = QDir(root).filePath(QStringLiteral("saved-here"));
    if (!os::privateFolderProblem(folder, true).isEmpty()) {
        return {};
    }
    // Percent-encoding leaves no separator, and the suffix keeps "." and ".." from being the
    // whole name; very long names are replaced by their hash.
    QString name = QString::fromLatin1(QUrl::toPercentEncoding(idNum) + "@" +
                                       QUrl::toPercentEncoding(fileName));
    if (name.size() > LongestName) {
        name = QString::fromLatin1(
            QCryptographicHash::hash(name.toLatin1(), QCryptographicHash::Sha256).toHex());
    }
    return QDir(folder).filePath(name + QStringLiteral(".row"));
}

} // namespace

void rememberSaveMadeHere(const QString& scratchRoot, const QString& idNum, const QString& fileName,
                          const StoredRow& row) {
    const QString path = recordPath(scratchRoot, idNum, fileName);
    if (path.isEmpty()) {
        return;
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << idNum << fileName << int(row.state) << row.transDate << row.doctorId
        << row.imageDigest.value();
    // Only a question's wording depends on it: no need to wait for the disk, nor to replace
    // the record atomically (renaming a file over another makes the file system flush it).
    os::writeNewPrivateFile(path, bytes);
}

bool madeHere(const QString& scratchRoot, const QString& idNum, const QString& fileName,
              const StoredRow& row) {
    const QString path = recordPath(scratchRoot, idNum, fileName);
    if (path.isEmpty()) {
        return false;
    }
    const os::ReadOutcome read = os::readRegularFile(path, LargestRecord);
    if (!read.bytes) {
        return false;
    }
    QDataStream in(*read.bytes);
    in.setVersion(QDataStream::Qt_6_4);
    QString recordedIdNum;
    QString recordedFileName;
    int state = -1;
    StoredRow recorded;
    QByteArray recordedDigest;
    in >> recordedIdNum >> recordedFileName >> state >> recorded.transDate >> recorded.doctorId >>
        recordedDigest;
    recorded.imageDigest = recordedDigest;
    if (in.status() != QDataStream::Ok || recordedIdNum != idNum || recordedFileName != fileName ||
        state < int(StoredRow::State::None) || state > int(StoredRow::State::Row)) {
        return false;
    }
    recorded.state = StoredRow::State(state);
    return recorded == row;
}

} // namespace talven
