/*
 * Holds bytes in memory with one position shared by reading and writing, and moves them whole to
 * and from files. Writing leaves the position at the end and loading puts it at the start, so a
 * Read straight after a Write returns nothing.
 */
#include "platform/data/stream.h"

#include "platform/data/data_error.h"
#include "platform/os/paths.h"
#include "platform/os/private_files.h"

#include <limits>

namespace talven::data {

void Stream::requireOpen() const {
    if (!open_) {
        throw toolkit::ToolkitError(
            adErrObjectClosed,
            QStringLiteral("Operation is not allowed when the object is closed."));
    }
}

void Stream::Open() {
    bytes_.clear();
    position_ = 0;
    open_ = true;
}

void Stream::Write(const QByteArray& bytes) {
    requireOpen();
    // Whatever follows the position is dropped: after loading 10 bytes and reading 4, writing 3
    // leaves 7.
    bytes_.truncate(position_);
    bytes_.append(bytes);
    position_ = bytes_.size();
}

void Stream::SaveToFile(const QString& path, int /*options*/) {
    requireOpen();
    // Created anew and private to the user, without a flush to disk, as overwriting does: these
    // are scratch files.
    const os::WriteOutcome written = os::writeNewPrivateFile(os::toNativePath(path), bytes_);
    if (!written.ok()) {
        throw toolkit::ToolkitError(
            adErrWriteFile, QStringLiteral("Write to file failed. %1").arg(written.problem));
    }
}

void Stream::LoadFromFile(const QString& path) {
    requireOpen();
    os::ReadOutcome read =
        os::readRegularFile(os::toNativePath(path), std::numeric_limits<int>::max());
    // Throwing before the assignment keeps the old content and position when the file cannot be
    // read.
    if (!read.bytes) {
        throw toolkit::ToolkitError(adErrOpeningFile, QStringLiteral("File could not be opened."));
    }
    bytes_ = std::move(*read.bytes);
    position_ = 0;
}

QByteArray Stream::Read(qsizetype count) {
    requireOpen();
    const qsizetype available = bytes_.size() - position_;
    // A negative count, adReadAll among them, or one beyond the end takes what is left; at the end
    // that is an empty array, not an error.
    const qsizetype taken = count < 0 || count > available ? available : count;
    const QByteArray read = bytes_.mid(position_, taken);
    position_ += taken;
    return read;
}

void Stream::Close() {
    bytes_.clear();
    position_ = 0;
    open_ = false;
}

} // namespace talven::data
