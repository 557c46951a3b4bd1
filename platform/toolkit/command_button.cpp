#include "platform/toolkit/command_button.h"

#include <QPixmap>

namespace talven::toolkit {

namespace {

template <class Button> void applyFont(Button* button, const QString& family, double points) {
    QFont font = button->font();
    font.setFamily(family);
    font.setPointSizeF(points);
    button->QWidget::setFont(font);
}

} // namespace

CommandButton::CommandButton(QWidget* container) : ControlBase<QPushButton>(container) {
    // Enter typed on a canvas must never press a button.
    setAutoDefault(false);
    setDefault(false);
    connect(this, &QPushButton::clicked, this, &CommandButton::Click);
}

void CommandButton::setFont(const QString& family, double points) {
    applyFont(this, family, points);
}

PictureButton::PictureButton(QWidget* container) : ControlBase<QToolButton>(container) {
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setAutoRaise(false);
    connect(this, &QToolButton::clicked, this, &PictureButton::Click);
}

void PictureButton::setPicture(const StdPicture& picture) {
    picture_ = picture;
    const QPixmap pixmap = QPixmap::fromImage(picture.image());
    setIcon(QIcon(pixmap));
    setIconSize(pixmap.size());
}

void PictureButton::setFont(const QString& family, double points) {
    applyFont(this, family, points);
}

} // namespace talven::toolkit
