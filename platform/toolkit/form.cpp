#include "platform/toolkit/form.h"

#include "platform/toolkit/msg_box.h"
#include "platform/toolkit/native_window_watch.h"
#include "platform/toolkit/picture_box.h"
#include "platform/toolkit/toolkit_error.h"
#include "platform/toolkit/twips.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QWindow>

namespace talven::toolkit {

Form::Form() : QDialog(nullptr) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    // The classic grey the button pictures are drawn on.
    QPalette classic = palette();
    const QColor face(212, 208, 200);
    classic.setColor(QPalette::Window, face);
    classic.setColor(QPalette::Button, face);
    setPalette(classic);
}

Form::~Form() = default;

void Form::setMousePointer(int pointer) {
    mousePointer_ = pointer;
    if (pointer == vbDefault) {
        unsetCursor();
    } else {
        setCursor(cursorForPointer(pointer, StdPicture()));
    }
}

void Form::setClientSize(double width, double height) {
    setFixedSize(twipsToPixelsRounded(width), twipsToPixelsRounded(height));
}

double Form::ScaleWidth() const {
    return pixelsToTwips(width());
}
double Form::ScaleHeight() const {
    return pixelsToTwips(height());
}

void Form::ShowModal() {
    if (loaded_) {
        throw ToolkitError(400, QStringLiteral("Form already displayed; can't show modally"));
    }
    load(true);
    if (!unloadRequested_) {
        // The form runs its own modal loop rather than QDialog::exec, whose loop does not end
        // once the native window is gone.
        QPointer<Form> guard(this);
        QEventLoop loop;
        modalLoop_ = &loop;
        show();
        loop.exec(QEventLoop::DialogExec);
        if (!guard) {
            return;
        }
        modalLoop_ = nullptr;
    }
    finishUnload();
}

void Form::Show() {
    if (loaded_) {
        raise();
        return;
    }
    load(false);
    if (!unloadRequested_) {
        show();
    }
}

// A load that fails leaves the window unloaded again before the failure goes on.
void Form::load(bool modal) {
    loaded_ = true;
    modal_ = modal;
    unloadRequested_ = false;
    setModal(modal);
    try {
        Form_Load();
    } catch (...) {
        finishUnload();
        throw;
    }
}

void Form::Unload() {
    if (!loaded_ || unloadRequested_) {
        return;
    }
    unloadRequested_ = true;
    if (modal_) {
        hide();
        if (modalLoop_) {
            modalLoop_->quit();
        }
        return;
    }
    hide();
    // The controls may be in the middle of the handler that asked for the unload.
    QMetaObject::invokeMethod(
        this, [this] { finishUnload(); }, Qt::QueuedConnection);
}

void Form::finishUnload() {
    if (isVisible()) {
        hide();
    }
    Form_Unload();
    setMousePointer(vbDefault);
    loaded_ = false;
    modal_ = false;
    unloadRequested_ = false;
    setModal(true);
}

// A native window destroyed from outside (not closed: a window manager's destroy, the platform
// window going away) unloads the window as its close box would, so that a modal showing returns
// instead of waiting for a window nobody can see.
void Form::showEvent(QShowEvent* event) {
    watchNativeWindowDestruction();
    if (QWindow* window = windowHandle()) {
        window->installEventFilter(this);
    }
    QDialog::showEvent(event);
}

bool Form::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed &&
        loaded_ && !unloadRequested_) {
        QMetaObject::invokeMethod(
            this, [this] { Unload(); }, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

// The close box unloads the window unless the window's question keeps it open; Escape does
// nothing, so no key press can close it.
void Form::reject() {
    int cancel = 0;
    try {
        Form_QueryUnload(cancel, vbFormControlMenu);
    } catch (const ToolkitError& failure) {
        MsgBox(failure.Description(), vbOKOnly);
        return;
    } catch (...) {
        MsgBox(QStringLiteral("Unexpected failure while closing the window"), vbOKOnly);
        return;
    }
    if (cancel == 0) {
        Unload();
    }
}

void Form::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace talven::toolkit
