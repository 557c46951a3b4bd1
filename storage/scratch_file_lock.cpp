#include "storage/scratch_file_lock.h"

#include "platform/os/paths.h"
#include "platform/toolkit/toolkit_error.h"

#include <QDir>

namespace talven {

ScratchFileLock::ScratchFileLock(const QString& scratchFile)
    : lock_(os::toNativePath(scratchFile) + QStringLiteral(".lock")) {
    // A lock left by an editor that crashed is taken over at once.
    lock_.setStaleLockTime(0);
    if (!lock_.tryLock(WaitMilliseconds)) {
        throw toolkit::ToolkitError(
            75, lock_.error() == QLockFile::LockFailedError
                    ? QStringLiteral("The scratch file %1 is in use by another editor window; "
                                     "try again in a moment.")
                          .arg(QDir::toNativeSeparators(os::toNativePath(scratchFile)))
                    : QStringLiteral("The scratch file %1 cannot be locked.")
                          .arg(QDir::toNativeSeparators(os::toNativePath(scratchFile))));
    }
}

} // namespace talven
