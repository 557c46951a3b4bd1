#pragma once

#include "platform/toolkit/colors.h"
#include "platform/toolkit/control_base.h"

#include <QLabel>

namespace talven::toolkit {

// Label: a caption in the container. A transparent label shows its container through it; with
// AutoSize it fits its text. It takes the presses that fall on it, unless it is made transparent
// for the mouse, when they reach its container.
class Label : public ControlBase<QLabel> {
    Q_OBJECT
public:
    explicit Label(QWidget* parent);

    QString Caption() const { return caption_; }
    void setCaption(const QString& caption);
    OLE_COLOR ForeColor() const { return foreColor_; }
    void setForeColor(OLE_COLOR color);
    OLE_COLOR BackColor() const { return backColor_; }
    void setBackColor(OLE_COLOR color);
    bool BackStyleOpaque() const { return opaque_; }
    void setBackStyleOpaque(bool opaque);
    int BorderStyle() const { return borderStyle_; }
    void setBorderStyle(int style);
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool autoSize);
    // 0 left, 1 right, 2 centre.
    int Alignment() const { return alignment_; }
    void setAlignment(int alignment);
    double FontSize() const { return font().pointSizeF(); }
    void setFontSize(double points);
    void setFontName(const QString& family);
    void setFontBold(bool bold);
    void setMouseTransparent(bool transparent);

    // What a new element of a control array inherits from element 0.
    void copyPropertiesFrom(const Label& other);

signals:
    void Click();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void applyColors();
    void fitToText();

    QString caption_;
    OLE_COLOR foreColor_ = vbButtonText;
    OLE_COLOR backColor_ = vbButtonFace;
    bool opaque_ = true;
    int borderStyle_ = 0;
    bool autoSize_ = false;
    int alignment_ = 0;
};

} // namespace talven::toolkit
