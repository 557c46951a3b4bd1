#pragma once

#include "platform/toolkit/colors.h"
#include "platform/toolkit/control_base.h"
#include "platform/toolkit/std_picture.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <functional>
#include <memory>

namespace talven::toolkit {

inline constexpr int vbDefault = 0;
inline constexpr int vbArrow = 1;
inline constexpr int vbHourglass = 11;
inline constexpr int vbCustom = 99;

// Mouse button bits and shift-key bits as mouse events report them.
inline constexpr int vbLeftButton = 1;
inline constexpr int vbRightButton = 2;
inline constexpr int vbMiddleButton = 4;

QCursor cursorForPointer(int mousePointer, const StdPicture& mouseIcon);
int buttonBits(Qt::MouseButtons buttons);
int shiftBits(Qt::KeyboardModifiers modifiers);

// Picture box: a canvas with a persistent raster in twips (15 a pixel). Everything drawn goes
// into the raster, which paints the screen and is what Image returns; child controls float
// above it and never become part of it. Also serves as a plain container.
class PictureBox : public ControlBase<QWidget> {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent);

    // Drawing into the raster.
    void Line(float x1, float y1, float x2, float y2);
    void Print(const QString& text);
    void PaintPicture(const StdPicture& picture, float x, float y, float width, float height);

    StdPicture Image() const {
        finishLines();
        applyNewSize();
        return StdPicture(raster_);
    }
    StdPicture Picture() const { return picture_; }
    void setPicture(const StdPicture& picture);

    OLE_COLOR BackColor() const { return backColor_; }
    void setBackColor(OLE_COLOR color);
    OLE_COLOR ForeColor() const { return foreColor_; }
    void setForeColor(OLE_COLOR color) { foreColor_ = color; }
    int DrawWidth() const { return drawWidth_; }
    void setDrawWidth(int width) { drawWidth_ = width < 1 ? 1 : width; }
    double FontSize() const { return font_.pointSizeF(); }
    void setFontSize(double points);
    QString FontName() const { return font_.family(); }
    void setFontName(const QString& family);
    float CurrentX() const { return currentX_; }
    float CurrentY() const { return currentY_; }
    void setCurrentX(float x) { currentX_ = x; }
    void setCurrentY(float y) { currentY_ = y; }
    float ScaleWidth() const { return float(pixelsToTwips(rasterSize().width())); }
    float ScaleHeight() const { return float(pixelsToTwips(rasterSize().height())); }

    int MousePointer() const { return mousePointer_; }
    void setMousePointer(int pointer);
    StdPicture MouseIcon() const { return mouseIcon_; }
    void setMouseIcon(const StdPicture& icon);

    // The part of the raster, in pixels, that Line and Print draw into; pixels outside it keep
    // what they hold. A null rectangle (the default) lets them draw on the whole raster.
    // Pictures painted, backgrounds and restored pixels are never clipped.
    QRect DrawingClip() const { return drawingClip_; }
    void setDrawingClip(const QRect& pixels);

    // The raster itself, for painting elsewhere without a copy.
    const QImage& raster() const {
        finishLines();
        applyNewSize();
        return raster_;
    }
    // Puts pixels back into the raster at a pixel position, as a plain copy, and repaints them.
    void restorePixels(const QImage& pixels, QPoint at);

    // Told before anything is drawn into the raster, with the raster as it still is and the
    // rectangle of pixels the drawing may change (the whole raster when it is filled or replaced
    // by one of another size). One watcher at a time; an empty one stops the watching.
    using DrawingWatcher = std::function<void(const QImage& raster, const QRect& area)>;
    void watchDrawing(DrawingWatcher watcher) { drawingWatcher_ = std::move(watcher); }

    // The window's own MouseMove handler, called directly for each move before the MouseMove
    // signal goes to whatever else is connected: a freehand stroke is a move event a segment,
    // and a signal's dispatch would cost about a tenth of a short segment's drawing. One at a
    // time, never replaced from within itself; an empty one stops it.
    using MoveHandler = std::function<void(int Button, int Shift, float X, float Y)>;
    void handleMoves(MoveHandler handler) { moveHandler_ = std::move(handler); }

signals:
    void MouseDown(int Button, int Shift, float X, float Y);
    void MouseMove(int Button, int Shift, float X, float Y);
    void MouseUp(int Button, int Shift, float X, float Y);
    void KeyPress(int KeyAscii);

protected:
    void paintEvent(QPaintEvent* event) override;
    void moved() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void connectNotify(const QMetaMethod& signal) override;
    void changeEvent(QEvent* event) override;

private:
    void repaintRaster();
    // Makes the raster its background colour alone at the given size: in place when its pixels
    // are its own and of that size, not at all when it holds that colour alone already.
    void fillWithBackground(QSize size) const;
    // Whether the area, in pixels, is the whole raster whose repaint is waiting.
    bool coversWaitingRepaint(const QRect& area) const;
    void takeSizeToBeCovered() const;
    QPainter& linePainter();
    void finishLines() const;
    QSize rasterSize() const { return newSize_.isValid() ? newSize_ : raster_.size(); }
    void applyNewSize() const;
    void paintPictureOnRaster() const;
    QColor color(OLE_COLOR value) const { return resolveColor(value, palette()); }
    void applyPointer();
    void aboutToDraw(const QRect& area) const;
    QRect clipped(const QRect& area) const {
        return drawingClip_.isNull() ? area : within(area, drawingClip_);
    }
    // The part of the area within the bounds. A stroke's segments mostly lie wholly inside,
    // which is told here without Qt's intersection, a call at each segment.
    static QRect within(const QRect& area, const QRect& bounds) {
        if (area.left() >= bounds.left() && area.top() >= bounds.top() &&
            area.right() <= bounds.right() && area.bottom() <= bounds.bottom()) {
            return area;
        }
        return area & bounds;
    }

    // A canvas is often resized several times in a row (laid out, then given another canvas's
    // height and width), so a new size is only noted, and the raster takes it when it is next
    // drawn on or read; a repaint of the whole raster makes the new one at once, copying nothing.
    mutable QImage raster_;
    mutable QSize newSize_;
    mutable QSize keptSize_;                // the part of the raster every size since then has kept
    mutable bool repaintAtNewSize_ = false; // repainted since: nothing of it to keep
    // The raster holds its background colour alone (plainColor_), nothing drawn and no picture:
    // a window laid out again at each opening repaints a canvas it never drew on for nothing.
    mutable bool plainBackground_ = false;
    mutable QRgb plainColor_ = 0;
    // Freehand strokes arrive as many short segments, and opening a painter costs more than
    // drawing one of them, so the painter of Line stays open on the raster between segments.
    // Whatever else paints or replaces the raster closes it first; so do Image and raster, so
    // that their copies share the pixels (a copy of an image being painted is a deep copy).
    // Declared after the raster, so that it closes before the raster goes.
    mutable std::unique_ptr<QPainter> linePainter_;
    QPen linePen_;
    OLE_COLOR linePenColor_ = 0; // the ForeColor and DrawWidth linePen_ was made for
    int linePenWidth_ = 0;
    bool linePenMade_ = false;      // false also after a palette change, for system colours
    bool linePenOnPainter_ = false; // the line painter has linePen_
    DrawingWatcher drawingWatcher_;
    MoveHandler moveHandler_;
    // Whether anything was ever connected to MouseMove: a signal no one listens to still costs
    // its dispatch at every move of a stroke.
    bool moveSignalConnected_ = false;
    QRect drawingClip_;
    StdPicture picture_;
    QFont font_;
    OLE_COLOR backColor_ = vbButtonFace;
    OLE_COLOR foreColor_ = vbButtonText;
    int drawWidth_ = 1;
    float currentX_ = 0;
    float currentY_ = 0;
    int mousePointer_ = vbDefault;
    StdPicture mouseIcon_;
};

} // namespace talven::toolkit
