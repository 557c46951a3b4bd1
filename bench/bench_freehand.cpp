// One freehand pencil segment at pen width 8, from the pointer move event delivered to the front
// canvas to its raster updated and the segment's rectangle scheduled for repainting, against the
// same segment drawn with QPainter::drawLine straight onto a QImage of the canvas's size.
#include "editor/frmAnatomicalDiagram.h"
#include "host/clsAnatomicalDiagram.h"
#include "host/modAD.h"
#include "support/freehand_segment.h"
#include "support/ratio_reporter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

namespace {

using namespace bench;

// The baseline as any code drawing one segment per event must do it: a painter opened on the
// image for each segment.
void BM_RawDrawLineWithPainter(benchmark::State& state) {
    QImage image = whiteCanvasRaster();
    const QPointF end = segmentEnd(state);
    bool forth = true;
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setPen(pencil());
        painter.drawLine(forth ? end : SegmentStart, forth ? SegmentStart : end);
        forth = !forth;
    }
    benchmark::DoNotOptimize(image.constBits());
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

BENCHMARK(BM_RawDrawLine)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawDrawLineWithPainter)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreehandSegment)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({{"BM_FreehandSegment/10", "BM_RawDrawLine/10"},
                            {"BM_FreehandSegment/50", "BM_RawDrawLine/50"},
                            {"BM_FreehandSegment/10", "BM_RawDrawLineWithPainter/10"},
                            {"BM_FreehandSegment/50", "BM_RawDrawLineWithPainter/50"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
