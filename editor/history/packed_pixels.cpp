#include "editor/history/packed_pixels.h"

#include <cstring>

namespace talven::history {

namespace {

// The fastest compression: it runs when a stroke ends, and background compresses well at any
// level.
constexpr int CompressionLevel = 1;

} // namespace

PackedPixels::PackedPixels(const QImage& pixels)
    : size_(pixels.size()), format_(pixels.format()),
      data_(qCompress(pixels.constBits(), int(pixels.sizeInBytes()), CompressionLevel)) {
    // qCompress allocates for the worst case, more than the raw pixels; kept as it is, the
    // history would hold far more than it counts. An exact copy rather than a squeeze: shrunk in
    // place, the kept pixels would lie scattered among the freed worst-case buffers.
    data_ = QByteArray(data_.constData(), data_.size());
}

qsizetype PackedPixels::bytes() const {
    return data_.isNull() ? 0 : data_.capacity() + qsizetype(sizeof(QArrayData));
}

QImage PackedPixels::unpacked() const {
    QImage pixels(size_, format_);
    const QByteArray raw = qUncompress(data_);
    if (pixels.isNull() || raw.size() != pixels.sizeInBytes()) {
        return {};
    }
    std::memcpy(pixels.bits(), raw.constData(), size_t(raw.size()));
    return pixels;
}

} // namespace talven::history
