/*
 * Turns the platform's check of a folder into a sentence for the user, empty when the folder may
 * be used, and throws that sentence as an error when a scratch file is about to go into a folder
 * that fails.
 */
#include "storage/scratch_folder_check.h"

#include "platform/os/paths.h"
#include "platform/os/system_directory.h"
#include "platform/toolkit/toolkit_error.h"

#include <QDir>
#include <QFileInfo>

namespace talven {

QString scratchFolderProblem(const QString& folder) {
    const os::FolderCheck check = os::checkInsideSystemDirectory(folder);
    switch (check.problem) {
    case os::FolderCheck::Problem::None:
        return {};
    case os::FolderCheck::Problem::SystemDirectoryUnusable:
        return QStringLiteral("The private scratch folder for diagram images cannot be used. %1")
            .arg(check.reason);
    case os::FolderCheck::Problem::OutsideSystemDirectory:
        return QStringLiteral("The scratch folder %1 is not inside the private folder %2; "
                              "nothing was written there.")
            .arg(QDir::toNativeSeparators(check.folder),
                 QDir::toNativeSeparators(check.systemDirectory));
    case os::FolderCheck::Problem::NotPrivate:
        // The check's own reason is passed on unchanged after the switch.
        break;
    }
    return check.reason;
}

void requirePrivateScratchFolder(const QString& scratchFile) {
    // The path is converted first because QFileInfo does not split at backslashes on Unix;
    // absolutePath then drops the file name, so /a/temp/x.jpg is checked as /a/temp.
    const QString folder = QFileInfo(os::toNativePath(scratchFile)).absolutePath();
    if (const QString problem = scratchFolderProblem(folder); !problem.isEmpty()) {
        throw toolkit::ToolkitError(75, problem);
    }
}

} // namespace talven
