#include "editor/frmAnatomicalDiagram.h"

#include "platform/toolkit/msg_box.h"
#include "platform/toolkit/toolkit_error.h"
#include "storage/database_failure_words.h"

#include <QApplication>
#include <QScopeGuard>

#include <exception>
#include <utility>

namespace talven {

using namespace toolkit;

namespace {

// A failure no handler deals with itself reaches the physician as a message, and the window
// stays open with its drawings; nothing escapes into the event loop or the host.
void reportFailure(const QString& description) {
    MsgBox(description, vbOKOnly + vbCritical, QString());
}

template <class Handler> void runGuarded(Handler&& handler) {
    try {
        handler();
    } catch (const ToolkitError& failure) {
        reportFailure(failureDescription(failure));
    } catch (const std::exception& failure) {
        reportFailure(QString::fromUtf8(failure.what()));
    } catch (...) {
        reportFailure(QStringLiteral("Unexpected failure"));
    }
}

template <class Sender, class Signal, class... Args>
void on(frmAnatomicalDiagram* form, Sender* sender, Signal signal,
        void (frmAnatomicalDiagram::*handler)(Args...)) {
    QObject::connect(sender, signal, form, [form, handler](Args... args) {
        runGuarded([&] { (form->*handler)(args...); });
    });
}

// A tool strip control's handler, after which the keyboard is back on the shown canvas: keys
// typed next go to the canvas (and the note being typed), whatever the handler showed or hid.
template <class Sender, class Signal, class... Args>
void onToolStrip(frmAnatomicalDiagram* form, Sender* sender, Signal signal,
                 void (frmAnatomicalDiagram::*handler)(Args...),
                 void (frmAnatomicalDiagram::*afterwards)()) {
    QObject::connect(sender, signal, form, [form, handler, afterwards](Args... args) {
        runGuarded([&] { (form->*handler)(args...); });
        (form->*afterwards)();
    });
}

// The canvas's move handler, called by the canvas itself rather than through its signal.
void onMoves(frmAnatomicalDiagram* form, PictureBox* canvas,
             void (frmAnatomicalDiagram::*handler)(int, int, float, float)) {
    canvas->handleMoves([form, handler](int button, int shift, float x, float y) {
        runGuarded([&] { (form->*handler)(button, shift, x, y); });
    });
}

} // namespace

// The event pumps inside saving and printing let queued clicks in: a double click would run the
// command twice, print its pages twice and ask its questions after the window has gone. While a
// save or print command runs, no command button's handler runs: a click (or access key) of the
// running command's own button is dropped, one of another button waits, once, until the command
// has ended, so that Alt+S typed just before Alt+X still saves and then exits. Nothing waits
// past the window's closing.
void frmAnatomicalDiagram::commandButtonClicked(CommandButton* button,
                                                const std::function<void()>& handler,
                                                bool saveOrPrint) {
    if (commandRunning_) {
        if (button != runningButton_ && !waitingButtons_.contains(button)) {
            waitingButtons_.append(button);
        }
        return;
    }
    if (!saveOrPrint) {
        runGuarded(handler);
        afterToolStripControl();
        return;
    }
    runAsCommand(button, [&] {
        handler();
        return false;
    });
}

void frmAnatomicalDiagram::runAsCommand(CommandButton* button,
                                        const std::function<bool()>& handler) {
    commandRunning_ = true;
    runningButton_ = button;
    bool closing = false;
    {
        const auto done = qScopeGuard([this] {
            commandRunning_ = false;
            runningButton_ = nullptr;
        });
        runGuarded([&] { closing = handler(); });
    }
    const QList<QPointer<CommandButton>> waiting = std::exchange(waitingButtons_, {});
    if (!closing && isLoaded() && isVisible()) {
        keepKeyboardOnShownCanvas();
        for (const QPointer<CommandButton>& next : waiting) {
            if (next && isLoaded() && isVisible()) {
                next->click();
            }
        }
    }
}

void frmAnatomicalDiagram::keepKeyboardOnShownCanvas() {
    PictureBox* shown = Picture1->Visible() ? Picture1 : Picture2;
    if (shown->Visible() && QApplication::focusWidget() != shown) {
        shown->setFocus(Qt::OtherFocusReason);
    }
}

void frmAnatomicalDiagram::afterToolStripControl() {
    keepKeyboardOnShownCanvas();
    describeDrawingState();
}

// Every control event goes to the handler named after the control and the event.
void frmAnatomicalDiagram::connectHandlers() {
    const auto toolStrip = [this](auto* sender, auto signal, auto handler) {
        onToolStrip(this, sender, signal, handler, &frmAnatomicalDiagram::afterToolStripControl);
    };
    toolStrip(btnPencil1, &PictureButton::Click, &frmAnatomicalDiagram::btnPencil1_Click);
    toolStrip(btnEraser1, &PictureButton::Click, &frmAnatomicalDiagram::btnEraser1_Click);
    toolStrip(btnText1, &PictureButton::Click, &frmAnatomicalDiagram::btnText1_Click);
    toolStrip(btnLine, &PictureButton::Click, &frmAnatomicalDiagram::btnLine_Click);
    toolStrip(btnRed1, &PictureButton::Click, &frmAnatomicalDiagram::btnRed1_Click);
    toolStrip(btnBlack1, &PictureButton::Click, &frmAnatomicalDiagram::btnBlack1_Click);

    on(this, Picture1, &PictureBox::MouseDown, &frmAnatomicalDiagram::Picture1_MouseDown);
    onMoves(this, Picture1, &frmAnatomicalDiagram::Picture1_MouseMove);
    on(this, Picture1, &PictureBox::MouseUp, &frmAnatomicalDiagram::Picture1_MouseUp);
    on(this, Picture1, &PictureBox::KeyPress, &frmAnatomicalDiagram::Picture1_KeyPress);
    on(this, Picture2, &PictureBox::MouseDown, &frmAnatomicalDiagram::Picture2_MouseDown);
    onMoves(this, Picture2, &frmAnatomicalDiagram::Picture2_MouseMove);
    on(this, Picture2, &PictureBox::MouseUp, &frmAnatomicalDiagram::Picture2_MouseUp);
    on(this, Picture2, &PictureBox::KeyPress, &frmAnatomicalDiagram::Picture2_KeyPress);
    on(this, Timer1, &TimerControl::Timer, &frmAnatomicalDiagram::Timer1_Timer);

    toolStrip(FraOptDot, &Frame::MouseDown, &frmAnatomicalDiagram::FraOptDot_MouseDown);
    for (int i = 0; i <= cmdDot.UBound(); ++i) {
        CommandButton* dot = cmdDot(i);
        connect(dot, &CommandButton::Click, this, [this, dot, i] {
            commandButtonClicked(
                dot, [this, i] { cmdDot_Click(i); }, false);
        });
    }

    const auto commandButton = [this](CommandButton* button,
                                      void (frmAnatomicalDiagram::*handler)()) {
        connect(button, &CommandButton::Click, this, [this, button, handler] {
            commandButtonClicked(
                button, [this, handler] { (this->*handler)(); }, false);
        });
    };
    // The save and print commands (Exit saves on Yes).
    const auto command = [this](CommandButton* button, void (frmAnatomicalDiagram::*handler)()) {
        connect(button, &CommandButton::Click, this, [this, button, handler] {
            commandButtonClicked(
                button, [this, handler] { (this->*handler)(); }, true);
        });
    };
    commandButton(cmdFrontBack, &frmAnatomicalDiagram::cmdFrontBack_Click);
    commandButton(cmdSide, &frmAnatomicalDiagram::cmdSide_Click);
    commandButton(cmdClear, &frmAnatomicalDiagram::cmdClear_Click);
    command(cmdSave, &frmAnatomicalDiagram::cmdSave_Click);
    command(cmdExit, &frmAnatomicalDiagram::cmdExit_Click);
    command(cmdPrintFrontBack, &frmAnatomicalDiagram::cmdPrintFrontBack_Click);
    command(cmdPrintSide, &frmAnatomicalDiagram::cmdPrintSide_Click);
    command(cmdSavePrintClose, &frmAnatomicalDiagram::cmdSavePrintClose_Click);
    on(this, mnuUndo, &QAction::triggered, &frmAnatomicalDiagram::mnuUndo_Click);
    on(this, mnuRedo, &QAction::triggered, &frmAnatomicalDiagram::mnuRedo_Click);
    // The earlier versions window waits on the database and prints: it runs as a command, so
    // a click let in meanwhile waits for it, and it does not open while another command runs.
    connect(mnuVersions, &QAction::triggered, this, [this] {
        if (commandRunning_) {
            return;
        }
        runAsCommand(nullptr, [this] {
            mnuVersions_Click();
            return false;
        });
    });
}

} // namespace talven
