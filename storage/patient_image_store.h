#pragma once

#include <QString>

namespace talven {

class frmAnatomicalDiagram;
namespace toolkit {
class PictureBox;
}

// Puts the stored image of this admission and file name into the canvas's Picture; false when
// there is none (after a message when the database failed).
bool LoadStoredImage(frmAnatomicalDiagram& form, toolkit::PictureBox* target,
                     const QString& fileName);

} // namespace talven
