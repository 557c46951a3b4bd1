#pragma once

#include "platform/toolkit/twips.h"

#include <QWidget>

namespace talven::toolkit {

// Position and size in twips of the control's container, kept as set (so they read back
// exactly) and applied to the widget in whole pixels. Visible is the control's own flag, true
// even while its container is hidden.
template <class Base> class ControlBase : public Base {
public:
    explicit ControlBase(QWidget* parent) : Base(parent) {}

    double Left() const { return left_; }
    double Top() const { return top_; }
    double Width() const { return width_; }
    double Height() const { return height_; }
    void setLeft(double v) { Move(v, top_, width_, height_); }
    void setTop(double v) { Move(left_, v, width_, height_); }
    void setWidth(double v) { Move(left_, top_, v, height_); }
    void setHeight(double v) { Move(left_, top_, width_, v); }
    void Move(double left, double top) { Move(left, top, width_, height_); }
    void Move(double left, double top, double width, double height) {
        left_ = left;
        top_ = top;
        width_ = width;
        height_ = height;
        this->setGeometry(twipsToPixelsRounded(left), twipsToPixelsRounded(top),
                          twipsToPixelsRounded(width), twipsToPixelsRounded(height));
        moved();
    }

    bool Visible() const { return visible_; }
    void setVisible(bool visible) override {
        visible_ = visible;
        Base::setVisible(visible);
    }

protected:
    // Runs after every Move, also while the control is hidden (when Qt defers its resize event).
    virtual void moved() {}

    // For controls that size themselves (labels with AutoSize): keeps the twips in step.
    void takeSizeFromWidget() {
        width_ = pixelsToTwips(this->width());
        height_ = pixelsToTwips(this->height());
    }

private:
    double left_ = 0;
    double top_ = 0;
    double width_ = 0;
    double height_ = 0;
    bool visible_ = true;
};

} // namespace talven::toolkit
