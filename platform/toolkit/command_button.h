#pragma once

#include "platform/toolkit/control_base.h"
#include "platform/toolkit/std_picture.h"

#include <QPushButton>
#include <QToolButton>

namespace talven::toolkit {

// Command button. The letter after "&" in the caption is its access key (Alt and the letter
// click it at once, wherever the keyboard focus is); "&&" shows one ampersand.
class CommandButton : public ControlBase<QPushButton> {
    Q_OBJECT
public:
    explicit CommandButton(QWidget* container);

    QString Caption() const { return text(); }
    void setCaption(const QString& caption) { setText(caption); }
    void setFont(const QString& family, double points);

signals:
    void Click();

protected:
    bool event(QEvent* event) override;
};

// Command button in graphical style: its picture above its caption.
class PictureButton : public ControlBase<QToolButton> {
    Q_OBJECT
public:
    explicit PictureButton(QWidget* container);

    QString Caption() const { return text(); }
    void setCaption(const QString& caption) { setText(caption); }
    StdPicture Picture() const { return picture_; }
    void setPicture(const StdPicture& picture);
    void setFont(const QString& family, double points);

signals:
    void Click();

protected:
    bool event(QEvent* event) override;

private:
    StdPicture picture_;
};

} // namespace talven::toolkit
