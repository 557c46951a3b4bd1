// The Printer object and the report header on its three back ends: the recording one for the
// exact operations, real PDF files read back with poppler's tools for what lands on the page.
#include "editor/frmAnatomicalDiagram.h"
#include "platform/toolkit/pdf_printer.h"
#include "platform/toolkit/printer.h"
#include "platform/toolkit/recording_printer.h"
#include "platform/toolkit/system_printer.h"
#include "platform/toolkit/toolkit_error.h"
#include "platform/toolkit/vb_types.h"
#include "support/pdf_reader.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using namespace talven;
using namespace talven::toolkit;

namespace {

using Op = PrinterOperation;

// Makes the Printer object print into a recording for the length of a test.
struct Recording {
    RecordingPrinterBackend* backend;
    std::unique_ptr<PrinterBackend> previous;
    explicit Recording(double paperWidth = 12240) {
        auto next = std::make_unique<RecordingPrinterBackend>(paperWidth);
        backend = next.get();
        previous = Printer().setBackend(std::move(next));
    }
    ~Recording() { Printer().setBackend(std::move(previous)); }
    QList<Op> texts() const {
        QList<Op> result;
        for (const Op& op : backend->operations()) {
            if (op.kind == Op::Text) {
                result.append(op);
            }
        }
        return result;
    }
};

struct PdfFolder {
    QTemporaryDir dir;
    PdfPrinterBackend* backend;
    std::unique_ptr<PrinterBackend> previous;
    explicit PdfFolder(const QPageSize& paper = QPageSize(QPageSize::Letter)) {
        auto next = std::make_unique<PdfPrinterBackend>(dir.path(), paper);
        backend = next.get();
        previous = Printer().setBackend(std::move(next));
    }
    ~PdfFolder() { Printer().setBackend(std::move(previous)); }
};

void fillDetails(frmAnatomicalDiagram& form) {
    form.strPatientName = QStringLiteral("DELA ROSA, MARCO SANTOS");
    form.strAddress = QStringLiteral("12 Mabini St. Brgy. San Isidro, Casmere, Del Varo");
    form.strAllegedCase = QStringLiteral("Contusion");
    form.strBP = QStringLiteral("120/80");
    form.strHR = QStringLiteral("88");
    form.strRR = QStringLiteral("18");
    form.dtExamDate = QDateTime(QDate(2026, 12, 22), QTime(9, 35));
}

double centredX(RecordingPrinterBackend& backend, double size, const QString& text) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(size);
    const std::int16_t width = CInt(backend.textWidth(font, text));
    return (9360 - width) / 2.0 + 1440;
}

// A picture whose edges show where its box lands: red inside, a blue frame of 4 pixels.
QImage framedPicture() {
    QImage image(1000, 752, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 255));
    painter.drawRect(0, 0, 1000, 4);
    painter.drawRect(0, 748, 1000, 4);
    painter.drawRect(0, 0, 4, 752);
    painter.drawRect(996, 0, 4, 752);
    return image;
}

} // namespace

class TstPrinter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // No print server is reachable from this test: the system printer has no default.
        qputenv("CUPS_SERVER", QByteArray("/nonexistent/cups.sock"));
    }

    void sixteenBitArithmetic_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("expected"); // 99999: overflow
        QTest::newRow("half rounds to even, down") << 2.5 << 2;
        QTest::newRow("half rounds to even, up") << 3.5 << 4;
        QTest::newRow("negative half") << -2.5 << -2;
        QTest::newRow("largest") << 32767.4 << 32767;
        QTest::newRow("rounds past the largest") << 32767.5 << 99999;
        QTest::newRow("smallest") << -32768.5 << -32768;
        QTest::newRow("wide paper") << 50000.0 - 2880 << 99999;
    }
    void sixteenBitArithmetic() {
        QFETCH(double, value);
        QFETCH(int, expected);
        if (expected == 99999) {
            QVERIFY_THROWS_EXCEPTION(ToolkitError, CInt(value));
        } else {
            QCOMPARE(int(CInt(value)), expected);
        }
        QCOMPARE(int(subtractInt16(9360, 5203)), 4157);
        QVERIFY_THROWS_EXCEPTION(ToolkitError, subtractInt16(-32000, 1000));
    }

    void dates_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime morning(QDate(2026, 12, 22), QTime(9, 35));
        QTest::newRow("ISO with a space") << QVariant("2026-12-22 09:35:00") << morning;
        QTest::newRow("ISO with T and fraction") << QVariant("2026-12-22T09:35:00.000") << morning;
        QTest::newRow("date only")
            << QVariant("2026-12-22") << QDateTime(QDate(2026, 12, 22), QTime(0, 0));
        QTest::newRow("driver date-time") << QVariant(morning) << morning;
        QTest::newRow("empty") << QVariant("") << QDateTime();
        QTest::newRow("no date") << QVariant("yesterday") << QDateTime();
        QTest::newRow("impossible day") << QVariant("2026-02-30 10:00:00") << QDateTime();
    }
    void dates() {
        QFETCH(QVariant, stored);
        QFETCH(QDateTime, expected);
        QCOMPARE(toDateTime(stored), expected);
    }

    void generalDateShowsTimeExceptAtMidnight() {
        const QLocale locale = QLocale::system();
        const QDate day(2026, 12, 22);
        QCOMPARE(generalDateText(QDateTime(day, QTime(0, 0))),
                 locale.toString(day, QLocale::ShortFormat));
        const QString morning = generalDateText(QDateTime(day, QTime(9, 35, 7)));
        QVERIFY(morning.startsWith(locale.toString(day, QLocale::ShortFormat) + ' '));
        QVERIFY2(morning.contains(QStringLiteral("35:07")), qPrintable(morning));
        QCOMPARE(generalDateText(QDateTime()), QString());
    }

    // The header's operations in order, with their fonts and positions.
    void headerLayout() {
        Recording rec;
        frmAnatomicalDiagram form;
        fillDetails(form);
        form.PrintReportHeader();

        QFont ten(QStringLiteral("Arial"));
        ten.setPointSizeF(10);
        const double line = rec.backend->lineHeight(ten);
        struct Expected {
            double size, x, y;
            QString text;
        };
        const QString date = generalDateText(form.dtExamDate);
        const Expected expected[] = {
            {20, centredX(*rec.backend, 20, "VELDRA MEDICAL CENTER"), 1000,
             "VELDRA MEDICAL CENTER"},
            {12, centredX(*rec.backend, 12, "Casmere, Del Varo"), 1400, "Casmere, Del Varo"},
            {14, centredX(*rec.backend, 14, "MEDICAL EXAMINATION REPORT"), 1650,
             "MEDICAL EXAMINATION REPORT"},
            {10, 500, 2100, "NAME:  DELA ROSA, MARCO SANTOS"},
            {10, 9000, 2100 + line, "BP:  120/80"},
            {10, 500, 2400, "ADDRESS:  12 Mabini St. Brgy. San Isidro, Casmere, Del Varo"},
            {10, 9000, 2400 + line, "HR:  88"},
            {10, 500, 2700, "ALLEGED CASE:  Contusion"},
            {10, 9000, 2700 + line, "RR:  18"},
            {10, 500, 3000, "DATE & TIME OF EXAMINATION:  " + date},
            {10, centredX(*rec.backend, 10, "ANATOMICAL DIAGRAM"), 3500, "ANATOMICAL DIAGRAM"},
        };
        const QList<Op> texts = rec.texts();
        QCOMPARE(texts.size(), int(std::size(expected)));
        for (int i = 0; i < texts.size(); ++i) {
            QCOMPARE(texts[i].text, expected[i].text);
            QCOMPARE(texts[i].fontName, QStringLiteral("Arial"));
            QCOMPARE(texts[i].fontSize, expected[i].size);
            QCOMPARE(texts[i].position.x(), float(expected[i].x));
            QCOMPARE(texts[i].position.y(), float(expected[i].y));
        }
        QCOMPARE(rec.backend->operations().first().kind, Op::StartJob);
        QCOMPARE(Printer().CurrentX(), 0.f);
        QCOMPARE(Printer().CurrentY(), 4200.f);
        QCOMPARE(Printer().FontName(), QStringLiteral("Arial"));
        QCOMPARE(Printer().FontSize(), 10.0);
        // The header does not end the job: the page goes on below it.
        QVERIFY(rec.backend->sentJobs().isEmpty());
        Printer().KillDoc();
    }

    // An odd difference centres on a half twip; a 16-bit overflow is an error, not a wrap.
    void headerCentringArithmetic() {
        {
            Recording rec(12241);
            frmAnatomicalDiagram form;
            form.PrintReportHeader();
            const Op first = rec.texts().first();
            QFont twenty(QStringLiteral("Arial"));
            twenty.setPointSizeF(20);
            const int width = CInt(rec.backend->textWidth(twenty, first.text));
            QCOMPARE(first.position.x(), float((9361 - width) / 2.0 + 1440));
            Printer().KillDoc();
        }
        {
            Recording rec(50000);
            frmAnatomicalDiagram form;
            QVERIFY_THROWS_EXCEPTION(ToolkitError, form.PrintReportHeader());
            QVERIFY(rec.texts().isEmpty());
        }
    }

    // Printed into a real PDF on Letter paper: texts where the layout puts them, the picture
    // embedded once at its own size and stretched to its box.
    void pageOnPdf() {
        if (!pdf::toolsAvailable()) {
            QSKIP("poppler-utils is not installed");
        }
        PdfFolder out;
        frmAnatomicalDiagram form;
        fillDetails(form);
        form.dtExamDate = QDateTime(QDate(2026, 12, 22), QTime(0, 0));
        form.PrintReportHeader();
        PrinterObject& printer = Printer();
        const double hospitalWidth = [&] {
            QFont twenty(QStringLiteral("Arial"));
            twenty.setPointSizeF(20);
            return double(CInt(out.backend->textWidth(twenty, "VELDRA MEDICAL CENTER")));
        }();
        printer.PaintPicture(StdPicture(framedPicture()), printer.CurrentX(), printer.CurrentY(),
                             12000, 10000);
        printer.setCurrentY(14500);
        printer.setCurrentX(4000);
        printer.Print("PREPARED BY:");
        printer.EndDoc();
        QCOMPARE(out.backend->files().size(), 1);
        const QString file = out.backend->files().first();

        QCOMPARE(pdf::pageSize(file), QSizeF(612, 792));
        const QList<pdf::Word> words = pdf::words(file);
        const pdf::Word* veldra = pdf::find(words, "VELDRA");
        QVERIFY(veldra);
        QVERIFY(qAbs(veldra->box.left() - ((9360 - hospitalWidth) / 2 + 1440)) < 2);
        const pdf::Word* center = pdf::find(words, "CENTER");
        QVERIFY(qAbs(center->box.right() - veldra->box.left() - hospitalWidth) < 15);
        struct Place {
            const char* word;
            double x, y;
        };
        // Word tops are the font's ascent above the baseline, as the layout's text tops are.
        for (const Place& place :
             {Place{"NAME:", 500, 2100}, Place{"ADDRESS:", 500, 2400}, Place{"ALLEGED", 500, 2700},
              Place{"DATE", 500, 3000}, Place{"PREPARED", 4000, 14500}}) {
            const pdf::Word* word = pdf::find(words, place.word);
            QVERIFY2(word, place.word);
            QVERIFY2(qAbs(word->box.left() - place.x) < 2, place.word);
            QVERIFY2(qAbs(word->box.top() - place.y) < 20, place.word);
        }
        const pdf::Word* bp = pdf::find(words, "BP:");
        QVERIFY(qAbs(bp->box.left() - 9000) < 2);
        QVERIFY(bp->box.top() > pdf::find(words, "NAME:")->box.bottom() - 20);
        // Midnight: the date alone.
        const pdf::Word* examination = pdf::find(words, "EXAMINATION:");
        const int dateIndex = int(examination - words.data()) + 1;
        QCOMPARE(words[dateIndex].text.contains(':'), false);

        const QList<pdf::Image> images = pdf::images(file);
        QCOMPARE(images.size(), 1);
        QCOMPARE(images.first().pixels, QSize(1000, 752));
        QCOMPARE(images.first().encoding, QStringLiteral("image"));

        // Rendered at 72 dpi a twip is 1/20 pixel: the box is (0, 210) to (600, 710).
        const QString png = out.dir.filePath("page");
        pdf::run("pdftoppm", {"-r", "72", "-png", "-singlefile", file, png});
        const QImage page(png + ".png");
        QCOMPARE(page.size(), QSize(612, 792));
        QCOMPARE(page.pixelColor(300, 460), QColor(255, 0, 0));
        QCOMPARE(page.pixelColor(300, 211).blue(), 255);
        QCOMPARE(page.pixelColor(599, 460).blue(), 255);
        QCOMPARE(page.pixelColor(300, 708).blue(), 255);
        QCOMPARE(page.pixelColor(605, 460), QColor(255, 255, 255));
        QCOMPARE(page.pixelColor(300, 714), QColor(255, 255, 255));
        QCOMPARE(page.pixelColor(300, 206), QColor(255, 255, 255));
    }

    // Each print job is a file of its own; files already in the folder are kept.
    void pdfFilePerJob() {
        PdfFolder out;
        QFile existing(out.dir.filePath("report-0001.pdf"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("kept");
        existing.close();
        for (int page = 0; page < 2; ++page) {
            Printer().Print(QStringLiteral("page %1").arg(page));
            Printer().EndDoc();
        }
        QCOMPARE(out.backend->files(), QStringList({out.dir.filePath("report-0002.pdf"),
                                                    out.dir.filePath("report-0003.pdf")}));
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("kept"));
        // A dropped page leaves no file behind.
        Printer().Print(QStringLiteral("dropped"));
        Printer().KillDoc();
        QVERIFY(!QFile::exists(out.dir.filePath("report-0004.pdf")));
    }

    void pdfFolderThatCannotBeWritten() {
        auto backend = std::make_unique<PdfPrinterBackend>(QStringLiteral("/proc/no-such-folder"),
                                                           QPageSize(QPageSize::Letter));
        QVERIFY_THROWS_EXCEPTION(ToolkitError, backend->checkReady());
    }

    void noDefaultPrinterIsAClearError() {
        SystemPrinterBackend backend;
        try {
            backend.checkReady();
            QFAIL("a missing default printer was not reported");
        } catch (const ToolkitError& failure) {
            QVERIFY2(failure.Description().contains(QStringLiteral("no default printer")),
                     qPrintable(failure.Description()));
        }
        QVERIFY_THROWS_EXCEPTION(ToolkitError, backend.startJob());
    }

    void arialIsMetricCompatible() {
        QFont arial(QStringLiteral("Arial"));
        QCOMPARE(QFontInfo(arial).family(), QStringLiteral("Liberation Sans"));
    }
};

QTEST_MAIN(TstPrinter)
#include "tst_printer.moc"
