#pragma once

#include "platform/toolkit/colors.h"
#include "platform/toolkit/picture_box.h"
#include "platform/toolkit/std_picture.h"

#include <QApplication>
#include <QList>
#include <QMouseEvent>
#include <QPointF>
#include <QTest>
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

// A left-button stroke through the points (in twips): a move to the first, the press there,
// moves through the rest with the button held, and the release at the last.
inline void drag(QWidget* canvas, const QList<QPointF>& points) {
    const auto pixel = [](QPointF twips) {
        return QPoint(int(twips.x() / 15), int(twips.y() / 15));
    };
    moveTo(canvas, points.first(), Qt::NoButton);
    QTest::mousePress(canvas, Qt::LeftButton, {}, pixel(points.first()));
    for (const QPointF& point : points.mid(1)) {
        moveTo(canvas, point);
    }
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, pixel(points.last()));
}
