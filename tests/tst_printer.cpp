// The Printer object and the report header on its three back ends: the recording one for the
// exact operations, real PDF files read back with poppler's tools for what lands on the page.
#include "editor/frmAnatomicalDiagram.h"
#include "host/clsAnatomicalDiagram.h"
#include "host/modAD.h"
#include "platform/printer/pdf_file_check.h"
#include "platform/printer/pdf_printer.h"
#include "platform/printer/printer.h"
#include "platform/printer/recording_printer.h"
#include "platform/printer/system_printer.h"
#include "platform/toolkit/toolkit_error.h"
#include "platform/toolkit/vb_types.h"
#include "printing/report_layout.h"
#include "support/pdf_reader.h"

#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <csignal>
#include <cstring>

#include <sys/resource.h>

using namespace talven;
using namespace talven::toolkit;

namespace {

using Op = PrinterOperation;

// Makes the Printer object print into a recording for the length of a test.
struct Recording {
    RecordingPrinterBackend* backend;
    std::unique_ptr<PrinterBackend> previous;
    explicit Recording(double paperWidth = 12240, double paperHeight = 15840) {
        auto next = std::make_unique<RecordingPrinterBackend>(paperWidth, paperHeight);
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

// Values longer than their room, each up to the longest the hospital's columns hold (the name
// 3 x 60 characters, the address 2 x 120 + 2 x 60), one beyond that and a word without a break.
const QString LongName = QStringLiteral("VILLAFRANCA-MONTEMAYOR DE LOS SANTOS, "
                                        "MARIA CONCEPCION ESPERANZA GUADALUPE REMEDIOS, "
                                        "BUENAVENTURA-FERNANDEZ DEL ROSARIO");
const QString LongAddress = QStringLiteral(
    "Unit 1204 Tower B Residences at Greenfield District, 1187 General Emilio Aguinaldo "
    "Highway corner Sampaguita Street Brgy. San Isidro Labrador Extension, City of Casmere "
    "Del Varo Metropolitan Area, Province of Del Varo Occidental Region");
const QString LongCase = QStringLiteral(
    "Multiple contusions and abrasions of the left forearm and both knees, laceration 4 cm of the "
    "scalp, suspected closed fracture of the right distal radius after a fall from a motorcycle "
    "on a wet road; alcoholic breath noted; tetanus status unknown");
const QString LongEmployee =
    QStringLiteral("DR. MARIA CONCEPCION VILLAFRANCA-MONTEMAYOR, MD, FPCS, FPSGS");
const QString LongVitals = QStringLiteral("138/92 mmHg right arm, sitting, repeated");
const QString Unbroken = QString(120, QLatin1Char('X'));

} // namespace

struct Details {
    QString name, address, allegedCase, bp, employee;
};
Q_DECLARE_METATYPE(Details)

namespace {

// One report page as the page routine prints it, into the backend's next file; returns the
// diagram's box.
QRectF printReportPage(frmAnatomicalDiagram& form, const QString& employeeName,
                       const QString& version = {}) {
    PrinterObject& printer = Printer();
    printer.setDocumentInfo(reportDocumentInfo(form, employeeName, version));
    form.PrintReportHeader();
    const QPointF at(printer.CurrentX(), printer.CurrentY());
    const QSizeF box = diagramBox(printer, printer.CurrentX(), printer.CurrentY());
    printer.PaintPicture(StdPicture(framedPicture()), printer.CurrentX(), printer.CurrentY(),
                         float(box.width()), float(box.height()));
    printVersionLine(printer, version, printPreparedBy(printer, employeeName));
    printer.EndDoc();
    return QRectF(at, box);
}

// The words of one column of the page, in reading order within that column, run together
// without their spaces: what a reader of that column sees, whatever the line breaks.
QString columnText(const QList<pdf::Word>& words, double left, double right, double top,
                   double bottom) {
    QList<pdf::Word> column;
    for (const pdf::Word& word : words) {
        if (word.box.left() >= left && word.box.left() < right && word.box.top() >= top &&
            word.box.top() < bottom) {
            column.append(word);
        }
    }
    std::stable_sort(column.begin(), column.end(), [](const pdf::Word& a, const pdf::Word& b) {
        return qAbs(a.box.top() - b.box.top()) > 20 ? a.box.top() < b.box.top()
                                                    : a.box.left() < b.box.left();
    });
    QString text;
    for (const pdf::Word& word : column) {
        text += word.text;
    }
    return text;
}

QString withoutSpaces(QString text) {
    return text.remove(QLatin1Char(' '));
}

// The text of an XMP element (the first one of that name).
QString xmpValue(const QString& xmp, const QString& element) {
    QXmlStreamReader reader(xmp);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement &&
            reader.qualifiedName() == element) {
            return reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        }
    }
    return QString();
}

bool wellFormed(const QString& xml) {
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
    }
    return !reader.hasError();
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

    // A page the disk could not take whole (here a file size limit cuts the rendering at 64 KiB,
    // as a full temporary folder does) fails with the system's reason, and leaves no report
    // file; once there is room the next page is written whole.
    void pdfPageCutShortLeavesNoReport() {
        PdfFolder out;
        QImage noise(400, 300, QImage::Format_RGB32);
        QRandomGenerator random(7);
        for (int y = 0; y < noise.height(); ++y) {
            for (int x = 0; x < noise.width(); ++x) {
                noise.setPixel(x, y, random.generate() | 0xff000000u);
            }
        }
        const auto page = [&] {
            Printer().Print(QStringLiteral("MEDICAL EXAMINATION"));
            Printer().PaintPicture(StdPicture(noise), 0, 4200, 12000, 10000);
            Printer().EndDoc();
        };
        rlimit previous{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = previous;
        small.rlim_cur = 64 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QString description;
        try {
            page();
        } catch (const ToolkitError& failure) {
            description = failure.Description();
        }
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousSignal);
        QVERIFY2(description.contains(QString::fromLocal8Bit(std::strerror(EFBIG))),
                 qPrintable(description));
        QVERIFY2(description.contains(QStringLiteral("nothing was printed")),
                 qPrintable(description));
        QCOMPARE(QDir(out.dir.path()).entryList(QDir::Files), QStringList());
        QCOMPARE(out.backend->files(), QStringList());

        page();
        QCOMPARE(QDir(out.dir.path()).entryList(QDir::Files), QStringList{"report-0001.pdf"});
        QFile whole(out.dir.filePath("report-0001.pdf"));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QVERIFY(whole.size() > small.rlim_cur);
        QCOMPARE(pdfFileProblem(whole.readAll()), QString());
    }

    // A report folder too full for the page (its rendering in the temporary folder fits): the
    // physician is told the system's reason, and no file is left. The folder is a 64 KiB memory
    // file system mounted for a second run of this case in a user and mount namespace of its own.
    void pdfReportFolderFullTellsTheReason() {
        const QString smallFolder = qEnvironmentVariable("TALVEN_TEST_SMALL_REPORT_FOLDER");
        if (smallFolder.isEmpty()) {
            QTemporaryDir folder;
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("TALVEN_TEST_SMALL_REPORT_FOLDER"), folder.path());
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QStringLiteral("unshare"),
                        {QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                         QStringLiteral("--mount"), QStringLiteral("sh"), QStringLiteral("-c"),
                         QStringLiteral("mount -t tmpfs -o size=64k tmpfs \"$1\" || exit 77; "
                                        "shift; exec \"$@\""),
                         QStringLiteral("sh"), folder.path(),
                         QCoreApplication::applicationFilePath(),
                         QStringLiteral("pdfReportFolderFullTellsTheReason")});
            QVERIFY(child.waitForFinished(120000));
            const QString output = QString::fromLocal8Bit(child.readAll());
            if (child.exitCode() == 77 || output.contains(QStringLiteral("unshare failed"))) {
                QSKIP(qPrintable(QStringLiteral("no namespace of its own: ") + output));
            }
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                     qPrintable(output));
            QVERIFY2(output.contains(QStringLiteral("PASS   : TstPrinter::"
                                                    "pdfReportFolderFullTellsTheReason")),
                     qPrintable(output));
            return;
        }
        auto next = std::make_unique<PdfPrinterBackend>(smallFolder, QPageSize(QPageSize::Letter));
        const PdfPrinterBackend* backend = next.get();
        std::unique_ptr<PrinterBackend> previous = Printer().setBackend(std::move(next));
        // Random pixels: a page of some 400 KiB however well it is compressed.
        QImage noise(400, 300, QImage::Format_RGB32);
        QRandomGenerator random(11);
        for (int y = 0; y < noise.height(); ++y) {
            for (int x = 0; x < noise.width(); ++x) {
                noise.setPixel(x, y, random.generate() | 0xff000000u);
            }
        }
        QString description;
        try {
            Printer().Print(QStringLiteral("MEDICAL EXAMINATION"));
            Printer().PaintPicture(StdPicture(noise), 0, 4200, 12000, 10000);
            Printer().EndDoc();
        } catch (const ToolkitError& failure) {
            description = failure.Description();
        }
        const QStringList left = QDir(smallFolder).entryList(QDir::Files);
        const QStringList files = backend->files();
        Printer().setBackend(std::move(previous));
        QVERIFY2(description.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))),
                 qPrintable(description));
        QVERIFY2(description.contains(QStringLiteral("nothing was printed")),
                 qPrintable(description));
        QCOMPARE(left, QStringList());
        QCOMPARE(files, QStringList());
    }

    // A PDF file cut anywhere is told from a whole one.
    void pdfFileCutShortIsNotWhole_data() {
        QTest::addColumn<int>("kept");    // bytes kept from the start; 0 keeps all
        QTest::addColumn<int>("dropped"); // bytes dropped from the end
        QTest::addColumn<bool>("whole");
        QTest::newRow("whole") << 0 << 0 << true;
        QTest::newRow("header only") << 9 << 0 << false;
        QTest::newRow("cut at 4 KiB") << 4096 << 0 << false;
        QTest::newRow("end-of-file marker missing") << 0 << 6 << false;
        QTest::newRow("offset of the table cut") << 0 << 12 << false;
        QTest::newRow("table of contents missing") << 0 << 200 << false;
    }
    void pdfFileCutShortIsNotWhole() {
        QFETCH(int, kept);
        QFETCH(int, dropped);
        QFETCH(bool, whole);
        PdfFolder out;
        Printer().Print(QStringLiteral("page"));
        Printer().EndDoc();
        QFile file(out.backend->files().value(0));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        QVERIFY(bytes.size() > 4096);
        if (kept > 0) {
            bytes.truncate(kept);
        }
        bytes.chop(dropped);
        const QString problem = pdfFileProblem(bytes);
        QVERIFY2(problem.isEmpty() == whole, qPrintable(problem));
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

    // Values that fit keep the layout's size and place; a longer one is drawn smaller at its
    // place, and one too long even at the smallest size goes on below in its column, moving
    // what is under it down.
    void longValuesShrinkThenContinue_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("smaller");
        QTest::addColumn<bool>("continued");
        QTest::newRow("fits") << QStringLiteral("12 Mabini St. Brgy. San Isidro, Casmere") << false
                              << false;
        QTest::newRow("a little too long")
            << QStringLiteral("Unit 1204 Tower B, 1187 General Emilio Aguinaldo Highway, "
                              "Brgy. San Isidro Labrador, Casmere, Del Varo")
            << true << false;
        QTest::newRow("too long for one line") << LongAddress << true << true;
    }
    void longValuesShrinkThenContinue() {
        QFETCH(QString, address);
        QFETCH(bool, smaller);
        QFETCH(bool, continued);
        Recording rec;
        frmAnatomicalDiagram form;
        fillDetails(form);
        form.strAddress = address;
        form.PrintReportHeader();
        const QList<Op> texts = rec.texts();
        const Op& first = texts[5];
        QVERIFY(first.text.startsWith(QStringLiteral("ADDRESS:  ")));
        QCOMPARE(first.position, QPointF(500, 2400));
        QCOMPARE(first.fontSize < 10, smaller);
        QVERIFY(first.fontSize >= MinimumFontSize);
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(first.fontSize);
        QVERIFY(rec.backend->textWidth(font, first.text) <= 9000 - 120);
        const Op& next = texts[6];
        QCOMPARE(next.text.startsWith(QStringLiteral("ADDRESS")), false);
        QCOMPARE(next.text.startsWith(QStringLiteral("HR:  ")), !continued);
        const auto caseLine = std::find_if(texts.begin(), texts.end(), [](const Op& op) {
            return op.text.startsWith(QStringLiteral("ALLEGED CASE:  "));
        });
        QVERIFY(caseLine != texts.end());
        QCOMPARE(caseLine->position.y() > 2700, continued);
        QVERIFY(Printer().CurrentY() >= 4200);
        Printer().KillDoc();
    }

    // Long details, each alone and all together, on both papers, read back from the PDF: no two
    // words of the details and below overlap, none runs into the other column, past the right
    // margin or into the diagram, and every value is there whole. (The font boxes of the title
    // lines above overlap as the layout places them; their capitals do not.)
    void longDetailsNeverOverprint_data() {
        QTest::addColumn<QPageSize>("paper");
        QTest::addColumn<Details>("details");
        const Details usual{"DELA ROSA, MARCO SANTOS", "12 Mabini St. Brgy. San Isidro",
                            "Contusion", "120/80", "DR. ELENA MARSH"};
        for (const auto& [paperName, paper] : {std::pair{"Letter", QPageSize(QPageSize::Letter)},
                                               std::pair{"A4", QPageSize(QPageSize::A4)}}) {
            const auto row = [&](const char* name, Details details) {
                QTest::addRow("%s, %s", paperName, name) << paper << details;
            };
            Details d = usual;
            d.name = LongName;
            row("name", d);
            d = usual;
            d.address = LongAddress;
            row("address", d);
            d = usual;
            d.allegedCase = LongCase;
            row("alleged case", d);
            d = usual;
            d.employee = LongEmployee;
            row("employee", d);
            d = usual;
            d.bp = LongVitals;
            row("blood pressure", d);
            d = usual;
            d.address = Unbroken;
            row("a word without a break", d);
            row("all together", {LongName, LongAddress, LongCase, LongVitals, LongEmployee});
        }
    }
    void longDetailsNeverOverprint() {
        if (!pdf::toolsAvailable()) {
            QSKIP("poppler-utils is not installed");
        }
        QFETCH(QPageSize, paper);
        QFETCH(Details, details);
        PdfFolder out(paper);
        frmAnatomicalDiagram form;
        fillDetails(form);
        form.strPatientName = details.name;
        form.strAddress = details.address;
        form.strAllegedCase = details.allegedCase;
        form.strBP = details.bp;
        const QRectF box = printReportPage(form, details.employee);
        const double width = paper.sizePoints().width() * 20;
        QVERIFY(box.bottom() <= 14500 - 300 + 1);

        const QList<pdf::Word> words = pdf::words(out.backend->files().first());
        QVERIFY(!words.isEmpty());
        const pdf::Word* caption = pdf::find(words, "ANATOMICAL");
        QVERIFY(caption);
        const double rightMargin = width - 1440;
        for (int i = 0; i < words.size(); ++i) {
            const pdf::Word& word = words[i];
            const QString where = QStringLiteral("%1 at (%2, %3)-(%4, %5)")
                                      .arg(word.text)
                                      .arg(word.box.left())
                                      .arg(word.box.top())
                                      .arg(word.box.right())
                                      .arg(word.box.bottom());
            QVERIFY2(word.box.right() <= rightMargin + 2, qPrintable(where + " passes the margin"));
            QVERIFY2(!word.box.adjusted(1, 1, -1, -1).intersects(box),
                     qPrintable(where + " is on the diagram"));
            const bool details = word.box.top() >= 2000 && word.box.top() < caption->box.top();
            if (details && word.box.left() < 9000) {
                QVERIFY2(word.box.right() <= 9000 - 120 + 2,
                         qPrintable(where + " runs into the right-hand column"));
            }
            for (int j = i + 1; j < words.size() && word.box.top() >= 2000; ++j) {
                QVERIFY2(!word.box.adjusted(1, 1, -1, -1).intersects(words[j].box),
                         qPrintable(where + " overlaps " + words[j].text));
            }
        }
        const QString left = columnText(words, 0, 9000, 2000, caption->box.top());
        for (const QString& item :
             {"NAME:" + details.name, "ADDRESS:" + details.address,
              "ALLEGEDCASE:" + details.allegedCase, QStringLiteral("DATE&TIMEOFEXAMINATION:")}) {
            QVERIFY2(left.contains(withoutSpaces(item)), qPrintable(item + "\n" + left));
        }
        const QString right = columnText(words, 9000 - 2, width, 2000, caption->box.top());
        QVERIFY2(right.contains(withoutSpaces("BP:" + details.bp) + "HR:"), qPrintable(right));
        const QString preparedBy = columnText(words, 8000 - 2, width, 14400, 1e9);
        QCOMPARE(preparedBy, withoutSpaces(details.employee));
    }

    // A value longer than any the hospital's columns hold ends with an ellipsis after its last
    // line, so the page keeps its diagram; every line, the last one with its ellipsis included,
    // stays inside its column, also where the cut falls inside a word.
    void runawayValueEndsWithAnEllipsis_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("words") << QString(LongCase + ' ').repeated(6);
        QTest::newRow("one unbroken word") << Unbroken.repeated(12);
        QTest::newRow("wide letters") << QString(600, QLatin1Char('W'));
    }
    void runawayValueEndsWithAnEllipsis() {
        QFETCH(QString, value);
        Recording rec;
        frmAnatomicalDiagram form;
        fillDetails(form);
        form.strAllegedCase = value;
        form.PrintReportHeader();
        QStringList caseLines; // the left-hand lines from the label to the date
        for (const Op& op : rec.texts()) {
            if (op.text.startsWith(QStringLiteral("DATE"))) {
                break;
            }
            if (op.position.x() < 9000 &&
                (op.text.startsWith(QStringLiteral("ALLEGED CASE:  ")) || !caseLines.isEmpty())) {
                caseLines.append(op.text);
            }
        }
        QCOMPARE(caseLines.size(), MaximumItemLines);
        QVERIFY(caseLines.last().endsWith(QStringLiteral("\u2026")));
        // The left-hand column ends a column gap before the right-hand one at X 9000.
        for (const Op& op : rec.texts()) {
            if (!caseLines.contains(op.text)) {
                continue;
            }
            QFont font(op.fontName);
            font.setPointSizeF(op.fontSize);
            const double right = op.position.x() + rec.backend->textWidth(font, op.text);
            QVERIFY2(right <= 9000 - 120 + 0.5,
                     qPrintable(QStringLiteral("%1 ends at %2").arg(op.text).arg(right)));
        }
        const QString separator = value.contains(u' ') ? QStringLiteral(" ") : QString();
        QVERIFY(form.strAllegedCase.startsWith(
            caseLines.join(separator).chopped(1).mid(QStringLiteral("ALLEGED CASE:  ").size())));
        const QSizeF box = diagramBox(Printer(), Printer().CurrentX(), Printer().CurrentY());
        QVERIFY(box.height() > 5000);
        Printer().KillDoc();
    }

    // The picture box keeps its size where the page is wide enough (Letter) and is made
    // smaller, its proportions kept, where it is not (A4): all of it, frame and all, on the page.
    void diagramBoxFitsThePage_data() {
        QTest::addColumn<QPageSize>("paper");
        QTest::addColumn<QSizeF>("box");
        QTest::newRow("Letter") << QPageSize(QPageSize::Letter) << QSizeF(12000, 10000);
        // A4 as the writer sets it: 595 x 842 points.
        QTest::newRow("A4") << QPageSize(QPageSize::A4) << QSizeF(11900, 11900 * 10000 / 12000.0);
    }
    void diagramBoxFitsThePage() {
        if (!pdf::toolsAvailable()) {
            QSKIP("poppler-utils is not installed");
        }
        QFETCH(QPageSize, paper);
        QFETCH(QSizeF, box);
        PdfFolder out(paper);
        frmAnatomicalDiagram form;
        fillDetails(form);
        form.PrintReportHeader();
        const QSizeF fitted = diagramBox(Printer(), Printer().CurrentX(), Printer().CurrentY());
        QVERIFY(qAbs(fitted.width() - box.width()) < 1);
        QVERIFY(qAbs(fitted.height() - box.height()) < 1);
        Printer().KillDoc();
        printReportPage(form, QStringLiteral("DR. ELENA MARSH"));

        // At 144 dpi a twip is 1/10 pixel: the blue frame of 4 picture pixels is about 5 wide.
        const QString file = out.backend->files().first();
        const QString png = out.dir.filePath("page");
        pdf::run("pdftoppm", {"-r", "144", "-png", "-singlefile", file, png});
        const QImage page(png + ".png");
        const int right = int(box.width() / 10);
        const int bottom = int((4200 + box.height()) / 10);
        const int middleY = int((4200 + box.height() / 2) / 10);
        QVERIFY(right <= page.width());
        QCOMPARE(page.pixelColor(right - 2, middleY).blue(), 255);
        QCOMPARE(page.pixelColor(right - 10, middleY), QColor(255, 0, 0));
        QCOMPARE(page.pixelColor(600, bottom - 2).blue(), 255);
        QCOMPARE(page.pixelColor(600, bottom + 3), QColor(255, 255, 255));
        if (right + 5 < page.width()) {
            QCOMPARE(page.pixelColor(right + 5, middleY), QColor(255, 255, 255));
        }
    }

    // The report file is PDF/A-1b with its fonts embedded, and its metadata tell what it is:
    // the title, the patient and the admission, who prepared it, when the examination was and
    // when the file was made.
    void reportFileIsArchival() {
        if (!pdf::toolsAvailable()) {
            QSKIP("poppler-utils is not installed");
        }
        PdfFolder out(QPageSize(QPageSize::A4));
        objAD()->mvarIdNum = QStringLiteral("A-2026-0042");
        frmAnatomicalDiagram form;
        fillDetails(form);
        form.strPatientName = QStringLiteral("O'NEIL & <SONS>, \x01"
                                             "ANA");
        const QDateTime printedFrom = QDateTime::currentDateTime();
        const QString version =
            QStringLiteral("Stored version saved 26 Dec 2026 10:15:03 by <DR-2>");
        printReportPage(form, QStringLiteral("DR. ELENA MARSH"), version);
        const QString file = out.backend->files().first();

        const QString info = pdf::run("pdfinfo", {"-isodates", file});
        QVERIFY2(info.contains(QRegularExpression("Title:\\s+Medical Examination Report\n")),
                 qPrintable(info));
        QVERIFY(info.contains(QRegularExpression("PDF version:\\s+1.4\n")));
        const QString created =
            QRegularExpression("CreationDate:\\s+(\\S+)").match(info).captured(1);
        QVERIFY2(!created.isEmpty(), qPrintable(info));

        const QString xmp = pdf::run("pdfinfo", {"-meta", file});
        QVERIFY2(wellFormed(xmp), qPrintable(xmp));
        QCOMPARE(xmpValue(xmp, "pdfaid:part"), QStringLiteral("1"));
        QCOMPARE(xmpValue(xmp, "pdfaid:conformance"), QStringLiteral("B"));
        QCOMPARE(xmpValue(xmp, "dc:title"), QStringLiteral("Medical Examination Report"));
        QCOMPARE(xmpValue(xmp, "dc:creator"), QStringLiteral("DR. ELENA MARSH"));
        const QString subject = xmpValue(xmp, "dc:description");
        QVERIFY2(subject.contains(QStringLiteral("O'NEIL & <SONS>,  ANA")), qPrintable(xmp));
        QVERIFY2(subject.contains(QStringLiteral("A-2026-0042")), qPrintable(subject));
        QVERIFY2(xmpValue(xmp, "dc:subject").contains(QStringLiteral("A-2026-0042")),
                 qPrintable(xmp));
        QCOMPARE(xmpValue(xmp, "dc:date"), QStringLiteral("2026-12-22T09:35:00"));
        QCOMPARE(xmpValue(xmp, "xmpMM:VersionID"), version);
        QVERIFY2(subject.endsWith(version), qPrintable(subject));
        const QDateTime infoCreated = QDateTime::fromString(created, Qt::ISODate);
        QVERIFY2(infoCreated.isValid(), qPrintable(created));
        // The time the file was made, to the second.
        QVERIFY(infoCreated >= printedFrom.addMSecs(-printedFrom.time().msec()) &&
                infoCreated <= QDateTime::currentDateTime());
        QCOMPARE(QDateTime::fromString(xmpValue(xmp, "xmp:CreateDate"), Qt::ISODate), infoCreated);
        QCOMPARE(xmpValue(xmp, "xmp:CreatorTool"), QStringLiteral("prjTalvenDLL"));
        QVERIFY(xmpValue(xmp, "pdf:Producer").startsWith(QStringLiteral("Qt ")));

        const QStringList fonts = pdf::run("pdffonts", {file}).split('\n', Qt::SkipEmptyParts);
        QVERIFY(fonts.size() > 2);
        for (const QString& font : fonts.mid(2)) {
            QVERIFY2(font.simplified().split(' ').contains(QStringLiteral("yes")) &&
                         font.mid(fonts[0].indexOf(QStringLiteral("emb")), 3).trimmed() ==
                             QStringLiteral("yes"),
                     qPrintable(font));
        }
    }

    // Patient details in the scripts hospitals use, printed into PDF and read back: each is text
    // in the file, in its own order (a right-to-left value read from the right: its full stop at
    // its end, the left), drawn as glyphs, not as the solid bars of a font without the script;
    // and a wrapped right-to-left value's lines end at the column's right edge, where they
    // begin. poppler reads shaped and right-to-left text glyph by glyph, in the glyphs'
    // compatibility forms: the words of a value are joined in page order and compared in NFKC.
    void scriptsOnThePage_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("allegedCase");
        QTest::addColumn<QString>("nameRead");
        QTest::addColumn<QString>("caseRead");
        QTest::newRow("Chinese") << QStringLiteral("王小明") << QStringLiteral("左臂骨折")
                                 << QStringLiteral("王小明") << QStringLiteral("左臂骨折");
        // Vowel signs drawn with their consonants are not read back by poppler.
        QTest::newRow("Devanagari") << QStringLiteral("राम कुमार") << QStringLiteral("चोट")
                                    << QStringLiteral("रामकुमार") << QStringLiteral("चोट");
        QTest::newRow("accents") << QStringLiteral("NÚÑEZ, JOSÉ")
                                 << QStringLiteral("Brûlure à l’épaule")
                                 << QStringLiteral("NÚÑEZ,JOSÉ")
                                 << QStringLiteral("Brûlureàl’épaule");
        QTest::newRow("Hebrew, full stop at its end")
            << QStringLiteral("COHEN, DAVID") << QStringLiteral("שבר ביד.")
            << QStringLiteral("COHEN,DAVID") << QStringLiteral("שברביד.");
        QTest::newRow("Arabic, wrapped")
            << QStringLiteral("HADDAD, SAMIR")
            << QStringLiteral("كسر في الذراع اليسرى مع كدمات متعددة في الساقين والظهر بعد سقوط من "
                              "دراجة نارية على طريق مبلل ليلا وجرح في الرأس طوله أربعة سنتيمترات "
                              "ونزيف خفيف من الأنف")
            << QStringLiteral("HADDAD,SAMIR") << QString();
    }
    void scriptsOnThePage() {
        if (!pdf::toolsAvailable()) {
            QSKIP("poppler-utils is not installed");
        }
        QFETCH(QString, name);
        QFETCH(QString, allegedCase);
        QFETCH(QString, nameRead);
        QFETCH(QString, caseRead);
        PdfFolder out;
        frmAnatomicalDiagram form;
        fillDetails(form);
        form.strPatientName = name;
        form.strAllegedCase = allegedCase;
        printReportPage(form, QStringLiteral("DR. TEST"));
        const QString file = out.backend->files().first();
        const QList<pdf::Word> words = pdf::words(file);
        const pdf::Word* nameLabel = pdf::find(words, "NAME:");
        const pdf::Word* caseLabel = pdf::find(words, "CASE:");
        const pdf::Word* dateLabel = pdf::find(words, "DATE");
        QVERIFY(nameLabel && caseLabel && dateLabel);
        // The value's words: right of its label, from its line down to the next item, left of
        // the right-hand column; lines top to bottom, each right to left for a right-to-left one.
        const auto valueWords = [&](const pdf::Word* label, double bottom) {
            QList<pdf::Word> value;
            for (const pdf::Word& word : words) {
                const double middle = word.box.center().y();
                if (middle >= label->box.top() && middle < bottom &&
                    word.box.left() > label->box.right() - 1 && word.box.left() < 8900 &&
                    word.box.left() > 400) {
                    value.append(word);
                }
            }
            return value;
        };
        const auto read = [&](QList<pdf::Word> value, bool rightToLeft) {
            std::stable_sort(
                value.begin(), value.end(), [&](const pdf::Word& a, const pdf::Word& b) {
                    if (qAbs(a.box.top() - b.box.top()) > 40) {
                        return a.box.top() < b.box.top();
                    }
                    return rightToLeft ? a.box.left() > b.box.left() : a.box.left() < b.box.left();
                });
            QString text;
            for (const pdf::Word& word : value) {
                QString glyphs = word.text.normalized(QString::NormalizationForm_KC);
                if (rightToLeft) {
                    std::reverse(glyphs.begin(), glyphs.end());
                }
                text += glyphs;
            }
            return text;
        };
        const pdf::Word* addressLabel = pdf::find(words, "ADDRESS:");
        QVERIFY(addressLabel);
        QCOMPARE(read(valueWords(nameLabel, addressLabel->box.top()), name.isRightToLeft()),
                 nameRead);
        const QList<pdf::Word> caseWords = valueWords(caseLabel, dateLabel->box.top());
        QVERIFY(!caseWords.isEmpty());
        if (!caseRead.isEmpty()) {
            QCOMPARE(read(caseWords, allegedCase.isRightToLeft()), caseRead);
        } else {
            // Wrapped: every line ends at the right edge of the left-hand column.
            QMap<int, double> lineRight;
            for (const pdf::Word& word : caseWords) {
                const int line = int(word.box.top() / 100);
                lineRight[line] = qMax(lineRight.value(line), word.box.right());
            }
            QVERIFY2(lineRight.size() >= 2, "the value was not wrapped");
            for (const double right : lineRight) {
                QVERIFY2(right > 9000 - 120 - 80 && right <= 9000 - 120 + 2,
                         qPrintable(QStringLiteral("a line ends at %1").arg(right)));
            }
        }

        // Rendered, the value is glyphs: thin strokes on white, not a solid bar.
        const QString png = out.dir.filePath(QStringLiteral("value"));
        const QRectF box = [&] {
            QRectF united;
            for (const pdf::Word& word : caseWords) {
                united = united.united(word.box);
            }
            return united;
        }();
        pdf::run(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-gray"),
                  QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-x"),
                  QString::number(int(box.left() / 10)), QStringLiteral("-y"),
                  QString::number(int(box.top() / 10)), QStringLiteral("-W"),
                  QString::number(int(box.width() / 10) + 1), QStringLiteral("-H"),
                  QString::number(int(box.height() / 10) + 1), file, png});
        const QImage rendered(png + QStringLiteral(".png"));
        QVERIFY(!rendered.isNull());
        int dark = 0;
        for (int y = 0; y < rendered.height(); ++y) {
            for (int x = 0; x < rendered.width(); ++x) {
                dark += qGray(rendered.pixel(x, y)) < 128;
            }
        }
        const double share = double(dark) / (rendered.width() * rendered.height());
        QVERIFY2(share > 0.03 && share < 0.4,
                 qPrintable(QStringLiteral("%1 of the value is dark").arg(share)));
    }

    // A character that no installed font has is printed as a visible replacement mark (and the
    // page routine names it to the physician), never as an empty box.
    void undrawableCharacterIsReplaced() {
        QStringList missing;
        const QString printed = printableText(QStringLiteral("DOE \U0010FFFD JOHN"), &missing);
        QCOMPARE(printed, QStringLiteral("DOE \uFFFD JOHN"));
        QCOMPARE(missing, QStringList{QStringLiteral("U+10FFFD")});
        // Every script of the table above is drawable.
        missing.clear();
        printableText(QStringLiteral("王小明 राम שבר كسر NÚÑEZ"), &missing);
        QCOMPARE(missing, QStringList());
    }

    void arialIsMetricCompatible() {
        QFont arial(QStringLiteral("Arial"));
        QCOMPARE(QFontInfo(arial).family(), QStringLiteral("Liberation Sans"));
    }
};

QTEST_MAIN(TstPrinter)
#include "tst_printer.moc"
