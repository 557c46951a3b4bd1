#pragma once

#include <QString>

namespace talven::os {

// The folder that plays the system drive's root: a per-user folder, created with mode 0700 on
// first use. It holds no backslash, so the whole path is the "drive". Empty when it cannot be
// used (see systemDirectoryProblem): it, or the folder above it, is a link, belongs to another
// user or can be written by others.
QString systemDirectory();
// The size of the buffer the old callers give GetWindowsDirectoryA: the system directory's path
// must be shorter.
inline constexpr int SystemDirectoryBuffer = 255;
// Why systemDirectory() is empty; empty when it is not.
QString systemDirectoryProblem();

// While one lives on a thread, the system directory is found and checked (its folders made, the
// chain of folders above it looked at) once, and every use on that thread shares what was found:
// a window's start-up asks for it several times within moments. An inner one adds nothing.
class SystemDirectoryLook {
public:
    SystemDirectoryLook();
    ~SystemDirectoryLook();
    SystemDirectoryLook(const SystemDirectoryLook&) = delete;
    SystemDirectoryLook& operator=(const SystemDirectoryLook&) = delete;

private:
    bool outermost_ = false;
};

// Whether the native folder lies inside the system directory and every folder from the system
// directory down to it is private to this user.
struct FolderCheck {
    enum class Problem {
        None,
        SystemDirectoryUnusable, // reason: why systemDirectory() is empty
        OutsideSystemDirectory,
        NotPrivate // reason: which folder on the way is not private, and how
    };
    Problem problem = Problem::None;
    QString reason;
    QString folder;          // the folder checked, absolute and clean
    QString systemDirectory; // empty when it cannot be used
    bool ok() const { return problem == Problem::None; }
};
FolderCheck checkInsideSystemDirectory(const QString& folder);

// Like the system call it stands in for: writes the system directory into buffer (at most size
// characters, no terminator counted) and returns its length, 0 on failure, or the length
// needed when the buffer is too small.
unsigned GetWindowsDirectoryA(char* buffer, unsigned size);

// Creates one folder, mode 0700. Throws ToolkitError 75 ("Path/File access error") when it
// exists already or cannot be made.
void MkDir(const QString& path);

} // namespace talven::os
