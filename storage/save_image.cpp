#include "editor/frmAnatomicalDiagram.h"
#include "host/clsAnatomicalDiagram.h"
#include "host/host_connection.h"
#include "host/modAD.h"
#include "platform/data/data_error.h"
#include "platform/data/stream.h"
#include "platform/toolkit/msg_box.h"
#include "platform/toolkit/picture_files.h"
#include "storage/database_wait.h"
#include "storage/failure_report.h"
#include "storage/image_rows.h"
#include "storage/patient_image_store.h"
#include "storage/replace_question.h"
#include "storage/saves_made_here.h"
#include "storage/scratch_failure.h"
#include "storage/scratch_file_lock.h"
#include "storage/scratch_folder_check.h"
#include "storage/scratch_names.h"
#include "storage/separate_file_names.h"

#include <optional>

namespace talven {

using namespace data;
using namespace toolkit;

namespace {

// A row that changes again between the question and the write is asked about again, at most
// this many times.
constexpr int QuestionRounds = 3;

} // namespace

void SaveImage(frmAnatomicalDiagram& form, PictureBox* canvas, const QString& fileName,
               const QString& employeeCode) {
    DoEvents();
    try {
        const QString path = form.strDrive + QStringLiteral("\\temp\\") +
                             scratchFileName(fileName) + QStringLiteral(".jpg");
        requirePrivateScratchFolder(path);
        // Held until the image is in the stream: nobody else's picture can be read back.
        std::optional<ScratchFileLock> held(std::in_place, path);
        // What is drawn from here on (the questions below let queued input in) is not in the
        // image stored.
        form.noteDrawingRead(canvas);
        const QString notStored =
            QStringLiteral("The drawing on the %1 could not be written to a scratch file, so it "
                           "was not stored.")
                .arg(form.viewNameOf(canvas));
        onScratchFile(notStored, [&] { SavePicture(canvas->Image(), path); });

        if (LoadPicture(path).isNull()) {
            MsgBox(QStringLiteral("Invalid Picture File!"), vbOKOnly, QStringLiteral("Oops!"));
            form.blnSaveOK = False;
            return;
        }

        Stream stream;
        stream.Type = adTypeBinary;
        stream.Open();
        onScratchFile(notStored, [&] { stream.LoadFromFile(path); });
        held.reset();
        ImageRowValues values{objAD()->mvarHospNum, objAD()->mvarIdNum, employeeCode, fileName,
                              stream.Read(adReadAll)};
        // Hashed on another thread while the database finds the row; only a row that turns out
        // changed, and the row once written, wait for it.
        values.imageDigest = ImageDigest::of(values.image);
        stream.Close();

        const Connection connection = hostConnection();
        // The row the window opened with (or last wrote); a name it never read is not checked.
        // The write finds the row in its transaction and writes only over the one expected, so
        // the row is read once when nobody else changed it; when somebody did, the physician is
        // asked with the row as it is now, and the write expects that one.
        const std::optional<StoredRow> openedWith = form.storedRowSeen(fileName);
        std::optional<StoredRow> expected = openedWith;
        form.rememberWriteAttempt(fileName, values.doctorId, values.imageDigest);
        StoreOutcome outcome;
        for (int round = 0;; ++round) {
            // The names are read again at the last moment: a host that changed them during the
            // questions gets its error before anything is written.
            requireSeparateFileNames();
            outcome = waitForDatabase(connection, [connection, values, expected] {
                return storeImageRow(connection, values, expected);
            });
            if (outcome.written) {
                break;
            }
            if (round >= QuestionRounds) {
                throw ToolkitError(adErrProvider,
                                   QStringLiteral("The stored %1 keep changing on another "
                                                  "workstation, so they were not replaced.")
                                       .arg(form.viewNameOf(canvas)));
            }
            // Someone else wrote since the window read the row, or between the question and the
            // write: ask about what is there now. A row holding a write of this window's whose
            // outcome was lost with the connection is no other workstation's.
            if (needsReplaceQuestion(*openedWith, outcome.row) &&
                !form.isOwnWriteAttempt(fileName, outcome.row)) {
                DoEvents();
                if (!askToReplaceStoredImage(
                        form.viewNameOf(canvas), *openedWith, outcome.row,
                        madeHere(form.strDrive, values.idNum, values.fileName, outcome.row))) {
                    form.blnSaveOK = False;
                    return;
                }
            }
            expected = outcome.row;
        }
        form.rememberStoredRow(fileName, outcome.row);
        rememberSaveMadeHere(form.strDrive, values.idNum, fileName, outcome.row);

        form.blnDirty = False;
        form.blnSaveOK = True;
    } catch (...) {
        form.blnSaveOK = False;
        // Pointer input that reached the window while the database kept it waiting is handled
        // before the message box, which would otherwise swallow it.
        DoEvents();
        reportViewFailure(form.viewNameOf(canvas), ViewFailure::NotStored);
    }
}

} // namespace talven
