#include "editor/frmAnatomicalDiagram.h"

#include "host/modAD.h"
#include "platform/os/system_directory.h"

namespace talven {

// Finds the drive of the scratch files and makes sure its temp folder exists. Every failure
// here is ignored: a missing folder shows up as a failed save later.
void frmAnatomicalDiagram::findScratchFolder() {
    try {
        strDrive = GetWindowsDrive();
    } catch (...) {
    }
    try {
        os::MkDir(strDrive + QStringLiteral("\\temp\\"));
    } catch (...) {
    }
}

} // namespace talven
