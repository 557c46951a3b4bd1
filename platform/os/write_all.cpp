/*
 * Writes a byte array in a loop, since one write may take only part of it; an empty array succeeds
 * without a write.
 */
#include "platform/os/write_all.h"

#include <cerrno>
#include <unistd.h>

namespace talven::os {

bool writeAll(int fd, const QByteArray& bytes) {
    const char* next = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, size_t(left));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A zero return sets no errno of its own.
        if (written == 0) {
            errno = ENOSPC;
        }
        if (written <= 0) {
            return false;
        }
        next += written;
        left -= written;
    }
    return true;
}

} // namespace talven::os
