/*
 * Holds the kind, fill and border of a drawn figure; the setters keep values as given, and
 * painting decides what they mean.
 */
#pragma once

#include "platform/toolkit/colors.h"
#include "platform/toolkit/control_base.h"

#include <QWidget>

namespace talven::toolkit {

// A kind that is none of these four paints as a rectangle.
inline constexpr int vbShapeRectangle = 0;
inline constexpr int vbShapeSquare = 1;
inline constexpr int vbShapeOval = 2;
inline constexpr int vbShapeCircle = 3;

// Painting tests for solid alone; with another style the inside stays unfilled.
inline constexpr int vbFSSolid = 0;
inline constexpr int vbFSTransparent = 1;

// Shape control: a rectangle, square, oval or circle drawn in its box. Takes no mouse input.
class Shape : public ControlBase<QWidget> {
    Q_OBJECT
public:
    explicit Shape(QWidget* container);

    int ShapeKind() const { return shape_; }
    void setShapeKind(int shape);
    OLE_COLOR FillColor() const { return fillColor_; }
    void setFillColor(OLE_COLOR color);
    int FillStyle() const { return fillStyle_; }
    void setFillStyle(int style);
    OLE_COLOR BorderColor() const { return borderColor_; }
    void setBorderColor(OLE_COLOR color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int shape_ = vbShapeRectangle;
    // The black shows only once the fill style is solid, so a new shape is an empty rectangle.
    OLE_COLOR fillColor_ = vbBlack;
    int fillStyle_ = vbFSTransparent;
    OLE_COLOR borderColor_ = vbWindowText;
};

} // namespace talven::toolkit
