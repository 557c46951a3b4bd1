#include "storage/patient_image_store.h"

namespace talven {

// The image table is not reached yet: no admission has a stored image.
bool LoadStoredImage(frmAnatomicalDiagram&, toolkit::PictureBox*, const QString&) {
    return false;
}

} // namespace talven
