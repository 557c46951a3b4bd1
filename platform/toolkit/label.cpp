/*
 * Keeps caption, colours, border, alignment and autosize flag in its own fields and pushes them
 * into QLabel. Colour and opacity changes go through applyColors; caption, font, border and
 * autosize changes end in fitToText, which resizes only while autosizing is on. An accepted press
 * makes the label the receiver of the matching release, from which Click arises.
 */
#include "platform/toolkit/label.h"

#include <QMouseEvent>

namespace talven::toolkit {

Label::Label(QWidget* parent) : ControlBase<QLabel>(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(0);
    setMargin(0);
    setIndent(0);
    applyColors();
}

void Label::setCaption(const QString& caption) {
    caption_ = caption;
    setText(caption);
    fitToText();
}

void Label::setForeColor(OLE_COLOR color) {
    foreColor_ = color;
    applyColors();
}

void Label::setBackColor(OLE_COLOR color) {
    backColor_ = color;
    applyColors();
}

void Label::setBackStyleOpaque(bool opaque) {
    opaque_ = opaque;
    applyColors();
}

void Label::setBorderStyle(int style) {
    borderStyle_ = style;
    setFrameStyle(style == 1 ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
    setLineWidth(1);
    fitToText();
}

void Label::setAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    fitToText();
}

void Label::setAlignment(int alignment) {
    alignment_ = alignment;
    const Qt::Alignment horizontal = alignment == 2   ? Qt::AlignHCenter
                                     : alignment == 1 ? Qt::AlignRight
                                                      : Qt::AlignLeft;
    QLabel::setAlignment(horizontal | Qt::AlignTop);
}

void Label::setFontSize(double points) {
    // Qt takes only positive point sizes, so zero or less leaves the font as it is.
    if (points <= 0) {
        return;
    }
    QFont f = font();
    f.setPointSizeF(points);
    setFont(f);
    fitToText();
}

void Label::setFontName(const QString& family) {
    QFont f = font();
    f.setFamily(family);
    setFont(f);
    fitToText();
}

void Label::setFontBold(bool bold) {
    QFont f = font();
    f.setBold(bold);
    setFont(f);
    fitToText();
}

void Label::setMouseTransparent(bool transparent) {
    setAttribute(Qt::WA_TransparentForMouseEvents, transparent);
}

// The order matters: Move follows setBorderStyle, which may refit the label, and setCaption comes
// last so that its refit sees the copied font, border and autosize flag.
void Label::copyPropertiesFrom(const Label& other) {
    setFont(other.font());
    foreColor_ = other.foreColor_;
    backColor_ = other.backColor_;
    opaque_ = other.opaque_;
    applyColors();
    setBorderStyle(other.borderStyle_);
    setAlignment(other.alignment_);
    setMouseTransparent(other.testAttribute(Qt::WA_TransparentForMouseEvents));
    Move(other.Left(), other.Top(), other.Width(), other.Height());
    autoSize_ = other.autoSize_;
    setCaption(other.caption_);
}

void Label::applyColors() {
    // System colours are resolved against the container's palette, because the label's own already
    // carries the colours set by an earlier call.
    const QPalette context = parentWidget() ? parentWidget()->palette() : palette();
    QPalette p = palette();
    p.setColor(QPalette::WindowText, resolveColor(foreColor_, context));
    p.setColor(QPalette::Window, resolveColor(backColor_, context));
    setPalette(p);
    setAutoFillBackground(opaque_);
}

void Label::fitToText() {
    if (!autoSize_) {
        return;
    }
    // An empty caption still keeps the height of one text line; with a one-pixel border its width
    // is 2.
    const QSize hint =
        caption_.isEmpty() ? QSize(frameWidth() * 2, fontMetrics().height()) : sizeHint();
    resize(hint);
    takeSizeFromWidget();
}

void Label::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void Label::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // A press dragged off the label and released outside it gives no Click.
    if (rect().contains(event->position().toPoint())) {
        emit Click();
    }
}

} // namespace talven::toolkit
