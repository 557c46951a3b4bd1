// Report pages through a real CUPS queue: the private server of the "cups" test fixture, whose
// default printer is a cups-pdf queue. What the queue writes is rendered back to check where
// the picture landed; its texts are re-drawn by Ghostscript and cannot be read back, so the
// text positions are checked on the PDF back end's own output instead (tst_printer).
#include "editor/frmAnatomicalDiagram.h"
#include "platform/printer/printer.h"
#include "platform/printer/system_printer.h"
#include "platform/toolkit/toolkit_error.h"
#include "printing/report_layout.h"
#include "support/pdf_reader.h"

#include <QDir>
#include <QPainter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

using namespace talven;
using namespace talven::toolkit;

namespace {

QString serverSocket() {
    QFile file(QString::fromLocal8Bit(qgetenv("TALVEN_CUPS_SERVER_FILE")));
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(file.readAll()).trimmed();
}

// cups-pdf writes into PDF/ of the printing user's home.
QDir outputFolder() {
    const passwd* user = getpwuid(getuid());
    return QDir(QString::fromLocal8Bit(user ? user->pw_dir : "/root") + QStringLiteral("/PDF"));
}

QStringList outputFiles() {
    return outputFolder().entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
}

// The queue commands live in the administrator's folders, which an ordinary user's PATH lacks.
bool runCups(const QString& program, const QStringList& arguments) {
    QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty()) {
        found = QStandardPaths::findExecutable(
            program, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    }
    QProcess process;
    process.start(found.isEmpty() ? program : found, arguments);
    return process.waitForFinished(30000) && process.exitCode() == 0;
}

// The queue's jobs (-W all: also those completed), one a line.
QStringList jobs(const char* which) {
    QProcess process;
    process.start(QStringLiteral("lpstat"), {QStringLiteral("-W"), QString::fromLatin1(which),
                                             QStringLiteral("-o"), QStringLiteral("PDF")});
    process.waitForFinished(30000);
    return QString::fromLocal8Bit(process.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QImage redPicture() {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    return image;
}

// The bounding box of the red pixels.
QRect redBox(const QImage& page) {
    QRect box;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

void printPage(frmAnatomicalDiagram& form) {
    PrinterObject& printer = Printer();
    form.PrintReportHeader();
    printer.PaintPicture(StdPicture(redPicture()), printer.CurrentX(), printer.CurrentY(), 12000,
                         10000);
    printer.setCurrentY(14500);
    printer.setCurrentX(4000);
    printer.Print(QStringLiteral("PREPARED BY:"));
    printer.EndDoc();
}

} // namespace

class TstCupsPrinting : public QObject {
    Q_OBJECT
    QString socket_;
    QStringList before_;
    std::unique_ptr<PrinterBackend> previous_;

    // The page of the one file the queue has written since the test began, rendered at 72 dpi.
    void writtenPage(QImage& page) {
        // The queue's file is complete once its job is.
        QTRY_VERIFY_WITH_TIMEOUT(jobs("not-completed").isEmpty(), 60000);
        QStringList written;
        QTRY_VERIFY_WITH_TIMEOUT((written = outputFiles(), written.size() == before_.size() + 1),
                                 60000);
        QString file;
        for (const QString& name : written) {
            if (!before_.contains(name)) {
                file = outputFolder().filePath(name);
            }
        }
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("page"));
        // The queue may still be writing the file when it appears.
        QTRY_VERIFY_WITH_TIMEOUT(
            (pdf::run(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                       QStringLiteral("-singlefile"), file, png}),
             page = QImage(png + QStringLiteral(".png")), !page.isNull()),
            30000);
    }

private slots:
    void initTestCase() {
        socket_ = serverSocket();
        if (socket_.isEmpty()) {
            QVERIFY2(qgetenv("TALVEN_REQUIRE_CUPS") != "1",
                     "no private CUPS server was started for this run");
            QSKIP("CUPS cases SKIPPED: no private CUPS server was started for this run (install "
                  "cups and printer-driver-cups-pdf and run through ctest)");
        }
        qputenv("CUPS_SERVER", socket_.toLocal8Bit());
        qunsetenv("PRINTER");
        qunsetenv("LPDEST");
        previous_ = Printer().setBackend(std::make_unique<SystemPrinterBackend>());
    }
    void cleanupTestCase() {
        if (previous_) {
            Printer().setBackend(std::move(previous_));
        }
    }
    void init() { before_ = outputFiles(); }
    void cleanup() {
        for (const QString& file : outputFiles()) {
            if (!before_.contains(file)) {
                outputFolder().remove(file);
            }
        }
    }

    // One page, one job: the picture stretched to its box, measured from the corner of the
    // printable area.
    void pageThroughTheDefaultQueue() {
        QCOMPARE(QPrinterInfo::defaultPrinter().printerName(), QStringLiteral("PDF"));
        frmAnatomicalDiagram form;
        form.strPatientName = QStringLiteral("DELA ROSA, MARCO SANTOS");
        printPage(form);
        QImage page;
        writtenPage(page);
        QVERIFY(!page.isNull());

        const QPageLayout layout = QPrinter(QPrinterInfo::defaultPrinter()).pageLayout();
        const QRectF paper = layout.fullRect(QPageLayout::Point);
        QVERIFY(qAbs(page.width() - paper.width()) <= 1);
        const QMarginsF margins = layout.margins(QPageLayout::Point);
        const QRect box = redBox(page);
        // 12000 x 10000 twips are 600 x 500 points, from (0, 4200) twips = (0, 210) points.
        QVERIFY2(qAbs(box.left() - margins.left()) <= 1.5, qPrintable(QString::number(box.left())));
        QVERIFY2(qAbs(box.top() - (margins.top() + 210)) <= 1.5,
                 qPrintable(QString::number(box.top())));
        const QRectF printable = layout.paintRect(QPageLayout::Point);
        // Whatever passes the paper's edge is cut off there.
        QVERIFY2(qAbs(box.right() + 1 - qMin(margins.left() + 600, paper.width())) <= 2,
                 qPrintable(QStringLiteral("box %1,%2 %3x%4, printable %5,%6 %7x%8")
                                .arg(box.left())
                                .arg(box.top())
                                .arg(box.width())
                                .arg(box.height())
                                .arg(printable.left())
                                .arg(printable.top())
                                .arg(printable.width())
                                .arg(printable.height())));
        QVERIFY(qAbs(box.height() - 500) <= 2);
    }

    // The page routine's box: made smaller where the printable area is narrower than
    // 12000 twips, its proportions kept, so that all of the picture is on the paper.
    void fittedBoxStaysOnThePrintableArea() {
        frmAnatomicalDiagram form;
        PrinterObject& printer = Printer();
        form.PrintReportHeader();
        const QSizeF fitted = diagramBox(printer, printer.CurrentX(), printer.CurrentY());
        printer.PaintPicture(StdPicture(redPicture()), printer.CurrentX(), printer.CurrentY(),
                             float(fitted.width()), float(fitted.height()));
        printer.EndDoc();
        QImage page;
        writtenPage(page);
        QVERIFY(!page.isNull());

        const QPageLayout layout = QPrinter(QPrinterInfo::defaultPrinter()).pageLayout();
        const QRectF printable = layout.paintRect(QPageLayout::Point);
        const QRect box = redBox(page);
        QVERIFY2(box.right() + 1 <= printable.right() + 1.5,
                 qPrintable(QStringLiteral("box to %1, printable to %2")
                                .arg(box.right() + 1)
                                .arg(printable.right())));
        QVERIFY(qAbs(box.width() - qMin(600.0, printable.width())) <= 2);
        QVERIFY(qAbs(box.height() - box.width() * 10000 / 12000.0) <= 2);
    }

    // A stopped queue or one that takes no jobs: a clear error, nothing printed, and the next
    // page prints once the queue is back.
    void queueThatTakesNoJobs_data() {
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QString>("resume");
        QTest::addColumn<QString>("expected");
        QTest::newRow("stopped") << "cupsdisable"
                                 << "cupsenable"
                                 << "off line";
        QTest::newRow("rejecting") << "cupsreject"
                                   << "cupsaccept"
                                   << "refused";
    }
    void queueThatTakesNoJobs() {
        QFETCH(QString, stop);
        QFETCH(QString, resume);
        QFETCH(QString, expected);
        const QStringList jobsBefore = jobs("all");
        QVERIFY(runCups(stop, {QStringLiteral("PDF")}));
        const auto resumeQueue = qScopeGuard([&] { runCups(resume, {QStringLiteral("PDF")}); });
        frmAnatomicalDiagram form;
        QString description;
        try {
            Printer().checkReady();
            printPage(form);
        } catch (const ToolkitError& failure) {
            description = failure.Description();
        }
        Printer().KillDoc();
        QVERIFY2(description.contains(expected), qPrintable(description));
        // No job reached the queue, not even one held by the stopped queue.
        QCOMPARE(jobs("all"), jobsBefore);
        QCOMPARE(outputFiles(), before_);
    }
};

QTEST_MAIN(TstCupsPrinting)
#include "tst_cups_printing.moc"
