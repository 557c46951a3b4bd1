#include "platform/toolkit/picture_box.h"

#include <QFontMetricsF>
#include <QHash>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegion>

#include <algorithm>
#include <cmath>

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

QPointF toPixels(float x, float y) {
    return {twipsToPixels(x), twipsToPixels(y)};
}

} // namespace

QCursor cursorForPointer(int mousePointer, const StdPicture& mouseIcon) {
    switch (mousePointer) {
    case vbCustom: {
        if (mouseIcon.isNull()) {
            return QCursor(Qt::ArrowCursor);
        }
        // Both canvases take the same few pointer pictures again and again.
        static QHash<qint64, QCursor> made;
        const qint64 key = mouseIcon.image().cacheKey();
        auto found = made.find(key);
        if (found == made.end()) {
            if (made.size() > 16) {
                made.clear();
            }
            found = made.insert(key, QCursor(QPixmap::fromImage(mouseIcon.image()),
                                             mouseIcon.hotSpot().x(), mouseIcon.hotSpot().y()));
        }
        return found.value();
    }
    case vbHourglass:
        return QCursor(Qt::WaitCursor);
    case 2:
        return QCursor(Qt::CrossCursor);
    case 3:
        return QCursor(Qt::IBeamCursor);
    default:
        return QCursor(Qt::ArrowCursor);
    }
}

int buttonBits(Qt::MouseButtons buttons) {
    int bits = 0;
    if (buttons & Qt::LeftButton) {
        bits |= vbLeftButton;
    }
    if (buttons & Qt::RightButton) {
        bits |= vbRightButton;
    }
    if (buttons & Qt::MiddleButton) {
        bits |= vbMiddleButton;
    }
    return bits;
}

int shiftBits(Qt::KeyboardModifiers modifiers) {
    int bits = 0;
    if (modifiers & Qt::ShiftModifier) {
        bits |= 1;
    }
    if (modifiers & Qt::ControlModifier) {
        bits |= 2;
    }
    if (modifiers & Qt::AltModifier) {
        bits |= 4;
    }
    return bits;
}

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

void PictureBox::Line(float x1, float y1, float x2, float y2) {
    const QPointF from = toPixels(x1, y1);
    const QPointF to = toPixels(x2, y2);
    // The pen is made again only when its colour or width changes: an unchanged pen costs the
    // painter nothing.
    const QColor penColor = color(foreColor_);
    if (linePen_.color() != penColor || linePen_.width() != drawWidth_) {
        linePen_ = QPen(penColor, drawWidth_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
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
    painter.setPen(linePen_);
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
    finishLines();
    applyNewSize();
    aboutToDraw(target.toAlignedRect());
    {
        QPainter painter(&raster_);
        if (aligned.size() == target.size().toSize() && !aligned.isEmpty() &&
            aligned.topLeft() == target.topLeft()) {
            painter.drawImage(aligned.topLeft(), stretchedCopy(picture.image(), aligned.size()));
        } else {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, picture.image());
        }
    }
    update(target.toAlignedRect());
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

void PictureBox::setMousePointer(int pointer) {
    mousePointer_ = pointer;
    applyPointer();
}

void PictureBox::setMouseIcon(const StdPicture& icon) {
    mouseIcon_ = icon;
    applyPointer();
}

void PictureBox::applyPointer() {
    if (mousePointer_ == vbDefault) {
        unsetCursor();
    } else {
        setCursor(cursorForPointer(mousePointer_, mouseIcon_));
    }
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
// was drawn before is gone. A raster waiting for a new size is made at that size when needed,
// as background and picture, with nothing to copy.
void PictureBox::repaintRaster() {
    finishLines();
    if (newSize_.isValid()) {
        repaintAtNewSize_ = true;
    } else {
        aboutToDraw(raster_.rect());
        // Filled in place: a copy handed out by Image keeps its own pixels.
        raster_.fill(color(backColor_));
        paintPictureOnRaster();
    }
    update();
}

void PictureBox::paintPictureOnRaster() const {
    if (!picture_.isNull()) {
        QPainter painter(&raster_);
        painter.drawImage(QPointF(0, 0), displayCopy(picture_.image()));
    }
}

// The area is clipped to the raster; the watcher reads the raster as it is, which is safe even
// while the line painter is open.
void PictureBox::aboutToDraw(const QRect& area) const {
    if (drawingWatcher_) {
        const QRect inside = area & raster_.rect();
        if (!inside.isEmpty()) {
            drawingWatcher_(raster_, inside);
        }
    }
}

QPainter& PictureBox::linePainter() {
    if (!linePainter_) {
        applyNewSize();
        linePainter_ = std::make_unique<QPainter>(&raster_);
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
    aboutToDraw(raster_.rect());
    if (repaintAtNewSize_) {
        raster_ = blankRaster(newSize_, color(backColor_));
        paintPictureOnRaster();
    } else {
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

void PictureBox::mousePressEvent(QMouseEvent* event) {
    emit MouseDown(buttonBits(event->button()), shiftBits(event->modifiers()),
                   float(pixelsToTwips(event->position().x())),
                   float(pixelsToTwips(event->position().y())));
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
    emit MouseMove(buttonBits(event->buttons()), shiftBits(event->modifiers()),
                   float(pixelsToTwips(event->position().x())),
                   float(pixelsToTwips(event->position().y())));
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
    emit MouseUp(buttonBits(event->button()), shiftBits(event->modifiers()),
                 float(pixelsToTwips(event->position().x())),
                 float(pixelsToTwips(event->position().y())));
}

namespace {

bool printable(const QString& text) {
    return !text.isEmpty() && std::none_of(text.begin(), text.end(), [](QChar ch) {
        return ch.category() == QChar::Other_Control;
    });
}

// Alt alone belongs to the window's access keys and Ctrl alone to its commands; neither types.
// Ctrl and Alt together are how some keyboards report AltGr, so a printable character made with
// both is typed like any other.
bool typesText(const QKeyEvent* event) {
    const QString text = event->text();
    if (text.isEmpty() || event->key() == Qt::Key_Delete) {
        return false;
    }
    const Qt::KeyboardModifiers held = event->modifiers() & (Qt::AltModifier | Qt::ControlModifier);
    if (held == (Qt::AltModifier | Qt::ControlModifier)) {
        return printable(text);
    }
    return held == Qt::NoModifier;
}

} // namespace

// Characters reach KeyPress one code at a time. Delete types no character, though X11 reports
// DEL for it. Tab moves the keyboard between controls; where no other control takes it, it
// stays here and types nothing.
void PictureBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        event->accept();
        return;
    }
    if (!typesText(event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    for (const QChar ch : event->text()) {
        emit KeyPress(ch.unicode());
    }
}

// What an input method commits arrives like typed characters; text it is still composing is
// not shown.
void PictureBox::inputMethodEvent(QInputMethodEvent* event) {
    for (const QChar ch : event->commitString()) {
        emit KeyPress(ch.unicode());
    }
    event->accept();
}

} // namespace talven::toolkit
