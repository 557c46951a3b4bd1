// Opening the editor window (create, start-up, first frame, close) against two baselines: a
// bare dialog with two canvas-sized raster widgets, and the editor's controls built directly
// with plain Qt widgets (same captions, fonts, sizes and pictures), which is what the toolkit
// layer is measured against.
#include "editor/frmAnatomicalDiagram.h"
#include "host/clsAnatomicalDiagram.h"
#include "host/modAD.h"
#include "platform/toolkit/msg_box.h"
#include "support/admissions.h"
#include "support/plain_qt_window.h"
#include "support/ratio_reporter.h"

#include <QApplication>
#include <QDialog>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>

namespace {

class RasterWidget : public QWidget {
public:
    explicit RasterWidget(QWidget* parent)
        : QWidget(parent), image_(1000, 752, QImage::Format_RGB32) {
        image_.fill(Qt::white);
        setAttribute(Qt::WA_StaticContents);
        setGeometry(4, 72, 1000, 752);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.drawImage(event->rect().topLeft(), image_, event->rect());
    }

private:
    QImage image_;
};

void BM_BareDialogOpen(benchmark::State& state) {
    for (auto _ : state) {
        QDialog dialog;
        dialog.setFixedSize(999, 741);
        new RasterWidget(&dialog);
        auto* hidden = new RasterWidget(&dialog);
        hidden->hide();
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog)) {
            state.SkipWithError("window not exposed");
        }
        QCoreApplication::processEvents();
        dialog.close();
        QCoreApplication::processEvents();
    }
}

// The editor's controls made with plain Qt widgets, each opening anew: what a Qt program that
// builds the same window directly pays for it; in Qt's colours (0) or the editor's grey (1).
void BM_PlainQtWindowOpen(benchmark::State& state) {
    for (auto _ : state) {
        PlainQtWindow window(state.range(0) != 0);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            state.SkipWithError("window not exposed");
        }
        QCoreApplication::processEvents();
        window.close();
        QCoreApplication::processEvents();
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

// TALVEN_BENCH_ITERATIONS fixes the iteration count, for counting instructions under callgrind
// (bench/count_instructions.sh), where wall-clock calibration would take minutes.
static void registerBenchmarks() {
    const int fixed = qEnvironmentVariableIntValue("TALVEN_BENCH_ITERATIONS");
    const auto unit = [fixed](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond);
        if (fixed > 0) {
            b->Iterations(fixed);
        }
    };
    unit(benchmark::RegisterBenchmark("BM_BareDialogOpen", BM_BareDialogOpen));
    unit(
        benchmark::RegisterBenchmark("BM_PlainQtWindowOpen", BM_PlainQtWindowOpen)->Arg(0)->Arg(1));
    unit(benchmark::RegisterBenchmark("BM_EditorWindowOpen", BM_EditorWindowOpen)->Arg(0)->Arg(1));
    unit(benchmark::RegisterBenchmark("BM_EditorWindowFirstOpen", BM_EditorWindowFirstOpen)
             ->Arg(0)
             ->Arg(1));
}

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    // Black canvases against the plain Qt window, which has black rasters, in the editor's grey
    // and in Qt's colours; the openings with templates against the bare dialog as well.
    RatioReporter reporter({{"BM_EditorWindowOpen/0", "BM_PlainQtWindowOpen/1"},
                            {"BM_EditorWindowFirstOpen/0", "BM_PlainQtWindowOpen/1"},
                            {"BM_EditorWindowOpen/0", "BM_PlainQtWindowOpen/0"},
                            {"BM_EditorWindowFirstOpen/0", "BM_PlainQtWindowOpen/0"},
                            {"BM_EditorWindowOpen/0", "BM_BareDialogOpen"},
                            {"BM_EditorWindowOpen/1", "BM_BareDialogOpen"},
                            {"BM_EditorWindowFirstOpen/1", "BM_BareDialogOpen"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
