/*
 * Paints one figure over the widget's area from four stored properties. Each setter stores its
 * value and asks for a repaint, and paintEvent reads them all afresh.
 */
#include "platform/toolkit/shape.h"

#include <QPainter>

namespace talven::toolkit {

Shape::Shape(QWidget* container) : ControlBase<QWidget>(container) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Shape::setShapeKind(int shape) {
    shape_ = shape;
    update();
}
void Shape::setFillColor(OLE_COLOR color) {
    fillColor_ = color;
    update();
}
void Shape::setFillStyle(int style) {
    fillStyle_ = style;
    update();
}
void Shape::setBorderColor(OLE_COLOR color) {
    borderColor_ = color;
    update();
}

void Shape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(resolveColor(borderColor_), 1));
    painter.setBrush(fillStyle_ == vbFSSolid ? QBrush(resolveColor(fillColor_)) : Qt::NoBrush);
    // The 1-pixel pen is centred on the outline, so half a pixel is taken off each side to keep
    // the border inside the widget.
    QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (shape_ == vbShapeSquare || shape_ == vbShapeCircle) {
        // In a widget of 100 by 60 the box is 99 by 59, so the side is 59 and the figure is
        // centred.
        const double side = std::min(box.width(), box.height());
        box = QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    }
    if (shape_ == vbShapeOval || shape_ == vbShapeCircle) {
        painter.drawEllipse(box);
    } else {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.drawRect(box);
    }
}

} // namespace talven::toolkit
