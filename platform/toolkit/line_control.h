#pragma once

#include "platform/toolkit/colors.h"

#include <QWidget>

namespace talven::toolkit {

// Line control: a straight line drawn above its container's raster, never part of it. It takes
// no mouse input, so presses and moves reach the container.
class LineControl : public QWidget {
    Q_OBJECT
public:
    explicit LineControl(QWidget* container);

    float X1() const { return x1_; }
    float Y1() const { return y1_; }
    float X2() const { return x2_; }
    float Y2() const { return y2_; }
    void setX1(float v);
    void setY1(float v);
    void setX2(float v);
    void setY2(float v);
    OLE_COLOR BorderColor() const { return borderColor_; }
    void setBorderColor(OLE_COLOR color);
    int BorderWidth() const { return borderWidth_; }
    void setBorderWidth(int width);
    bool Visible() const { return visible_; }
    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void placeOverLine();

    float x1_ = 0;
    float y1_ = 0;
    float x2_ = 0;
    float y2_ = 0;
    OLE_COLOR borderColor_ = vbWindowText;
    int borderWidth_ = 1;
    bool visible_ = true;
};

} // namespace talven::toolkit
