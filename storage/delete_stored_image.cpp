#include "editor/frmAnatomicalDiagram.h"
#include "host/clsAnatomicalDiagram.h"
#include "host/host_connection.h"
#include "host/modAD.h"
#include "platform/data/data_error.h"
#include "platform/toolkit/msg_box.h"
#include "platform/toolkit/toolkit_error.h"
#include "storage/database_wait.h"
#include "storage/failure_message.h"
#include "storage/failure_report.h"
#include "storage/image_rows.h"
#include "storage/patient_image_store.h"
#include "storage/replace_question.h"
#include "storage/saves_made_here.h"
#include "storage/separate_file_names.h"

#include <optional>

namespace talven {

using namespace data;
using namespace toolkit;

namespace {

// A row that changes again between the question and the deletion is asked about again, at most
// this many times.
constexpr int QuestionRounds = 3;

} // namespace

// A cleared view's stored image goes only as a drawing's save would replace it: when the stored
// row is not the one the window opened with (another workstation saved it since, or it could
// not be read at opening), the physician is asked first. A failed delete is reported like a
// failed load or save, so the user knows the stored image is still there.
bool DeleteStoredImage(frmAnatomicalDiagram& form, const QString& fileName) {
    try {
        const QString idNum = objAD()->mvarIdNum;
        const QString viewName =
            form.viewNameOf(fileName == objAD()->Side() ? form.Picture2 : form.Picture1);
        const Connection connection = hostConnection();
        const std::optional<StoredRow> openedWith = form.storedRowSeen(fileName);
        std::optional<StoredRow> agreed;
        if (openedWith) {
            const StoredRow now = waitForDatabase(connection, [connection, idNum, fileName] {
                return findStoredRow(connection, idNum, fileName);
            });
            agreed = now;
            if (now.state != StoredRow::State::None && needsReplaceQuestion(*openedWith, now) &&
                !form.isOwnWriteAttempt(fileName, now)) {
                DoEvents();
                if (!askToReplaceStoredImage(viewName, *openedWith, now,
                                             madeHere(form.strDrive, idNum, fileName, now),
                                             StoredImageChange::Delete)) {
                    return false;
                }
            }
        }
        // The names are read again at the last moment: a host that changed them during the
        // question gets its error before anything is deleted.
        requireSeparateFileNames();
        for (int round = 1;; ++round) {
            const StoreOutcome outcome =
                waitForDatabase(connection, [connection, idNum, fileName, agreed] {
                    return deleteImageRow(connection, idNum, fileName, agreed);
                });
            if (outcome.written) {
                break;
            }
            // Someone else wrote between the question and the deletion: ask about what is there
            // now.
            if (round >= QuestionRounds) {
                throw ToolkitError(adErrProvider,
                                   QStringLiteral("The stored %1 keep changing on another "
                                                  "workstation, so they were not deleted.")
                                       .arg(viewName));
            }
            DoEvents();
            if (!askToReplaceStoredImage(viewName, *openedWith, outcome.row,
                                         madeHere(form.strDrive, idNum, fileName, outcome.row),
                                         StoredImageChange::Delete)) {
                return false;
            }
            agreed = outcome.row;
        }
        form.rememberStoredRow(fileName, StoredRow::none());
        rememberSaveMadeHere(form.strDrive, idNum, fileName, StoredRow::none());
        return true;
    } catch (...) {
        reportViewFailure(fileName == objAD()->FrontBack() ? form.viewNameOf(form.Picture1)
                                                           : form.viewNameOf(form.Picture2),
                          ViewFailure::NotDeleted);
        return false;
    }
}

} // namespace talven
