// What undo recording and drafts cost the drawing. One freehand segment at pen width 8 inside a
// stroke whose undo action is open (as after a real press), against the same segment drawn with
// QPainter::drawLine straight onto a QImage of the canvas's size; the fixed cost of a stroke's
// press and release; a draft's copy on the window's thread and its encoding and writing on the
// writer's; and the memory the history keeps for strokes.
#include "editor/drafts/draft.h"
#include "editor/drafts/draft_files.h"
#include "editor/frmAnatomicalDiagram.h"
#include "editor/history/canvas_history.h"
#include "host/clsAnatomicalDiagram.h"
#include "host/modAD.h"
#include "support/freehand_segment.h"
#include "support/goals.h"
#include "support/scribble_widget.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

namespace {

using namespace bench;

// An editor window on white canvases with the red pencil at pen width 8.
struct OpenEditor {
    OpenEditor() {
        talven::objAD()->mvarDepartment = QStringLiteral("XX");
        talven::objAD()->mvarIdNum = QStringLiteral("BENCH-1");
        form.Show();
        exposed = QTest::qWaitForWindowExposed(&form);
        form.Picture1->setBackColor(talven::toolkit::vbWhite);
        form.btnRed1->click();
        form.btnPencil1->click();
        form.cmdDot(PenWidth - 1)->click();
        QCoreApplication::processEvents();
    }
    ~OpenEditor() {
        QCoreApplication::processEvents();
        // Closed as after Exit's No: the drawing is discarded and leaves no draft behind.
        form.blnDirty = talven::toolkit::False;
        form.Unload();
        QCoreApplication::processEvents();
    }
    QMouseEvent event(QEvent::Type type, QPointF pixels, Qt::MouseButtons buttons) {
        QWidget* canvas = form.Picture1;
        return QMouseEvent(type, pixels, canvas->mapToGlobal(pixels),
                           type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                           Qt::NoModifier);
    }
    std::unique_ptr<QMouseEvent> newEvent(QEvent::Type type, QPointF pixels,
                                          Qt::MouseButtons buttons) {
        QWidget* canvas = form.Picture1;
        return std::make_unique<QMouseEvent>(
            type, pixels, canvas->mapToGlobal(pixels),
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    }
    talven::frmAnatomicalDiagram form;
    bool exposed = false;
};

// Left-button moves inside one stroke: the press has opened its undo action, so every move is
// the toolkit's event, the move handler, the check that the action is open and the canvas's Line.
void BM_StrokeSegmentRecorded(benchmark::State& state) {
    OpenEditor editor;
    if (!editor.exposed) {
        state.SkipWithError("window not exposed");
        return;
    }
    QWidget* canvas = editor.form.Picture1;
    QMouseEvent hover = editor.event(QEvent::MouseMove, SegmentStart, Qt::NoButton);
    QMouseEvent down = editor.event(QEvent::MouseButtonPress, SegmentStart, Qt::LeftButton);
    QMouseEvent toStart = editor.event(QEvent::MouseMove, SegmentStart, Qt::LeftButton);
    QMouseEvent toEnd = editor.event(QEvent::MouseMove, segmentEnd(state), Qt::LeftButton);
    QApplication::sendEvent(canvas, &hover);
    QApplication::sendEvent(canvas, &down);
    bool forth = true;
    for (auto _ : state) {
        QApplication::sendEvent(canvas, forth ? &toEnd : &toStart);
        forth = !forth;
    }
    QMouseEvent up = editor.event(QEvent::MouseButtonRelease, SegmentStart, Qt::NoButton);
    QApplication::sendEvent(canvas, &up);
    if (editor.form.Picture1->raster().pixelColor(SegmentStart.toPoint()) != QColor(Qt::red)) {
        state.SkipWithError("the segment was not drawn");
    }
}

// A whole stroke with undo recording: 40 segments from press to release, the tiles each first
// draws on copied as it goes and compared at the release; against the same 40 segments drawn
// with the action already open (no press nor release), and against the same events to a minimal
// scribble widget, which records nothing.
std::vector<QPointF> strokePath(int i) {
    std::vector<QPointF> points;
    const double y0 = 100 + (i % 50) * 10;
    for (int k = 0; k <= 40; ++k) {
        points.emplace_back(100 + k * 10, y0 + (k % 2) * 6);
    }
    return points;
}

void BM_WholeStroke(benchmark::State& state) {
    const bool pressAndRelease = state.range(0) != 0;
    OpenEditor editor;
    if (!editor.exposed) {
        state.SkipWithError("window not exposed");
        return;
    }
    QWidget* canvas = editor.form.Picture1;
    std::vector<std::vector<std::unique_ptr<QMouseEvent>>> strokes;
    for (int i = 0; i < 8; ++i) {
        std::vector<std::unique_ptr<QMouseEvent>> events;
        for (const QPointF& point : strokePath(i)) {
            events.push_back(editor.newEvent(QEvent::MouseMove, point, Qt::LeftButton));
        }
        strokes.push_back(std::move(events));
    }
    QMouseEvent down = editor.event(QEvent::MouseButtonPress, SegmentStart, Qt::LeftButton);
    QMouseEvent up = editor.event(QEvent::MouseButtonRelease, SegmentStart, Qt::NoButton);
    if (!pressAndRelease) {
        QApplication::sendEvent(canvas, &down);
    }
    int i = 0;
    for (auto _ : state) {
        if (pressAndRelease) {
            QApplication::sendEvent(canvas, &down);
        }
        for (const auto& move : strokes[i++ % strokes.size()]) {
            QApplication::sendEvent(canvas, move.get());
        }
        if (pressAndRelease) {
            QApplication::sendEvent(canvas, &up);
        }
    }
    if (!pressAndRelease) {
        QApplication::sendEvent(canvas, &up);
    }
}

// The same strokes, press to release, to a shown minimal scribble widget.
void BM_WholeStrokeScribble(benchmark::State& state) {
    ScribbleWidget scribble;
    scribble.show();
    if (!QTest::qWaitForWindowExposed(&scribble)) {
        state.SkipWithError("window not exposed");
        return;
    }
    const auto event = [&scribble](QEvent::Type type, QPointF pixels, Qt::MouseButtons buttons) {
        return std::make_unique<QMouseEvent>(
            type, pixels, scribble.mapToGlobal(pixels),
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    };
    std::vector<std::vector<std::unique_ptr<QMouseEvent>>> strokes;
    for (int i = 0; i < 8; ++i) {
        std::vector<std::unique_ptr<QMouseEvent>> events;
        for (const QPointF& point : strokePath(i)) {
            events.push_back(event(QEvent::MouseMove, point, Qt::LeftButton));
        }
        strokes.push_back(std::move(events));
    }
    const auto down = event(QEvent::MouseButtonPress, SegmentStart, Qt::LeftButton);
    const auto up = event(QEvent::MouseButtonRelease, SegmentStart, Qt::NoButton);
    int i = 0;
    for (auto _ : state) {
        QApplication::sendEvent(&scribble, down.get());
        for (const auto& move : strokes[i++ % strokes.size()]) {
            QApplication::sendEvent(&scribble, move.get());
        }
        QApplication::sendEvent(&scribble, up.get());
    }
    QCoreApplication::processEvents();
}

// A canvas of the editor's size with a template-like drawing and some marks, as a draft holds.
QImage diagramLikeRaster() {
    QImage image = whiteCanvasRaster();
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 2));
    for (int i = 0; i < 40; ++i) {
        painter.drawEllipse(QPointF(250 + (i % 2) * 500, 376), 40 + i * 4, 150 + i * 5);
    }
    painter.setPen(QPen(Qt::red, 4));
    QRandomGenerator random(7);
    for (int i = 0; i < 200; ++i) {
        painter.drawLine(random.bounded(1000), random.bounded(752), random.bounded(1000),
                         random.bounded(752));
    }
    return image;
}

// What the window's thread pays for a draft: the copy of the raster it hands to the writer.
void BM_DraftCopyOnWindowThread(benchmark::State& state) {
    const QImage raster = diagramLikeRaster();
    for (auto _ : state) {
        QImage copy = raster.copy();
        benchmark::DoNotOptimize(copy.constBits());
    }
}

// What the writer's thread does with it: encoding and the atomic write of the file.
void BM_DraftEncodeAndWrite(benchmark::State& state) {
    QTemporaryDir folder;
    const talven::drafts::Draft draft{QStringLiteral("BENCH-1"),       QStringLiteral("FB"),
                                      QDateTime::currentDateTimeUtc(), talven::toolkit::True,
                                      talven::toolkit::False,          diagramLikeRaster()};
    const QString path = folder.filePath(QStringLiteral("bench.draft"));
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray contents = talven::drafts::encodeDraft(draft);
        talven::drafts::writeDraftFile(path, contents);
        bytes = contents.size();
    }
    state.counters["file_bytes"] = double(bytes);
}

// Memory the history keeps for 1000 strokes of a physician's size (a mark of 40 short segments
// across some 400 x 60 pixels), without the cap, and how many the 64 MB cap keeps.
void BM_HistoryMemoryOf1000Strokes(benchmark::State& state) {
    for (auto _ : state) {
        talven::history::CanvasHistory uncapped(std::numeric_limits<qsizetype>::max());
        talven::history::CanvasHistory capped;
        QImage raster = diagramLikeRaster();
        QPainter painter(&raster);
        painter.setPen(QPen(Qt::red, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (int i = 0; i < 1000; ++i) {
            uncapped.begin(raster, {});
            capped.begin(raster, {});
            const std::vector<QPointF> points = strokePath(i);
            const QPointF offset((i * 37) % 500, (i * 53) % 200);
            // Each stroke in a colour of its own, so that none leaves the raster as it was.
            painter.setPen(QPen(QColor::fromHsv(i % 360, 255, 128 + i % 100), 2, Qt::SolidLine,
                                Qt::RoundCap, Qt::RoundJoin));
            for (size_t k = 1; k < points.size(); ++k) {
                painter.drawLine(points[k - 1] + offset, points[k] + offset);
            }
            uncapped.commit(raster);
            capped.commit(raster);
        }
        state.counters["MB_1000_strokes"] = double(uncapped.bytes()) / (1024.0 * 1024.0);
        state.counters["kB_per_stroke"] = double(uncapped.bytes()) / 1000.0 / 1024.0;
        // Strokes that left the raster as it was (the same mark again) are no actions.
        state.counters["actions"] = double(uncapped.undoDepth());
        state.counters["actions_kept_64MB"] = double(capped.undoDepth());
    }
}

// The process's resident memory and the allocator's bytes in use (its heap and its own maps).
struct MemoryNow {
    double residentBytes = 0;
    double heapBytes = 0;
};

MemoryNow memoryNow() {
    MemoryNow now;
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) == 2) {
            now.residentBytes = double(resident) * double(sysconf(_SC_PAGESIZE));
        }
        std::fclose(statm);
    }
    const struct mallinfo2 heap = mallinfo2();
    now.heapBytes = double(heap.uordblks) + double(heap.hblkhd);
    return now;
}

// What 10,000 strokes under the default cap really cost the process, against what the history
// counts: the cap bounds memory only as far as the count is what the history holds.
void BM_HistoryMemoryOf10000Strokes(benchmark::State& state) {
    for (auto _ : state) {
        QImage raster = diagramLikeRaster();
        QPainter painter(&raster);
        const MemoryNow before = memoryNow();
        auto history = std::make_unique<talven::history::CanvasHistory>();
        for (int i = 0; i < 10000; ++i) {
            history->begin(raster, {});
            const std::vector<QPointF> points = strokePath(i);
            const QPointF offset((i * 37) % 500, (i * 53) % 200);
            painter.setPen(QPen(QColor::fromHsv(i % 360, 255, 128 + i % 100), 2, Qt::SolidLine,
                                Qt::RoundCap, Qt::RoundJoin));
            for (size_t k = 1; k < points.size(); ++k) {
                painter.drawLine(points[k - 1] + offset, points[k] + offset);
            }
            history->commit(raster);
        }
        const MemoryNow after = memoryNow();
        constexpr double MB = 1024.0 * 1024.0;
        const double counted = double(history->bytes());
        const double growth = std::max(after.residentBytes - before.residentBytes,
                                       after.heapBytes - before.heapBytes);
        state.counters["MB_counted"] = counted / MB;
        state.counters["MB_heap_growth"] = (after.heapBytes - before.heapBytes) / MB;
        state.counters["MB_resident_growth"] = (after.residentBytes - before.residentBytes) / MB;
        state.counters["MB_growth"] = growth / MB;
        state.counters["growth_per_counted"] = counted > 0 ? growth / counted : 0;
        state.counters["actions_kept"] = double(history->undoDepth());
    }
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    bench::add("BM_RawDrawLine", BM_RawDrawLine)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);
    bench::add("BM_StrokeSegmentRecorded", BM_StrokeSegmentRecorded)
        ->Arg(10)
        ->Arg(50)
        ->Unit(benchmark::kMicrosecond);
    bench::add("BM_WholeStroke", BM_WholeStroke)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
    bench::add("BM_WholeStrokeScribble", BM_WholeStrokeScribble)->Unit(benchmark::kMicrosecond);
    bench::add("BM_DraftCopyOnWindowThread", BM_DraftCopyOnWindowThread)
        ->Unit(benchmark::kMillisecond);
    bench::add("BM_DraftEncodeAndWrite", BM_DraftEncodeAndWrite)->Unit(benchmark::kMillisecond);
    bench::add("BM_HistoryMemoryOf1000Strokes", BM_HistoryMemoryOf1000Strokes)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    bench::add("BM_HistoryMemoryOf10000Strokes", BM_HistoryMemoryOf10000Strokes)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    return bench::runBenchmarks(
        argc, argv,
        {{"stroke_with_undo", "BM_WholeStroke/1", "BM_WholeStrokeScribble", 1.30},
         {"stroke_press_and_release", "BM_WholeStroke/1", "BM_WholeStroke/0", 1.30}},
        {{"history_growth_per_counted", "BM_HistoryMemoryOf10000Strokes", "growth_per_counted",
          1.25, "x"},
         {"history_growth_10000_strokes", "BM_HistoryMemoryOf10000Strokes", "MB_growth", 100.0,
          " MB"}});
}
