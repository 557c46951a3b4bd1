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

// The largest stored image a load reads, in bytes; a larger one is refused before it is read.
inline constexpr long long StoredImageByteLimit = 64LL * 1024 * 1024;

// Puts the stored image of this file name into the canvas's Picture and returns true; false
// when there is none, or after the message of a failure (the canvas then keeps its content).
// Only the first row of the pair is read, and only when its image is within the limit. The
// image passes through a scratch file in the drive root, deleted again at once. The window
// remembers the row it read (or that there is none, or that it could not read it) for the
// question a later save may ask.
bool LoadStoredImage(frmAnatomicalDiagram& form, toolkit::PictureBox* target,
                     const QString& fileName);

// Writes the canvas's image, as a bitmap file, into the row of this file name (inserting it
// when there is none) through the scratch file strDrive\temp\<name>.jpg, which stays. Sets
// blnSaveOK, and on success blnDirty False. The find (of the key columns only) and the write run
// in one transaction when the host has none open on its connection; a serialization failure or
// deadlock of it is run again a few times. When the stored row is not the one the window read
// (another workstation saved or deleted it since, or the window could not read it), the user is
// asked first; No leaves the row and the drawing as they are, blnSaveOK False.
void SaveImage(frmAnatomicalDiagram& form, toolkit::PictureBox* canvas, const QString& fileName,
               const QString& employeeCode);

// Deletes every stored row of this file name for the admission; false after the message of a
// failure. No row to delete is no failure. When the stored row is not the one the window read
// (another workstation saved it since, or the window could not read it), the user is asked
// first, as before a replacing save; No deletes nothing and gives false.
bool DeleteStoredImage(frmAnatomicalDiagram& form, const QString& fileName);

} // namespace talven
