#pragma once

#include <QLockFile>
#include <QString>

namespace talven {

// Holds the scratch file of a load or a save for one editor while it writes the file and reads
// it back. Two editors of the same user (two hosts open at once) use the same scratch names for
// different admissions; without the lock one could read back, show or store the other's
// patient's image. Throws a failure with a plain description when another editor keeps the file
// for longer than a save or load takes.
class ScratchFileLock {
public:
    explicit ScratchFileLock(const QString& scratchFile);
    ScratchFileLock(const ScratchFileLock&) = delete;
    ScratchFileLock& operator=(const ScratchFileLock&) = delete;

    // How long an editor waits for another to finish with the same scratch file.
    static constexpr int WaitMilliseconds = 3000;

private:
    QLockFile lock_;
};

} // namespace talven
