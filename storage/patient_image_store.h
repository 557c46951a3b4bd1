#pragma once

#include <QString>

namespace talven {

class frmAnatomicalDiagram;
namespace toolkit {
class PictureBox;
}

// The stored diagram images of the open admission (objAD.mvarIdNum) in the patient image
// table, reached through the host's connection (objAD.User.sqlconnection). Each catches its
// own failures and shows the failure's description in a message box with an OK button.

// Puts the stored image of this file name into the canvas's Picture and returns true; false
// when there is none, or after the message of a failure (the canvas then keeps its content).
// The image passes through a scratch file in the drive root, deleted again at once.
bool LoadStoredImage(frmAnatomicalDiagram& form, toolkit::PictureBox* target,
                     const QString& fileName);

// Writes the canvas's image, as a bitmap file, into the row of this file name (inserting it
// when there is none) through the scratch file strDrive\temp\<name>.jpg, which stays. Sets
// blnSaveOK, and on success blnDirty False. The find and the write run in one transaction
// when the host has none open on its connection.
void SaveImage(frmAnatomicalDiagram& form, toolkit::PictureBox* canvas, const QString& fileName,
               const QString& employeeCode);

// Deletes every stored row of this file name for the admission; false after the message of a
// failure. No row to delete is no failure.
bool DeleteStoredImage(frmAnatomicalDiagram& form, const QString& fileName);

} // namespace talven
