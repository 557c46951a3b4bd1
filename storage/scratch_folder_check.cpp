#include "storage/scratch_folder_check.h"

#include "platform/os/paths.h"
#include "platform/os/system_directory.h"
#include "platform/toolkit/toolkit_error.h"

#include <QFileInfo>

namespace talven {

void requirePrivateScratchFolder(const QString& scratchFile) {
    const QString folder = QFileInfo(os::toNativePath(scratchFile)).absolutePath();
    if (const QString problem = os::scratchFolderProblem(folder); !problem.isEmpty()) {
        throw toolkit::ToolkitError(75, problem);
    }
}

} // namespace talven
