#include "platform/data/stream.h"

#include "platform/data/data_error.h"
#include "platform/os/paths.h"

#include <QFile>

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
    bytes_.truncate(position_);
    bytes_.append(bytes);
    position_ = bytes_.size();
}

void Stream::SaveToFile(const QString& path, int /*options*/) {
    requireOpen();
    // Replaced in place, without the flush to disk of a safe save: these are scratch files.
    QFile file(os::toNativePath(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes_) != bytes_.size()) {
        file.close();
        throw toolkit::ToolkitError(adErrWriteFile, QStringLiteral("Write to file failed."));
    }
}

void Stream::LoadFromFile(const QString& path) {
    requireOpen();
    QFile file(os::toNativePath(path));
    if (!file.open(QIODevice::ReadOnly)) {
        throw toolkit::ToolkitError(adErrOpeningFile, QStringLiteral("File could not be opened."));
    }
    bytes_ = file.readAll();
    position_ = 0;
}

QByteArray Stream::Read(qsizetype count) {
    requireOpen();
    const qsizetype available = bytes_.size() - position_;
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
