/*
 * Draws a sunken box frame and turns each mouse press that reaches it into a MouseDown signal,
 * accepting the event so that Qt does not pass it on to the container.
 */
#include "platform/toolkit/frame.h"

#include "platform/toolkit/picture_box.h"

#include <QMouseEvent>

namespace talven::toolkit {

Frame::Frame(QWidget* container) : ControlBase<QFrame>(container) {
    setFrameStyle(QFrame::Box | QFrame::Sunken);
}

void Frame::mousePressEvent(QMouseEvent* event) {
    event->accept();
    emit MouseDown(buttonBits(event->button()), shiftBits(event->modifiers()),
                   float(pixelsToTwips(event->position().x())),
                   float(pixelsToTwips(event->position().y())));
}

} // namespace talven::toolkit
