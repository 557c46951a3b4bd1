#pragma once

#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QWidget>

#include <memory>

namespace bench {

// The least a Qt program does to draw freehand: a widget with a raster of the canvas's size and
// one painter kept open on it; each left-button move draws the segment from the last position
// and schedules the repaint of its rectangle, and painting copies the raster to the screen.
class ScribbleWidget : public QWidget {
public:
    explicit ScribbleWidget(QWidget* parent = nullptr, QColor pen = Qt::red, int width = 8)
        : QWidget(parent), raster_(1000, 752, QImage::Format_RGB32),
          pen_(pen, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin) {
        raster_.fill(Qt::white);
        painter_ = std::make_unique<QPainter>(&raster_);
        painter_->setPen(pen_);
        setAttribute(Qt::WA_StaticContents);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(raster_.size());
    }
    const QImage& raster() const { return raster_; }

protected:
    void mousePressEvent(QMouseEvent* event) override { last_ = event->position(); }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton)) {
            return;
        }
        const QPointF to = event->position();
        painter_->drawLine(last_, to);
        const double margin = pen_.widthF() / 2 + 2;
        update(QRectF(last_, to)
                   .normalized()
                   .adjusted(-margin, -margin, margin, margin)
                   .toAlignedRect());
        last_ = to;
    }
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.drawImage(event->rect().topLeft(), raster_, event->rect());
    }

private:
    QImage raster_;
    QPen pen_;
    std::unique_ptr<QPainter> painter_;
    QPointF last_;
};

} // namespace bench
