#include "editor/frmAnatomicalDiagram.h"
#include "host/clsAnatomicalDiagram.h"
#include "host/host_connection.h"
#include "host/modAD.h"
#include "storage/database_wait.h"
#include "storage/failure_message.h"
#include "storage/patient_image_store.h"
#include "storage/saves_made_here.h"
#include "storage/separate_file_names.h"

namespace talven {

// A failed delete is reported like a failed load or save, so the user knows the stored image
// is still there.
bool DeleteStoredImage(frmAnatomicalDiagram& form, const QString& fileName) {
    try {
        const QString idNum = objAD()->mvarIdNum;
        const data::Connection connection = hostConnection();
        requireSeparateFileNames();
        connection.recovering([&] {
            const DatabaseWait wait;
            connection.Execute(QStringLiteral("DELETE FROM patient_data.tbpatientimage "
                                              "WHERE IDNum = ? AND FileName = ?"),
                               {idNum, fileName});
        });
        form.rememberStoredRow(fileName, StoredRow::none());
        rememberSaveMadeHere(form.strDrive, idNum, fileName, StoredRow::none());
        return true;
    } catch (...) {
        showCurrentFailure();
        return false;
    }
}

} // namespace talven
