#pragma once

// The freehand segment the drawing benchmarks measure, and its raw baseline: the same segment
// drawn with QPainter::drawLine straight onto a QImage of the canvas's size.
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPointF>

#include <benchmark/benchmark.h>

namespace bench {

constexpr int PenWidth = 8;

// The segment runs from (300, 300) by the benchmark's argument in pixels, rightwards and a little
// down, as a pointer moves between two events at a high input rate.
inline const QPointF SegmentStart(300, 300);
inline QPointF segmentEnd(const benchmark::State& state) {
    const double length = double(state.range(0));
    return QPointF(300 + length * 0.8, 300 + length * 0.6);
}

inline QImage whiteCanvasRaster() {
    QImage image(1000, 752, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

inline QPen pencil() {
    return QPen(QColor(Qt::red), PenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The baseline, strictest form: one painter kept open, only drawLine measured.
inline void BM_RawDrawLine(benchmark::State& state) {
    QImage image = whiteCanvasRaster();
    QPainter painter(&image);
    painter.setPen(pencil());
    const QPointF end = segmentEnd(state);
    bool forth = true;
    for (auto _ : state) {
        painter.drawLine(forth ? end : SegmentStart, forth ? SegmentStart : end);
        forth = !forth;
    }
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
}

} // namespace bench
