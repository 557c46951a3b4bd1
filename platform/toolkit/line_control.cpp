/*
 * Turns a line's two end points, held in twips, into a widget just large enough for the drawn
 * line. The setters of the end points and the width go through placeOverLine, and paintEvent
 * converts the same points again to draw them.
 */
#include "platform/toolkit/line_control.h"

#include "platform/toolkit/twips.h"

#include <QPainter>

namespace talven::toolkit {

LineControl::LineControl(QWidget* container) : QWidget(container) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    placeOverLine();
}

void LineControl::setX1(float v) {
    x1_ = v;
    placeOverLine();
}
void LineControl::setY1(float v) {
    y1_ = v;
    placeOverLine();
}
void LineControl::setX2(float v) {
    x2_ = v;
    placeOverLine();
}
void LineControl::setY2(float v) {
    y2_ = v;
    placeOverLine();
}

void LineControl::setBorderColor(OLE_COLOR color) {
    borderColor_ = color;
    update();
}

void LineControl::setBorderWidth(int width) {
    borderWidth_ = width < 1 ? 1 : width;
    placeOverLine();
}

// Keeps a flag of its own, since Qt's isVisible is false while the container is hidden.
void LineControl::setVisible(bool visible) {
    visible_ = visible;
    QWidget::setVisible(visible);
}

// The widget covers only the line's bounding box, so moving the end point repaints that box
// and nothing else of the canvas.
void LineControl::placeOverLine() {
    const QPointF a(twipsToPixels(x1_), twipsToPixels(y1_));
    const QPointF b(twipsToPixels(x2_), twipsToPixels(y2_));
    // Half the pen width lies on each side of the line, with two spare pixels beyond it: width 3
    // gives a margin of 3.5.
    const double margin = borderWidth_ / 2.0 + 2;
    const QRect box =
        QRectF(a, b).normalized().adjusted(-margin, -margin, margin, margin).toAlignedRect();
    if (box != geometry()) {
        setGeometry(box);
    }
    // Needed for an unchanged box too: a move of less than a pixel can round to the same
    // rectangle.
    update();
}

void LineControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Moves the origin to the container's corner, so the end points can be used without
    // subtracting the widget's position.
    painter.translate(-pos());
    painter.setPen(
        QPen(resolveColor(borderColor_), borderWidth_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF a(twipsToPixels(x1_), twipsToPixels(y1_));
    const QPointF b(twipsToPixels(x2_), twipsToPixels(y2_));
    if (a == b) {
        painter.drawPoint(a);
    } else {
        painter.drawLine(a, b);
    }
}

} // namespace talven::toolkit
