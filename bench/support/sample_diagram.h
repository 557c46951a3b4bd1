#pragma once

#include <QImage>
#include <QPainter>
#include <QPen>

namespace bench {

// A diagram like the stored ones: the 1000 x 752 canvas with two outlines and a few red marks.
inline QImage sampleDiagram() {
    QImage image(1000, 752, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawEllipse(200, 60, 120, 140);
    painter.drawRect(180, 200, 160, 300);
    painter.drawEllipse(680, 60, 120, 140);
    painter.drawRect(660, 200, 160, 300);
    painter.setPen(QPen(Qt::red, 4));
    painter.drawLine(220, 260, 300, 340);
    painter.drawLine(700, 300, 780, 420);
    return image;
}

} // namespace bench
