// Opening the editor window (create, start-up, first frame, close) against the editor's controls
// built directly with plain Qt widgets (same captions, fonts, sizes and pictures, two black
// rasters), which is what the toolkit layer is measured against.
#include "editor/frmAnatomicalDiagram.h"
#include "host/clsAnatomicalDiagram.h"
#include "host/modAD.h"
#include "platform/toolkit/msg_box.h"
#include "support/admissions.h"
#include "support/goals.h"
#include "support/plain_qt_window.h"

#include <QApplication>
#include <QTest>

namespace {

void showAndClose(PlainQtWindow& window, benchmark::State& state) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        state.SkipWithError("window not exposed");
    }
    QCoreApplication::processEvents();
    window.close();
    QCoreApplication::processEvents();
}

// The editor's controls made with plain Qt widgets, each opening anew: what a Qt program that
// builds the same window directly pays for it; in Qt's colours (0) or the editor's grey (1).
void BM_PlainQtWindowOpen(benchmark::State& state) {
    for (auto _ : state) {
        PlainQtWindow window(state.range(0) != 0);
        showAndClose(window, state);
    }
}

// One plain window in the editor's grey, made once and shown again at each opening, as the
// editor's window object is; with range(0), its rasters painted with the two templates
// stretched at each opening, as "ER" paints them.
void BM_PlainQtWindowReopen(benchmark::State& state) {
    static PlainQtWindow window(true);
    const bool templates = state.range(0) != 0;
    for (auto _ : state) {
        if (templates) {
            window.paintTemplates();
        }
        showAndClose(window, state);
    }
}

// The editor opens on an empty embedded database lent through a host user object, as the
// sample host's; "ER" finds no stored image there and paints the templates. A message box
// would wait for an answer, so one makes the benchmark fail instead.
struct Setup {
    TestDatabase db;
    QString message;
    Setup() {
        talven::objAD()->mvarIdNum = QStringLiteral("A-BENCH-1");
        lendDatabase(db);
        talven::toolkit::setMsgBoxResponder([this](const talven::toolkit::MsgBoxRequest& request) {
            message = request.prompt;
            return talven::toolkit::vbOK;
        });
    }
};

Setup& setup() {
    static Setup instance;
    return instance;
}

// One opening of the editor window: load (controls and start-up), first frame, unload.
void openOnce(talven::frmAnatomicalDiagram& form, benchmark::State& state) {
    setup().message.clear();
    form.Show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        state.SkipWithError("window not exposed");
    }
    QCoreApplication::processEvents();
    form.Unload();
    QCoreApplication::processEvents();
    if (!setup().message.isEmpty()) {
        state.SkipWithError(qPrintable(setup().message));
    }
}

// The window object lives as long as the library, as in a host; each opening loads the window
// (makes its controls and runs the start-up), shows its first frame and unloads it again.
void BM_EditorWindowOpen(benchmark::State& state) {
    // "ER" paints both templates stretched; another department leaves the canvases black.
    talven::objAD()->mvarDepartment = QString::fromLatin1(state.range(0) ? "ER" : "XX");
    static talven::frmAnatomicalDiagram form;
    for (auto _ : state) {
        openOnce(form, state);
    }
}

// The first opening in a process, window object included.
void BM_EditorWindowFirstOpen(benchmark::State& state) {
    talven::objAD()->mvarDepartment = QString::fromLatin1(state.range(0) ? "ER" : "XX");
    for (auto _ : state) {
        talven::frmAnatomicalDiagram form;
        openOnce(form, state);
    }
}

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform's own screen (800 x 600) is smaller than the editor window, which
    // would then be fitted to it with scroll bars while the plain window is not: both are
    // measured on a Full HD screen, as the suites run, where the window is as laid out.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" TALVEN_OFFSCREEN_SCREEN);
    }
    QApplication app(argc, argv);
    // One plain window opened first, so that no benchmark pays for the process still faulting in
    // its code and fonts.
    {
        PlainQtWindow warmUp(true);
        warmUp.show();
        if (!QTest::qWaitForWindowExposed(&warmUp)) {
            qFatal("the warm-up window was not shown");
        }
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    bench::add("BM_PlainQtWindowOpen", BM_PlainQtWindowOpen)
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond);
    bench::add("BM_PlainQtWindowReopen", BM_PlainQtWindowReopen)
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond);
    bench::add("BM_EditorWindowOpen", BM_EditorWindowOpen)
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond);
    bench::add("BM_EditorWindowFirstOpen", BM_EditorWindowFirstOpen)
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond);
    // Black canvases against the plain Qt window in the editor's grey, which has black rasters.
    return bench::runBenchmarks(
        argc, argv,
        {{"editor_window_open", "BM_EditorWindowOpen/0", "BM_PlainQtWindowOpen/1", 1.25},
         // The editor's window object is reused: against a reused plain window, black canvases
         // and the "ER" opening with its templates painted.
         {"editor_window_reopen", "BM_EditorWindowOpen/0", "BM_PlainQtWindowReopen/0", 1.25},
         {"editor_window_reopen_er", "BM_EditorWindowOpen/1", "BM_PlainQtWindowReopen/1", 1.25},
         {"editor_window_first_open", "BM_EditorWindowFirstOpen/0", "BM_PlainQtWindowOpen/1",
          1.50}});
}
