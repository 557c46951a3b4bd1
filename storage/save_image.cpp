#include "editor/frmAnatomicalDiagram.h"
#include "host/clsAnatomicalDiagram.h"
#include "host/host_connection.h"
#include "host/modAD.h"
#include "platform/data/data_error.h"
#include "platform/data/stream.h"
#include "platform/toolkit/msg_box.h"
#include "platform/toolkit/picture_files.h"
#include "storage/database_wait.h"
#include "storage/failure_message.h"
#include "storage/image_rows.h"
#include "storage/patient_image_store.h"
#include "storage/replace_question.h"
#include "storage/scratch_names.h"

#include <QRandomGenerator>
#include <QThread>

#include <optional>

namespace talven {

using namespace data;
using namespace toolkit;

namespace {

// A serialization failure or deadlock of the find-then-write is run again this many times in
// all, after a short pause of random length, before the user sees it.
constexpr int WriteAttempts = 4;
// A row that changes again between the question and the write is asked about again, at most
// this many times.
constexpr int QuestionRounds = 3;

void pauseBeforeRetry() {
    QThread::msleep(20 + QRandomGenerator::global()->bounded(130));
}

QString viewNameOf(frmAnatomicalDiagram& form, PictureBox* canvas) {
    return canvas == form.Picture1 ? QStringLiteral("Front and Back Views")
                                   : QStringLiteral("Side Views");
}

// Finds the row and writes the image in one transaction (the component's own when the host has
// none open). When the row is no longer what the user agreed to replace (expected), nothing is
// written and the row found is returned instead. The write's result is the row as stored.
struct WriteOutcome {
    bool written = false;
    StoredRow row;
};

WriteOutcome findAndWrite(const Connection& connection, const ImageRowValues& values,
                          const std::optional<StoredRow>& expected) {
    const bool hostTransaction = connection.hasOpenTransaction();
    for (int attempt = 1;; ++attempt) {
        try {
            const DatabaseWait wait;
            OwnTransaction transaction(connection);
            const StoredRow found = findStoredRow(connection, values.idNum, values.fileName);
            if (expected && !(found == *expected)) {
                return {false, found};
            }
            writeImageRow(connection, found.state == StoredRow::State::Row, values);
            const StoredRow written = findStoredRow(connection, values.idNum, values.fileName);
            transaction.commit();
            return {true, written};
        } catch (const DatabaseError& failure) {
            if (failure.kind() != FailureKind::Serialization || hostTransaction ||
                attempt >= WriteAttempts) {
                throw;
            }
        }
        pauseBeforeRetry();
    }
}

} // namespace

void SaveImage(frmAnatomicalDiagram& form, PictureBox* canvas, const QString& fileName,
               const QString& employeeCode) {
    DoEvents();
    try {
        const QString path = form.strDrive + QStringLiteral("\\temp\\") +
                             scratchFileName(fileName) + QStringLiteral(".jpg");
        SavePicture(canvas->Image(), path);

        if (LoadPicture(path).isNull()) {
            MsgBox(QStringLiteral("Invalid Picture File!"), vbOKOnly, QStringLiteral("Oops!"));
            form.blnSaveOK = False;
            return;
        }

        Stream stream;
        stream.Type = adTypeBinary;
        stream.Open();
        stream.LoadFromFile(path);
        const ImageRowValues values{objAD()->mvarHospNum, objAD()->mvarIdNum, employeeCode,
                                    fileName, stream.Read(adReadAll)};
        stream.Close();

        const Connection connection = hostConnection();
        // The row the window opened with (or last wrote); a name it never read is not checked.
        const std::optional<StoredRow> openedWith = form.storedRowSeen(fileName);
        std::optional<StoredRow> agreed;
        if (openedWith) {
            const StoredRow now = connection.recovering([&] {
                const DatabaseWait wait;
                return findStoredRow(connection, values.idNum, values.fileName);
            });
            agreed = now;
            if (needsReplaceQuestion(*openedWith, now)) {
                DoEvents();
                if (!askToReplaceStoredImage(viewNameOf(form, canvas), *openedWith, now)) {
                    form.blnSaveOK = False;
                    return;
                }
            }
        }
        WriteOutcome outcome;
        for (int round = 1;; ++round) {
            outcome =
                connection.recovering([&] { return findAndWrite(connection, values, agreed); });
            if (outcome.written) {
                break;
            }
            // Someone else wrote between the question and the write: ask about what is there now.
            if (round >= QuestionRounds) {
                throw ToolkitError(adErrProvider,
                                   QStringLiteral("The stored %1 keep changing on another "
                                                  "workstation, so they were not replaced.")
                                       .arg(viewNameOf(form, canvas)));
            }
            DoEvents();
            if (!askToReplaceStoredImage(viewNameOf(form, canvas), *openedWith, outcome.row)) {
                form.blnSaveOK = False;
                return;
            }
            agreed = outcome.row;
        }
        form.rememberStoredRow(fileName, outcome.row);

        form.blnDirty = False;
        form.blnSaveOK = True;
    } catch (...) {
        form.blnSaveOK = False;
        // Pointer input that reached the window while the database kept it waiting is handled
        // before the message box, which would otherwise swallow it.
        DoEvents();
        showCurrentFailure(QStringLiteral("The drawing stays in the window; Save tries again."));
    }
}

} // namespace talven
