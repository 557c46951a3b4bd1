/*
 * Hands each write to a QFile and stores the first failure in problem_, after which writeData
 * refuses further data. openForWriting must come before the writes and finish after them.
 */
#include "platform/toolkit/checked_file.h"

#include <cerrno>
#include <cstring>

namespace talven::toolkit {

namespace {

// The system's reason for the failure just seen; Qt keeps only "Unknown error" for a failed
// write.
QString failureReason(const QFile& file, int error) {
    return error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : file.errorString();
}

} // namespace

bool CheckedFile::openForWriting() {
    // Cleared first, so that a value left by an earlier call is not reported as this failure's
    // reason.
    errno = 0;
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        problem_ = failureReason(file_, errno);
        return false;
    }
    return QIODevice::open(QIODevice::WriteOnly);
}

QString CheckedFile::finish() {
    if (file_.isOpen()) {
        errno = 0;
        // QFile buffers writes, so a full disk may show only at this flush. An earlier failure
        // skips it and keeps its reason.
        if (problem_.isEmpty() && !file_.flush()) {
            problem_ = failureReason(file_, errno);
        }
        file_.close();
    }
    if (isOpen()) {
        close();
    }
    return problem_;
}

qint64 CheckedFile::readData(char* /*data*/, qint64 /*maxSize*/) {
    return -1;
}

qint64 CheckedFile::writeData(const char* data, qint64 size) {
    if (!problem_.isEmpty()) {
        return -1;
    }
    errno = 0;
    const qint64 written = file_.write(data, size);
    if (written != size) {
        problem_ = failureReason(file_, errno);
        return -1;
    }
    return written;
}

} // namespace talven::toolkit
