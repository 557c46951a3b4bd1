#include "editor/frmAnatomicalDiagram.h"
#include "host/clsAnatomicalDiagram.h"
#include "host/host_connection.h"
#include "host/modAD.h"
#include "platform/data/data_error.h"
#include "platform/data/recordset.h"
#include "platform/data/stream.h"
#include "platform/os/paths.h"
#include "platform/toolkit/picture_files.h"
#include "platform/toolkit/toolkit_error.h"
#include "storage/database_failure_words.h"
#include "storage/database_wait.h"
#include "storage/failure_report.h"
#include "storage/patient_image_store.h"
#include "storage/scratch_failure.h"
#include "storage/scratch_file_lock.h"
#include "storage/scratch_folder_check.h"
#include "storage/scratch_names.h"

#include <QFile>

#include <utility>

namespace talven {

using namespace data;

namespace {

// The scratch file of a load goes as soon as the load is over, also when it failed; what was
// at its path before the load wrote it (a link, a FIFO) is left alone.
class LoadFile {
public:
    explicit LoadFile(QString path) : path_(std::move(path)) {}
    ~LoadFile() {
        if (written_ && !deleted_) {
            QFile::remove(os::toNativePath(path_));
        }
    }
    LoadFile(const LoadFile&) = delete;
    LoadFile& operator=(const LoadFile&) = delete;
    const QString& path() const { return path_; }
    void markWritten() { written_ = true; }
    void Kill() {
        const QString native = os::toNativePath(path_);
        if (QFile::exists(native) && !QFile::remove(native)) {
            throw toolkit::ToolkitError(75,
                                        QStringLiteral("Path/File access error: %1").arg(path_));
        }
        deleted_ = true;
    }

private:
    QString path_;
    bool written_ = false;
    bool deleted_ = false;
};

// The memory a canvas-sized scratch file was read back into, kept for the next load: made and
// dropped each time, its pages would be faulted in afresh each time. Each read replaces all of
// it and takes its size from the file. A larger one (a picture at the size limit) is let go.
constexpr qsizetype KeptReadBufferBytes = qsizetype(8) << 20;

QByteArray& spareReadBuffer() {
    static QByteArray spare;
    return spare;
}

void keepReadBuffer(QByteArray&& buffer) {
    if (buffer.isDetached() && buffer.capacity() <= KeptReadBufferBytes) {
        buffer.resize(0);
        spareReadBuffer() = std::move(buffer);
    }
}

} // namespace

bool LoadStoredImage(frmAnatomicalDiagram& form, toolkit::PictureBox* target,
                     const QString& fileName) {
    try {
        const QString idNum = objAD()->mvarIdNum;
        const Connection connection = hostConnection();

        // The first row of the pair only, and its image only when it is within the limit: the
        // length is asked of the database, so an oversized or duplicated image is never read.
        const QString length = connection.byteLength(QStringLiteral("PatImage"));
        const QString select = connection.firstRowOnly(
            QStringLiteral("SELECT FileName, TransDate, DoctorID, %1 AS ImageBytes, CASE WHEN %1 "
                           "<= ? THEN PatImage END AS PatImage FROM patient_data.tbpatientimage "
                           "WHERE IDNum = ? AND FileName = ?")
                .arg(length));
        const QVariantList values{qlonglong(StoredImageByteLimit), idNum, fileName};
        Recordset rs = waitForDatabase(connection, [connection, select, values] {
            Recordset read;
            read.Open(select, connection, adOpenForwardOnly, adLockReadOnly, values);
            return read;
        });
        if (rs.RecordCount() < 1) {
            rs.Close();
            form.rememberStoredRow(fileName, StoredRow::none());
            return false;
        }
        const qlonglong bytes = rs.Fields(QStringLiteral("ImageBytes")).Value().toLongLong();
        if (bytes > StoredImageByteLimit) {
            throw toolkit::ToolkitError(
                adErrProvider,
                QStringLiteral("The stored image %1 is too large to open: %2 MB, where the limit "
                               "is %3 MB.")
                    .arg(fileName)
                    .arg(double(bytes) / (1024 * 1024), 0, 'f', 1)
                    .arg(StoredImageByteLimit / (1024 * 1024)));
        }
        QVariant image = rs.Fields(QStringLiteral("PatImage")).Value();
        // The image's digest is taken on another thread while the load goes on: hashing takes
        // about as long as reading the row, and only a later save or draft compares it. It holds
        // the bytes read from the database until it is done.
        const ImageDigest digest = ImageDigest::of(image);
        const QVariant transDate = rs.Fields(QStringLiteral("TransDate")).Value();
        const QVariant doctorId = rs.Fields(QStringLiteral("DoctorID")).Value();

        Stream stream;
        stream.Type = adTypeBinary;
        stream.Open();
        stream.Write(image.toByteArray());
        image.clear();

        const QString path =
            form.strDrive + QStringLiteral("\\") +
            scratchFileName(rs.Fields(QStringLiteral("FileName")).Value().toString()) +
            QStringLiteral(".bmp");
        requirePrivateScratchFolder(path);
        // Held until the file is gone again, also when the load fails.
        const ScratchFileLock held(path);
        LoadFile file(path);
        const QString view = form.viewNameOf(target);
        StoredRow row;
        onScratchFile(QStringLiteral("The stored %1 could not be opened: their image could not "
                                     "be written to a scratch file.")
                          .arg(view),
                      [&] { stream.SaveToFile(file.path(), adSaveCreateOverWrite); });
        file.markWritten();
        // The image read from the database is in the file now: let it go before the file is
        // read back and decoded, so a large image is not held three times at once (the digest's
        // thread lets its share go once it has hashed it).
        stream.Close();
        rs.Close();

        try {
            QByteArray read =
                toolkit::readPictureFile(file.path(), std::exchange(spareReadBuffer(), {}));
            if (bytes > KeptReadBufferBytes) {
                // A large image's bytes go before its picture is decoded, so that the load's
                // peak stays within about twice the decoded size.
                digest.value();
            }
            row = StoredRow::row(transDate, doctorId, digest);
            target->setPicture(toolkit::LoadPictureFromData(read));
            keepReadBuffer(std::move(read));
        } catch (const toolkit::ToolkitError& failure) {
            // 481: the picture reader's "Invalid picture"; anything else is the file's.
            throw toolkit::ToolkitError(
                failure.Number(),
                (failure.Number() == 481
                     ? QStringLiteral("The stored %1 could not be opened: what is stored is not "
                                      "a picture this editor can read, or it is damaged.")
                     : QStringLiteral("The stored %1 could not be opened: their image could "
                                      "not be read back from its scratch file."))
                        .arg(view) +
                    QStringLiteral("\n\nDetails: ") + failureDescription(failure));
        }

        file.Kill();
        form.rememberStoredRow(fileName, row);
        return true;
    } catch (...) {
        // A save of this view asks before it replaces what could not be read at opening. A
        // print command's reload that fails says nothing of what the canvas was drawn on.
        if (form.openingStoredDiagrams()) {
            form.rememberStoredRow(fileName, StoredRow::unread());
        }
        reportViewFailure(form.viewNameOf(target), ViewFailure::NotShown);
        return false;
    }
}

} // namespace talven
