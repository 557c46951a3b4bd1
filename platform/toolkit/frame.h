#pragma once

#include "platform/toolkit/control_base.h"

#include <QFrame>

namespace talven::toolkit {

// Frame: a bordered container. Presses that fall on it (not on a child that takes them) are
// reported in twips from its top-left corner.
class Frame : public ControlBase<QFrame> {
    Q_OBJECT
public:
    explicit Frame(QWidget* container);

signals:
    void MouseDown(int Button, int Shift, float X, float Y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace talven::toolkit
