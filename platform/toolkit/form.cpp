#include "platform/toolkit/form.h"

#include "platform/toolkit/msg_box.h"
#include "platform/toolkit/native_window_watch.h"
#include "platform/toolkit/picture_box.h"
#include "platform/toolkit/toolkit_error.h"
#include "platform/toolkit/twips.h"

#include <QApplication>
#include <QEventLoop>
#include <QStyle>

#include <QKeyEvent>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>
#include <algorithm>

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

    // The controls' container stands in the window itself while the window fits its screen;
    // only a screen too small for it puts it into a scroll area (putClientInScrollArea). Each
    // level of widgets between a canvas and its window costs every pointer move of a stroke
    // (Qt maps the move to each of them and walks them for hover and repaints), and a scroll
    // area, made at all, leaves Qt's gesture filter on every event of every control for the
    // rest of the process, so neither is paid where nothing scrolls.
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("clientArea"));
    // As the scroll area would paint it, so it looks the same in or out of one.
    client_->setAutoFillBackground(true);
    client_->setAccessibleName(QStringLiteral("Client area"));
}

// Frameless, without scroll bars and in the window's own colour, the scroll area shows the
// client area exactly as the window itself would; only what does not fit brings out its scroll
// bars. It takes no keyboard focus, so the tab order is the controls' own. Once made it stays:
// a screen that was too small once may be so again. The control with the keyboard keeps it.
void Form::putClientInScrollArea() {
    if (scroll_) {
        return;
    }
    const QPointer<QWidget> focused = QApplication::focusWidget();
    const bool focusInClient = focused && client_->isAncestorOf(focused);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("clientScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setWidgetResizable(false);
    // Qt's scroll areas take the touch pan gesture; on this one a finger dragged over a canvas
    // draws, and while any widget under the viewport takes a gesture, Qt passes every event of
    // every control through its gesture filter, which walks the control's parents and builds
    // maps of their gestures.
    scroll_->viewport()->ungrabGesture(Qt::PanGesture);
    scroll_->viewport()->setBackgroundRole(QPalette::Window);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setGeometry(rect());
    scroll_->setWidget(client_);
    scroll_->show();
    if (focusInClient && focused && QApplication::focusWidget() != focused) {
        focused->setFocus(Qt::OtherFocusReason);
    }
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
    clientSize_ = QSize(twipsToPixelsRounded(width), twipsToPixelsRounded(height));
    client_->setFixedSize(clientSize_);
    fitToScreen();
}

double Form::ScaleWidth() const {
    return pixelsToTwips(client_->width());
}
double Form::ScaleHeight() const {
    return pixelsToTwips(client_->height());
}

QRect Form::shownClientArea() const {
    const QWidget* viewport = scroll_ ? scroll_->viewport() : this;
    return QRect(client_->mapFrom(viewport, QPoint(0, 0)), viewport->size()) & client_->rect();
}

// The frame the window manager adds is known only once the window is on the screen; until then
// the window is fitted without it, and fitted again when the frame is known (the window moves
// into it). A window that fits its screen keeps the client area's size exactly.
void Form::fitToScreen() {
    if (fitting_ || clientSize_.isEmpty()) {
        return;
    }
    fitting_ = true;
    QSize size = clientSize_;
    const QScreen* shownOn = screen();
    const QRect available = shownOn ? shownOn->availableGeometry() : QRect();
    const QRect frame = frameGeometry();
    const QMargins margins(geometry().left() - frame.left(), geometry().top() - frame.top(),
                           frame.right() - geometry().right(),
                           frame.bottom() - geometry().bottom());
    const QSize room = available.size().shrunkBy(margins);
    if (shownOn && (room.width() < size.width() || room.height() < size.height())) {
        // A scroll bar takes room from the other direction, which may then need one too.
        putClientInScrollArea();
        const int bar = scroll_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        const bool tall = room.height() < size.height();
        const bool wide = room.width() < size.width() + (tall ? bar : 0);
        const bool tallToo = tall || room.height() < size.height() + (wide ? bar : 0);
        size = QSize(std::min(room.width(), size.width() + (tallToo ? bar : 0)),
                     std::min(room.height(), size.height() + (wide ? bar : 0)))
                   .expandedTo(QSize(1, 1));
    }
    if (this->size() != size || minimumSize() != size) {
        setFixedSize(size);
    }
    if (shownOn && isVisible()) {
        // The whole window, frame included, inside the available area.
        const QSize whole = size.grownBy(margins);
        QPoint corner = frame.topLeft();
        corner.setX(std::clamp(corner.x(), available.left(),
                               std::max(available.left(), available.right() + 1 - whole.width())));
        corner.setY(std::clamp(corner.y(), available.top(),
                               std::max(available.top(), available.bottom() + 1 - whole.height())));
        if (corner != frame.topLeft()) {
            move(corner);
        }
    }
    if (scroll_) {
        scroll_->setGeometry(rect());
    }
    fitting_ = false;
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
        if (!screenWatched_) {
            screenWatched_ = true;
            connect(window, &QWindow::screenChanged, this, [this](QScreen* screen) {
                fitToScreen();
                if (screen) {
                    connect(screen, &QScreen::availableGeometryChanged, this, &Form::fitToScreen,
                            Qt::UniqueConnection);
                }
            });
            if (QScreen* screen = window->screen()) {
                connect(screen, &QScreen::availableGeometryChanged, this, &Form::fitToScreen,
                        Qt::UniqueConnection);
            }
        }
    }
    fitToScreen();
    QDialog::showEvent(event);
}

void Form::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    fitToScreen();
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
