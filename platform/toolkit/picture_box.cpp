#include "platform/toolkit/picture_box.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

namespace talven::toolkit {

namespace {

constexpr int DotsPerMeter = int(LogicalDpi / 0.0254 + 0.5);

QImage blankRaster(QSize size, const QColor& color) {
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.setDotsPerMeterX(DotsPerMeter);
    image.setDotsPerMeterY(DotsPerMeter);
    image.fill(color);
    return image;
}

} // namespace

PictureBox::PictureBox(QWidget* parent)
    : ControlBase<QWidget>(parent), raster_(blankRaster(QSize(1, 1), Qt::black)),
      font_(QStringLiteral("Arial"), 8) {
    font_.setPointSizeF(8.25);
    setAttribute(Qt::WA_StaticContents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Accented letters made with dead keys or a compose key come from the input method.
    setAttribute(Qt::WA_InputMethodEnabled);
}

void PictureBox::setPicture(const StdPicture& picture) {
    picture_ = picture;
    repaintRaster();
}

void PictureBox::setBackColor(OLE_COLOR color) {
    backColor_ = color;
    repaintRaster();
}

void PictureBox::setFontSize(double points) {
    if (points > 0) {
        font_.setPointSizeF(points);
    }
}

void PictureBox::setFontName(const QString& family) {
    font_.setFamily(family);
}

void PictureBox::restorePixels(const QImage& pixels, QPoint at) {
    finishLines();
    applyNewSize();
    aboutToDraw(QRect(at, pixels.size()));
    {
        QPainter painter(&raster_);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(at, pixels);
    }
    update(QRect(at, pixels.size()));
}

// The background colour with the picture at its own size from the top-left corner; whatever
// was drawn before is gone. The raster is repainted when it is next drawn on or read (at its new
// size, if it waits for one, with nothing to copy), so a picture painted next over the whole of it
// leaves nothing to repaint.
void PictureBox::repaintRaster() {
    finishLines();
    if (!newSize_.isValid()) {
        newSize_ = raster_.size();
    }
    repaintAtNewSize_ = true;
    update();
}

bool PictureBox::coversWaitingRepaint(const QRect& area) const {
    return repaintAtNewSize_ && newSize_.isValid() && area == QRect(QPoint(0, 0), newSize_);
}

// The raster about to be covered whole by opaque pixels: made at its size, neither filled nor
// painted.
void PictureBox::takeSizeToBeCovered() const {
    aboutToDraw(raster_.rect());
    if (raster_.size() != newSize_ || !raster_.isDetached()) {
        QImage image(newSize_, QImage::Format_RGB32);
        image.setDotsPerMeterX(DotsPerMeter);
        image.setDotsPerMeterY(DotsPerMeter);
        raster_ = image;
    }
    newSize_ = QSize();
    repaintAtNewSize_ = false;
}

void PictureBox::fillWithBackground(QSize size) const {
    const QColor background = color(backColor_);
    size = size.expandedTo(QSize(1, 1));
    if (plainBackground_ && plainColor_ == background.rgb() && raster_.size() == size &&
        picture_.isNull()) {
        return;
    }
    aboutToDraw(raster_.rect());
    if (raster_.size() == size && raster_.isDetached()) {
        raster_.fill(background);
    } else {
        // A copy handed out by Image or raster keeps its own pixels.
        raster_ = blankRaster(size, background);
    }
    plainBackground_ = true;
    plainColor_ = background.rgb();
}

// The area is clipped to the raster; the watcher reads the raster as it is, which is safe even
// while the line painter is open.
void PictureBox::aboutToDraw(const QRect& area) const {
    plainBackground_ = false;
    if (drawingWatcher_) {
        const QRect inside = within(area, raster_.rect());
        if (!inside.isEmpty()) {
            drawingWatcher_(raster_, inside);
        }
    }
}

// Reading the raster while the line painter is open is safe: that painter only writes into it.
void PictureBox::paintEvent(QPaintEvent* event) {
    applyNewSize();
    QPainter painter(this);
    const QRect area = event->rect();
    painter.drawImage(area.topLeft(), raster_, area);
    for (const QRect& outside : QRegion(area).subtracted(QRegion(raster_.rect()))) {
        painter.fillRect(outside, color(backColor_));
    }
}

// A system colour reads differently in another palette (the desktop's colour scheme changed).
void PictureBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        linePenMade_ = false;
    }
    ControlBase<QWidget>::changeEvent(event);
}

// A resized canvas keeps what was drawn at the top left and shows its background colour in the
// new part.
void PictureBox::moved() {
    const QSize pixels(twipsToPixelsRounded(Width()), twipsToPixelsRounded(Height()));
    if (pixels.isEmpty() || pixels == rasterSize()) {
        return;
    }
    finishLines();
    keptSize_ = (newSize_.isValid() ? keptSize_ : raster_.size()).boundedTo(pixels);
    newSize_ = pixels;
}

void PictureBox::applyNewSize() const {
    if (!newSize_.isValid()) {
        return;
    }
    if (repaintAtNewSize_) {
        fillWithBackground(newSize_);
        paintPictureOnRaster();
    } else {
        aboutToDraw(raster_.rect());
        QImage grown = blankRaster(newSize_, color(backColor_));
        {
            QPainter painter(&grown);
            painter.drawImage(QPointF(0, 0), raster_, QRectF(QPointF(0, 0), keptSize_));
        }
        raster_ = grown;
    }
    newSize_ = QSize();
    repaintAtNewSize_ = false;
}

} // namespace talven::toolkit
