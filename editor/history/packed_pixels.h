#pragma once

#include <QByteArray>
#include <QImage>

namespace talven::history {

// Pixels kept compressed: the rectangles an action changed are mostly background with a thin
// mark across them, which compress many times over. Unpacking gives back the exact pixels.
class PackedPixels {
public:
    PackedPixels() = default;
    explicit PackedPixels(const QImage& pixels);

    QImage unpacked() const;
    // What it holds: the compressed pixels and the allocation's header.
    qsizetype bytes() const;

private:
    QSize size_;
    QImage::Format format_ = QImage::Format_Invalid;
    QByteArray data_;
};

} // namespace talven::history
