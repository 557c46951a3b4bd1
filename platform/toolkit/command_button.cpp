#include "platform/toolkit/command_button.h"

#include <QPixmap>
#include <QShortcutEvent>

namespace talven::toolkit {

namespace {

// Qt answers a button's access key with an animated click whose clicked signal comes 100 ms
// later; a stroke or a click made in that time would still use the old tool or colour. The key
// clicks the button at once instead, exactly like a click with the mouse.
bool clickOnAccessKey(QAbstractButton* button, QEvent* event) {
    if (event->type() != QEvent::Shortcut) {
        return false;
    }
    const auto* shortcut = static_cast<QShortcutEvent*>(event);
    if (shortcut->isAmbiguous() || shortcut->key() != QKeySequence::mnemonic(button->text())) {
        return false;
    }
    if (button->isEnabled()) {
        button->click();
    }
    return true;
}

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

bool CommandButton::event(QEvent* event) {
    return clickOnAccessKey(this, event) || QPushButton::event(event);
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

bool PictureButton::event(QEvent* event) {
    return clickOnAccessKey(this, event) || QToolButton::event(event);
}

void PictureButton::setFont(const QString& family, double points) {
    applyFont(this, family, points);
}

} // namespace talven::toolkit
