#include "editor/frmAnatomicalDiagram.h"

#include "host/modAD.h"
#include "platform/os/orphaned_files.h"
#include "platform/os/paths.h"
#include "platform/os/system_directory.h"

#include <QFileInfo>

namespace talven {

// Finds the drive of the scratch files and makes sure its temp folder exists. Every failure
// here is ignored: a missing folder shows up as a failed save later. The folder is made only
// inside the user's private scratch root; a drive that is not that root (none could be found)
// gets nothing, and loads and saves then fail with the reason.
void frmAnatomicalDiagram::findScratchFolder() {
    try {
        strDrive = GetWindowsDrive();
    } catch (...) {
    }
    try {
        const QString root = os::toNativePath(strDrive);
        if (os::checkInsideSystemDirectory(root).ok()) {
            // Files a writer left half-made when its editor ended in the middle of a write.
            for (const QString& folder :
                 {root, root + QStringLiteral("/temp"), root + QStringLiteral("/drafts")}) {
                os::removeOrphanedTemporaryFiles(folder);
            }
            // Made only when missing: a failed MkDir, the usual case, costs an exception.
            if (!QFileInfo(root + QStringLiteral("/temp")).isDir()) {
                os::MkDir(strDrive + QStringLiteral("\\temp\\"));
            }
        }
    } catch (...) {
    }
}

} // namespace talven
