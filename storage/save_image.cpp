#include "editor/frmAnatomicalDiagram.h"
#include "host/clsAnatomicalDiagram.h"
#include "host/host_connection.h"
#include "host/modAD.h"
#include "platform/data/recordset.h"
#include "platform/data/stream.h"
#include "platform/toolkit/msg_box.h"
#include "platform/toolkit/picture_files.h"
#include "storage/failure_message.h"
#include "storage/patient_image_store.h"
#include "storage/scratch_file_lock.h"
#include "storage/scratch_folder_check.h"
#include "storage/scratch_names.h"

#include <QDateTime>

#include <cstdint>
#include <optional>

namespace talven {

using namespace data;
using namespace toolkit;

void SaveImage(frmAnatomicalDiagram& form, PictureBox* canvas, const QString& fileName,
               const QString& employeeCode) {
    DoEvents();
    try {
        const QString path = form.strDrive + QStringLiteral("\\temp\\") +
                             scratchFileName(fileName) + QStringLiteral(".jpg");
        requirePrivateScratchFolder(path);
        // Held until the image is in the stream: nobody else's picture can be read back.
        std::optional<ScratchFileLock> held(std::in_place, path);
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
        held.reset();

        const Connection connection = hostConnection();
        // Two workstations saving the same admission and name at once must not both find the
        // row missing and both add one.
        OwnTransaction transaction(connection);
        Recordset rs;
        rs.Open(QStringLiteral("SELECT * FROM patient_data.tbpatientimage "
                               "WHERE IDNum = ? AND FileName = ?"),
                connection, adOpenDynamic, adLockOptimistic, {objAD()->mvarIdNum, fileName});
        if (rs.IsEOF()) {
            rs.AddNew();
        }
        rs.Fields(QStringLiteral("HospNum")).setValue(objAD()->mvarHospNum);
        rs.Fields(QStringLiteral("IDNum")).setValue(objAD()->mvarIdNum);
        rs.Fields(QStringLiteral("DoctorID")).setValue(employeeCode);
        rs.Fields(QStringLiteral("TransDate")).setValue(QDateTime::currentDateTime());
        rs.Fields(QStringLiteral("FileName")).setValue(fileName);
        rs.Fields(QStringLiteral("FileType")).setValue(QStringLiteral("image/jpg"));
        rs.Fields(QStringLiteral("FileSize")).setValue(int(std::int16_t(100)));
        rs.Fields(QStringLiteral("imgnote")).setValue(QStringLiteral("Photo"));
        rs.Fields(QStringLiteral("PatImage")).setValue(stream.Read(adReadAll));
        rs.Update();
        rs.Close();
        transaction.commit();

        form.blnDirty = False;
        form.blnSaveOK = True;
    } catch (...) {
        form.blnSaveOK = False;
        showCurrentFailure();
    }
}

} // namespace talven
