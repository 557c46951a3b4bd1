/*
 * Asks the user a question and returns the answer's code. MsgBox packs its arguments into a
 * request and hands it to the installed responder, or to a real modal QMessageBox when there is
 * none. The button number is read in three separate bit fields: which buttons, which icon and
 * which default.
 */
#include "platform/toolkit/msg_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>

namespace talven::toolkit {

namespace {

// The static inside the function is made on first use, so the responder can be set or asked even
// while other static objects are being initialised.
MsgBoxResponder& responder() {
    static MsgBoxResponder current;
    return current;
}

// The icon sits in bits 4 to 6: Yes/No with an exclamation mark and the second button as default
// is 4 + 48 + 256 = 308, and 308 & 0x70 gives 48.
QMessageBox::Icon iconOf(int buttons) {
    switch (buttons & 0x70) {
    case vbCritical:
        return QMessageBox::Critical;
    case vbQuestion:
        return QMessageBox::Question;
    case vbExclamation:
        return QMessageBox::Warning;
    case vbInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

int showRealMessageBox(const MsgBoxRequest& request) {
    const QPointer<QWidget> owner = QApplication::activeModalWidget()
                                        ? QApplication::activeModalWidget()
                                        : QApplication::activeWindow();
    // The window that asked takes the keyboard back when the box closes, also where no window
    // manager hands it back.
    const auto giveBackFocus = qScopeGuard([owner] {
        if (owner && owner->isVisible()) {
            owner->activateWindow();
        }
    });
    // The box is a child of the owner, so it is destroyed with it if the owner goes while exec
    // runs. The QPointer then turns null, and the test after exec returns the dismissal answer
    // instead of using a dead box.
    QPointer<QMessageBox> box = new QMessageBox(owner);
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->setIcon(iconOf(request.buttons));
    box->setText(request.prompt);
    box->setWindowTitle(request.title);
    int cancelAnswer = vbOK;
    switch (request.buttons & 0x7) {
    case vbOKCancel:
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        cancelAnswer = vbCancel;
        break;
    case vbYesNoCancel:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        cancelAnswer = vbCancel;
        break;
    case vbYesNo: {
        // Escape and the close box choose neither Yes nor No: they answer Cancel, through a
        // button that is never shown, so that a caller can tell a dismissal from a No.
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        QPushButton* dismiss = box->addButton(QMessageBox::Cancel);
        dismiss->hide();
        box->setEscapeButton(dismiss);
        cancelAnswer = vbCancel;
        break;
    }
    default:
        box->setStandardButtons(QMessageBox::Ok);
        break;
    }
    // Return chooses the first button shown unless the request names another.
    QList<QAbstractButton*> shown;
    for (const QMessageBox::StandardButton which :
         {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok, QMessageBox::Cancel}) {
        // isVisibleTo works before the box is on screen, when isVisible would be false; it leaves
        // out the hidden Cancel of a Yes/No box.
        if (QAbstractButton* button = box->button(which); button && button->isVisibleTo(box)) {
            shown.append(button);
        }
    }
    // For 308 this gives 256 >> 8 = 1, the second shown button, No. An index past the last shown
    // button sets no default here.
    const int defaultIndex = (request.buttons & 0x300) >> 8;
    if (defaultIndex < shown.size()) {
        if (auto* button = qobject_cast<QPushButton*>(shown[defaultIndex])) {
            box->setDefaultButton(button);
        }
    }
    const int result = box->exec();
    if (!box) {
        return cancelAnswer;
    }
    delete box;
    switch (result) {
    case QMessageBox::Ok:
        return vbOK;
    case QMessageBox::Yes:
        return vbYes;
    case QMessageBox::No:
        return vbNo;
    case QMessageBox::Cancel:
        return vbCancel;
    default:
        return cancelAnswer;
    }
}

} // namespace

int MsgBox(const QString& prompt, int buttons, const QString& title) {
    const MsgBoxRequest request{prompt, buttons, title};
    if (responder()) {
        return responder()(request);
    }
    return showRealMessageBox(request);
}

// The old responder is moved out before the new one goes in, so a caller can keep it and put it
// back later.
MsgBoxResponder setMsgBoxResponder(MsgBoxResponder next) {
    MsgBoxResponder previous = std::move(responder());
    responder() = std::move(next);
    return previous;
}

// Event handlers run inside this call, so state they can change may differ once it returns.
void DoEvents() {
    QCoreApplication::processEvents();
}

} // namespace talven::toolkit
