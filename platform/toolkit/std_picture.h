#pragma once

#include <QImage>
#include <QPoint>

namespace talven::toolkit {

// A picture object: a bitmap, or a pointer picture with its hot spot. Cheap to copy (the image
// data is shared until written).
class StdPicture {
public:
    StdPicture() = default;
    explicit StdPicture(QImage image) : image_(std::move(image)) {}
    StdPicture(QImage image, QPoint hotSpot)
        : image_(std::move(image)), hotSpot_(hotSpot), isCursor_(true) {}

    bool isNull() const { return image_.isNull(); }
    const QImage& image() const { return image_; }
    bool isCursor() const { return isCursor_; }
    QPoint hotSpot() const { return hotSpot_; }
    int pixelWidth() const { return image_.width(); }
    int pixelHeight() const { return image_.height(); }

private:
    QImage image_;
    QPoint hotSpot_;
    bool isCursor_ = false;
};

} // namespace talven::toolkit
