#include "platform/toolkit/picture_box.h"

#include <QFontMetricsF>
#include <QPainter>

#include <memory>

namespace talven::toolkit {

namespace {

QPointF toPixels(float x, float y) {
    return {twipsToPixels(x), twipsToPixels(y)};
}

} // namespace

void PictureBox::Line(float x1, float y1, float x2, float y2) {
    const QPointF from = toPixels(x1, y1);
    const QPointF to = toPixels(x2, y2);
    // The pen is made again, and given to the painter, only when its colour, its width or the
    // palette a system colour is read from changes: a stroke's segments all share one.
    if (!linePenMade_ || linePenColor_ != foreColor_ || linePenWidth_ != drawWidth_) {
        linePen_ = QPen(color(foreColor_), drawWidth_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        linePenColor_ = foreColor_;
        linePenWidth_ = drawWidth_;
        linePenMade_ = true;
        linePenOnPainter_ = false;
    }
    QPainter& painter = linePainter();
    const double margin = drawWidth_ / 2.0 + 2;
    const QRect area = clipped(
        QRectF(from, to).normalized().adjusted(-margin, -margin, margin, margin).toAlignedRect());
    currentX_ = x2;
    currentY_ = y2;
    if (area.isEmpty()) {
        return;
    }
    aboutToDraw(area);
    if (!linePenOnPainter_) {
        painter.setPen(linePen_);
        linePenOnPainter_ = true;
    }
    if (from == to) {
        painter.drawPoint(from);
    } else {
        painter.drawLine(from, to);
    }
    update(area);
}

// Text is laid out from the whole pixel of the current position, top-left aligned, the way a
// label placed at that position lays out its caption, so the two show the same pixels.
void PictureBox::Print(const QString& text) {
    finishLines();
    applyNewSize();
    QFontMetricsF metrics(font_, &raster_);
    const QPoint at(twipsToPixelsRounded(currentX_), twipsToPixelsRounded(currentY_));
    if (!text.isEmpty()) {
        QRect drawn;
        // The text is clipped to its layout rectangle, so nothing outside it changes.
        const QRect area = clipped(QRect(at, raster_.size()));
        aboutToDraw(area);
        {
            QPainter painter(&raster_);
            painter.setClipRect(area);
            painter.setFont(font_);
            painter.setPen(color(foreColor_));
            painter.drawText(QRect(at, raster_.size()), Qt::AlignLeft | Qt::AlignTop, text, &drawn);
        }
        update(drawn.adjusted(-2, -2, 2, 2));
    }
    currentX_ = 0;
    currentY_ = float(currentY_ + pixelsToTwips(metrics.height()));
}

// The last stretched copies of pictures are kept: windows paint the same template stretched to
// the same canvas at every opening and clearing.
static QImage stretchedCopy(const QImage& source, QSize size) {
    struct Stretched {
        qint64 sourceKey;
        QImage image;
    };
    static QList<Stretched> kept;
    for (const Stretched& entry : kept) {
        if (entry.sourceKey == source.cacheKey() && entry.image.size() == size) {
            return entry.image;
        }
    }
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    if (image.size() != size) {
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (kept.size() >= 4) {
        kept.removeFirst();
    }
    kept.append({source.cacheKey(), image});
    return image;
}

// A picture in the raster's own format draws as a plain copy; others are converted once.
static QImage displayCopy(const QImage& source) {
    if (source.format() == QImage::Format_RGB32 || source.hasAlphaChannel()) {
        return source;
    }
    return stretchedCopy(source, source.size());
}

void PictureBox::PaintPicture(const StdPicture& picture, float x, float y, float width,
                              float height) {
    if (picture.isNull()) {
        return;
    }
    const QRectF target(toPixels(x, y), QSizeF(twipsToPixels(width), twipsToPixels(height)));
    const QRect aligned = target.toRect();
    const bool pixelAligned = aligned.size() == target.size().toSize() && !aligned.isEmpty() &&
                              aligned.topLeft() == target.topLeft();
    finishLines();
    // A stretched copy is opaque: over the whole raster, nothing of the background or the
    // picture beneath it would show, so a repaint still waiting is not done.
    if (pixelAligned && coversWaitingRepaint(aligned)) {
        takeSizeToBeCovered();
    } else {
        applyNewSize();
        aboutToDraw(target.toAlignedRect());
    }
    {
        QPainter painter(&raster_);
        if (pixelAligned) {
            painter.drawImage(aligned.topLeft(), stretchedCopy(picture.image(), aligned.size()));
        } else {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, picture.image());
        }
    }
    update(target.toAlignedRect());
}

void PictureBox::paintPictureOnRaster() const {
    if (!picture_.isNull()) {
        plainBackground_ = false;
        QPainter painter(&raster_);
        painter.drawImage(QPointF(0, 0), displayCopy(picture_.image()));
    }
}

QPainter& PictureBox::linePainter() {
    if (!linePainter_) {
        applyNewSize();
        linePainter_ = std::make_unique<QPainter>(&raster_);
        linePenOnPainter_ = false;
        if (!drawingClip_.isNull()) {
            linePainter_->setClipRect(drawingClip_);
        }
    }
    return *linePainter_;
}

void PictureBox::setDrawingClip(const QRect& pixels) {
    finishLines();
    drawingClip_ = pixels;
}

void PictureBox::finishLines() const {
    linePainter_.reset();
}

} // namespace talven::toolkit
