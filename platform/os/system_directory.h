#pragma once

#include <QString>

namespace talven::os {

// The folder that plays the system drive's root: a per-user folder, created with mode 0700 on
// first use. It holds no backslash, so the whole path is the "drive".
QString systemDirectory();

// Like the system call it stands in for: writes the system directory into buffer (at most size
// characters, no terminator counted) and returns its length, 0 on failure, or the length
// needed when the buffer is too small.
unsigned GetWindowsDirectoryA(char* buffer, unsigned size);

// Creates one folder. Throws ToolkitError 75 ("Path/File access error") when it exists already
// or cannot be made.
void MkDir(const QString& path);

} // namespace talven::os
