#pragma once

#include "platform/toolkit/colors.h"
#include "platform/toolkit/picture_box.h"
#include "platform/toolkit/std_picture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointF>
#include <QWidget>

// The tests draw on a plain white canvas so that strokes in any colour show.
inline void whiten(talven::toolkit::PictureBox* canvas) {
    canvas->setPicture(talven::toolkit::StdPicture());
    canvas->setBackColor(talven::toolkit::vbWhite);
}

// A pointer move to a point in twips reporting exactly the buttons given, so that moves with the
// right, the middle or several buttons held need no presses of their own.
inline void moveTo(QWidget* canvas, QPointF twips, Qt::MouseButtons buttons = Qt::LeftButton) {
    const QPointF local(twips.x() / 15, twips.y() / 15);
    QMouseEvent event(QEvent::MouseMove, local, canvas->mapToGlobal(local), Qt::NoButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(canvas, &event);
}
