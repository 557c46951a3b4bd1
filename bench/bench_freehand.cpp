// One freehand pencil segment at pen width 8, from the pointer move event delivered to the front
// canvas to its raster updated and the segment's rectangle scheduled for repainting, against the
// same move delivered to a minimal scribble widget (the event, drawLine, the update of the dirty
// rectangle), and beside the bare drawLine onto a QImage of the canvas's size.
#include "editor/frmAnatomicalDiagram.h"
#include "host/clsAnatomicalDiagram.h"
#include "host/modAD.h"
#include "support/freehand_segment.h"
#include "support/goals.h"
#include "support/scribble_widget.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

namespace {

using namespace bench;

// The repaints the window's showing and set-up scheduled are done before measuring; pending, they
// would make every segment's repaint request merge into a window-sized dirty area.
void letSetUpRepaintsFinish() {
    QCoreApplication::processEvents();
    QTest::qWait(50);
    QCoreApplication::processEvents();
}

// The same left-button moves, back and forth, to a shown minimal scribble widget.
void BM_ScribbleSegment(benchmark::State& state) {
    ScribbleWidget scribble;
    scribble.show();
    if (!QTest::qWaitForWindowExposed(&scribble)) {
        state.SkipWithError("window not exposed");
        return;
    }
    const auto leftButtonMove = [&scribble](QPointF pixels) {
        return QMouseEvent(QEvent::MouseMove, pixels, scribble.mapToGlobal(pixels), Qt::NoButton,
                           Qt::LeftButton, Qt::NoModifier);
    };
    QMouseEvent press(QEvent::MouseButtonPress, SegmentStart, scribble.mapToGlobal(SegmentStart),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent toStart = leftButtonMove(SegmentStart);
    QMouseEvent toEnd = leftButtonMove(segmentEnd(state));
    QApplication::sendEvent(&scribble, &press);
    letSetUpRepaintsFinish();
    bool forth = true;
    for (auto _ : state) {
        QApplication::sendEvent(&scribble, forth ? &toEnd : &toStart);
        forth = !forth;
    }
    if (scribble.raster().pixelColor(SegmentStart.toPoint()) != QColor(Qt::red)) {
        state.SkipWithError("the segment was not drawn");
    }
    QCoreApplication::processEvents();
}

// Left-button moves delivered to the front canvas of a shown editor window: the toolkit's event,
// the move handler and the canvas's Line, which draws into the raster and schedules the repaint
// of the segment's rectangle. Moving back and forth keeps the pending repaint one rectangle.
void BM_FreehandSegment(benchmark::State& state) {
    talven::objAD()->mvarDepartment = QStringLiteral("XX");
    talven::frmAnatomicalDiagram form;
    form.Show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        state.SkipWithError("window not exposed");
        return;
    }
    form.Picture1->setBackColor(talven::toolkit::vbWhite);
    form.btnRed1->click();
    form.btnPencil1->click();
    form.cmdDot(PenWidth - 1)->click();
    QCoreApplication::processEvents();

    // The two events are made beforehand: what is measured starts with the event in hand.
    QWidget* canvas = form.Picture1;
    const auto leftButtonMove = [canvas](QPointF pixels) {
        return QMouseEvent(QEvent::MouseMove, pixels, canvas->mapToGlobal(pixels), Qt::NoButton,
                           Qt::LeftButton, Qt::NoModifier);
    };
    QMouseEvent toStart = leftButtonMove(SegmentStart);
    QMouseEvent toEnd = leftButtonMove(segmentEnd(state));
    QApplication::sendEvent(canvas, &toStart);
    letSetUpRepaintsFinish();
    bool forth = true;
    for (auto _ : state) {
        QApplication::sendEvent(canvas, forth ? &toEnd : &toStart);
        forth = !forth;
    }
    if (form.Picture1->raster().pixelColor(SegmentStart.toPoint()) != QColor(Qt::red)) {
        state.SkipWithError("the segment was not drawn");
    }
    QCoreApplication::processEvents();
    form.Unload();
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    // Qt's offscreen screen is 800 x 600 unless told otherwise: smaller than the editor's
    // window, which would then scroll. The segment is measured on a full-HD screen, which the
    // window fits as laid out; a screen given with its configuration file is kept.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" TALVEN_FULL_HD_SCREEN);
    }
    QApplication app(argc, argv);
    for (const auto& [name, function] :
         std::initializer_list<std::pair<const char*, void (*)(benchmark::State&)>>{
             {"BM_RawDrawLine", BM_RawDrawLine},
             {"BM_ScribbleSegment", BM_ScribbleSegment},
             {"BM_FreehandSegment", BM_FreehandSegment}}) {
        bench::add(name, function)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);
    }
    return bench::runBenchmarks(
        argc, argv,
        {{"freehand_segment_10px", "BM_FreehandSegment/10", "BM_ScribbleSegment/10", 1.05},
         {"freehand_segment_50px", "BM_FreehandSegment/50", "BM_ScribbleSegment/50", 1.05}});
}
