#include "editor/history/packed_pixels.h"

#include <QtEndian>

#include <climits>
#include <cstring>

#include <zlib.h>

namespace talven::history {

namespace {

// The fastest compression: it runs when a stroke ends, and background compresses well at any
// level.
constexpr int CompressionLevel = 1;

// zlib's memory level 4: a hash of 4 KB, which each patch's reset clears, rather than the 64 KB
// of its default; the patches come out about 1% larger.
constexpr int HashLevel = 4;

// One compressor for the thread, reset between patches, writing what qCompress writes (the
// length before compression, big-endian, then a zlib stream), so qUncompress reads it back. Set
// up afresh for each patch, as qCompress does, zlib would allocate and clear about 256 KB of
// tables each time, more work than compressing the few small patches a stroke leaves.
class Compressor {
public:
    Compressor() {
        ready_ = deflateInit2(&stream_, CompressionLevel, Z_DEFLATED, MAX_WBITS, HashLevel,
                              Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Compressor() {
        if (ready_) {
            deflateEnd(&stream_);
        }
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    // The packed bytes in a buffer of their exact size; null when zlib failed.
    QByteArray pack(const uchar* bytes, qsizetype size) {
        if (!ready_ || size > qsizetype(UINT_MAX) || deflateReset(&stream_) != Z_OK) {
            return {};
        }
        const qsizetype bound = 4 + qsizetype(deflateBound(&stream_, uLong(size)));
        // The worst case's buffer is kept for the next patch; what is kept is copied out.
        if (out_.size() < bound) {
            out_.resize(bound);
        }
        qToBigEndian(quint32(size), out_.data());
        stream_.next_in = const_cast<Bytef*>(bytes);
        stream_.avail_in = uInt(size);
        stream_.next_out = reinterpret_cast<Bytef*>(out_.data() + 4);
        stream_.avail_out = uInt(out_.size() - 4);
        if (deflate(&stream_, Z_FINISH) != Z_STREAM_END) {
            return {};
        }
        return QByteArray(out_.constData(), 4 + qsizetype(stream_.total_out));
    }

private:
    z_stream stream_{};
    bool ready_ = false;
    QByteArray out_;
};

QByteArray packed(const QImage& pixels) {
    thread_local Compressor compressor;
    QByteArray bytes = compressor.pack(pixels.constBits(), pixels.sizeInBytes());
    if (bytes.isNull()) {
        // qCompress allocates for the worst case, more than the raw pixels; kept as it is, the
        // history would hold far more than it counts. An exact copy rather than a squeeze:
        // shrunk in place, the kept pixels would lie scattered among the freed worst-case
        // buffers.
        const QByteArray worstCase =
            qCompress(pixels.constBits(), qsizetype(pixels.sizeInBytes()), CompressionLevel);
        bytes = QByteArray(worstCase.constData(), worstCase.size());
    }
    return bytes;
}

} // namespace

PackedPixels::PackedPixels(const QImage& pixels)
    : size_(pixels.size()), format_(pixels.format()), data_(packed(pixels)) {}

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
