#include "platform/toolkit/picture_box.h"

#include <QHash>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPixmap>

#include <algorithm>

namespace talven::toolkit {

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

void PictureBox::mousePressEvent(QMouseEvent* event) {
    emit MouseDown(buttonBits(event->button()), shiftBits(event->modifiers()),
                   float(pixelsToTwips(event->position().x())),
                   float(pixelsToTwips(event->position().y())));
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
    const int button = buttonBits(event->buttons());
    const int shift = shiftBits(event->modifiers());
    const auto x = float(pixelsToTwips(event->position().x()));
    const auto y = float(pixelsToTwips(event->position().y()));
    if (moveHandler_) {
        moveHandler_(button, shift, x, y);
    }
    if (moveSignalConnected_) {
        emit MouseMove(button, shift, x, y);
    }
}

void PictureBox::connectNotify(const QMetaMethod& signal) {
    if (signal == QMetaMethod::fromSignal(&PictureBox::MouseMove)) {
        moveSignalConnected_ = true;
    }
    ControlBase<QWidget>::connectNotify(signal);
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
