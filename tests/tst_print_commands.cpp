// The print buttons and Save, Print and Close on the shown editor window, with the embedded
// database and the recording printer: what is saved, what each print job holds, in which
// order, and what the physician is told.
#include "platform/printer/printer.h"
#include "platform/printer/recording_printer.h"
#include "platform/toolkit/msg_box.h"
#include "storage/scratch_file_lock.h"
#include "support/admissions.h"
#include "support/editor_fixture.h"

#include <QSqlDriver>
#include <QtTest>

#include <sqlite3.h>

using namespace talven;
using namespace talven::toolkit;

namespace {

using Op = PrinterOperation;

const QString FrontBackMissing = QStringLiteral("Front or Back View doesn't exist.");
const QString SideMissing = QStringLiteral("Side View doesn't exist.");
const QString NoVitalSigns = QStringLiteral(
    "No vital signs have been recorded for this admission yet, so the report cannot be printed.");
const QString NextPage =
    QStringLiteral("Click OK to print next page. Click CANCEL to cancel printing.");

QImage storedPicture(QColor colour) {
    QImage image(1000, 752, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Everything one test needs: the database with the fixture's admission, the recording printer
// and the scripted message box.
struct PrintBench {
    TestDatabase db;
    RecordingPrinterBackend* printer = nullptr;
    std::unique_ptr<PrinterBackend> previousPrinter;
    QList<MsgBoxRequest> asked;
    QList<int> pointers; // the window's pointer while each message was shown
    frmAnatomicalDiagram* form = nullptr;
    int answer = vbOK;
    std::function<void()> whileAsked; // what happens while the next message is shown
    MsgBoxResponder previousResponder;

    explicit PrintBench(double paperWidth = 12240, double paperHeight = 15840) {
        auto recording = std::make_unique<RecordingPrinterBackend>(paperWidth, paperHeight);
        printer = recording.get();
        previousPrinter = Printer().setBackend(std::move(recording));
        previousResponder = setMsgBoxResponder([this](const MsgBoxRequest& request) {
            asked.append(request);
            pointers.append(form ? form->MousePointer() : -1);
            if (whileAsked) {
                std::exchange(whileAsked, {})(); // once: a nested command would ask again
            }
            return answer;
        });
        objAD()->mvarIdNum = QStringLiteral("A-TEST-1");
        lendDatabase(db);
    }
    ~PrintBench() {
        setMsgBoxResponder(std::move(previousResponder));
        Printer().setBackend(std::move(previousPrinter));
    }
    bool seed(int vitalSigns = 1) {
        Admission admission{"A-TEST-1", "H-1"};
        admission.vitalSigns = vitalSigns;
        return seedAdmission(db, admission);
    }
    bool store(const QString& fileName, QColor colour) {
        return storeImage(db, QStringLiteral("A-TEST-1"), fileName, storedPicture(colour));
    }
    QStringList prompts() const {
        QStringList result;
        for (const MsgBoxRequest& request : asked) {
            result.append(request.prompt);
        }
        return result;
    }
    QList<QList<Op>> jobs() const { return printer->sentJobs(); }
    QVariant doctorOf(const QString& fileName) {
        const auto rows = db.rows(QStringLiteral("SELECT DoctorID FROM patient_data.tbpatientimage "
                                                 "WHERE IDNum = ? AND FileName = ?"),
                                  {QStringLiteral("A-TEST-1"), fileName});
        return rows.isEmpty() ? QVariant() : rows.first().first();
    }
};

// The colour of a page's picture (one colour throughout).
QColor pictureColour(const QList<Op>& job) {
    for (const Op& op : job) {
        if (op.kind == Op::Picture) {
            return op.picture.pixelColor(500, 376);
        }
    }
    return QColor();
}

void click(QWidget* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

// A red stroke across the canvas, as the physician draws it.
void drawOn(PictureBox* canvas) {
    const QPoint from = EditorFixture::at(3000, 3000);
    const QPoint to = EditorFixture::at(9000, 6000);
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    QTest::mouseMove(canvas, to);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
}

// A click, and more clicks of the same button that arrive while the first one's command is
// running: the timers fire in the first event pump the command lets run, as clicks still queued
// in the window system would.
void clickAndQueueMore(QWidget* button, int clicks) {
    for (int i = 1; i < clicks; ++i) {
        QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

// The stored bitmap of a file name of the fixture's admission.
QImage storedBitmap(TestDatabase& db, const QString& fileName) {
    const auto rows = db.rows(QStringLiteral("SELECT PatImage FROM patient_data.tbpatientimage "
                                             "WHERE IDNum = ? AND FileName = ?"),
                              {QStringLiteral("A-TEST-1"), fileName});
    QImage image;
    if (!rows.isEmpty()) {
        image.loadFromData(rows.first().first().toByteArray());
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TstPrintCommands : public QObject {
    Q_OBJECT
private slots:
    // Runs also after a failed test: the next test must not find this one's user object.
    void cleanup() { objAD()->setUser(nullptr); }

    // The whole page of a stored view with nothing changed: the operations in their order.
    void pageOfAStoredView() {
        PrintBench bench;
        QVERIFY2(bench.seed() && bench.store("FB_test", Qt::blue), qPrintable(bench.db.error));
        EditorFixture fx;
        QVERIFY(fx.ok);
        click(fx.form.cmdPrintFrontBack);

        QCOMPARE(bench.prompts(), QStringList());
        QCOMPARE(bench.jobs().size(), 1);
        const QList<Op> page = bench.jobs().first();
        QCOMPARE(page.size(), 15);
        QCOMPARE(page[0].text, QStringLiteral("VELDRA MEDICAL CENTER"));
        QCOMPARE(page[3].text, QStringLiteral("NAME:  DELA ROSA, MARCO  SANTOS"));
        QCOMPARE(page[4].text, QStringLiteral("BP:  120/80"));
        QCOMPARE(page[10].text, QStringLiteral("ANATOMICAL DIAGRAM"));
        QCOMPARE(page[11].kind, Op::Picture);
        QCOMPARE(page[11].position, QPointF(0, 4200));
        QCOMPARE(page[11].size, QSizeF(12000, 10000));
        QCOMPARE(pictureColour(page), QColor(Qt::blue));
        QCOMPARE(page[12].text, QStringLiteral("PREPARED BY:"));
        QCOMPARE(page[12].position, QPointF(4000, 14500));
        QCOMPARE(page[12].fontSize, 10.0);
        QCOMPARE(page[13].text, QStringLiteral("DR. ELENA MARSH"));
        QCOMPARE(page[13].position, QPointF(8000, 14500));
        // Under the last line, which row the page shows; this one has no save time.
        QCOMPARE(page[14].text, QStringLiteral("Stored version (no save time recorded) by DR-1"));
        QCOMPARE(page[14].position.x(), 4000.0);
        QVERIFY(page[14].position.y() > 14500 + 150);
        QCOMPARE(bench.printer->operations().last().kind, Op::EndJob);
        // The stored image was reloaded into the canvas, not saved again.
        QCOMPARE(fx.form.Picture1->Picture().image().pixelColor(10, 10), QColor(Qt::blue));
        QCOMPARE(bench.doctorOf("FB_test").toString(), QStringLiteral("DR-1"));
        QCOMPARE(fx.form.blnPrintFB, True);
        QCOMPARE(fx.form.MousePointer(), vbDefault);
        QVERIFY(fx.form.isVisible());
    }

    // On paper narrower than the picture box (A4) the box is made smaller to fit, its
    // proportions kept; the job carries the report's document information.
    void pageOnNarrowPaper() {
        PrintBench bench(11906, 16838);
        QVERIFY2(bench.seed() && bench.store("FB_test", Qt::blue), qPrintable(bench.db.error));
        EditorFixture fx;
        QVERIFY(fx.ok);
        click(fx.form.cmdPrintFrontBack);

        QCOMPARE(bench.jobs().size(), 1);
        const QList<Op> page = bench.jobs().first();
        QCOMPARE(page[11].kind, Op::Picture);
        QCOMPARE(page[11].position, QPointF(0, 4200));
        QVERIFY(qAbs(page[11].size.width() - 11906) < 0.01);
        QVERIFY(qAbs(page[11].size.height() - 11906 * 10000 / 12000.0) < 0.01);
        QCOMPARE(page[12].position, QPointF(4000, 14500));

        const DocumentInfo& info = bench.printer->jobDocumentInfo();
        QCOMPARE(info.title, QStringLiteral("Medical Examination Report"));
        QCOMPARE(info.author, QStringLiteral("DR. ELENA MARSH"));
        QCOMPARE(info.keywords, QStringList({QStringLiteral("DELA ROSA, MARCO  SANTOS"),
                                             QStringLiteral("A-TEST-1")}));
        QCOMPARE(info.describedDate, QDateTime(QDate(2026, 12, 22), QTime(9, 35)));
        QCOMPARE(info.version, QStringLiteral("Stored version (no save time recorded) by DR-1"));
    }

    // The page names the stored row it shows, by its save time and DoctorID, in one small line
    // under the employee's name, however many lines the name takes, and within the printable
    // area; the job's document information says the same. Nothing else moves.
    void pageSaysWhichVersionItShows_data() {
        QTest::addColumn<QString>("employee");
        QTest::newRow("short name") << QStringLiteral("DR. ELENA MARSH");
        QTest::newRow("name over many lines") << QString(40, u'W').repeated(12);
    }
    void pageSaysWhichVersionItShows() {
        QFETCH(QString, employee);
        PrintBench bench;
        QVERIFY2(bench.seed() && bench.store("FB_test", Qt::blue), qPrintable(bench.db.error));
        QVERIFY(bench.db.run(QStringLiteral("UPDATE patient_data.tbpatientimage SET TransDate = "
                                            "'2026-12-26 10:15:03', DoctorID = 'DR-2'")));
        lendDatabase(bench.db, QStringLiteral("DR-7"), employee);
        EditorFixture fx;
        QVERIFY(fx.ok);
        click(fx.form.cmdPrintFrontBack);

        QCOMPARE(bench.jobs().size(), 1);
        const QList<Op> page = bench.jobs().first();
        const QString version = QStringLiteral("Stored version saved 26 Dec 2026 10:15:03 by DR-2");
        QCOMPARE(page.last().text, version);
        QCOMPARE(page[11].position, QPointF(0, 4200));
        QCOMPARE(page[12].position, QPointF(4000, 14500));
        double lowest = 0;
        for (int i = 13; i < page.size() - 1; ++i) {
            lowest = std::max(lowest, page[i].position.y());
        }
        QVERIFY2(page.last().position.y() > lowest, qPrintable(QString::number(lowest)));
        QVERIFY(page.last().position.y() < Printer().ScaleHeight());
        QCOMPARE(page.last().fontSize, 7.0);
        QCOMPARE(bench.printer->jobDocumentInfo().version, version);
        QVERIFY(bench.printer->jobDocumentInfo().subject.endsWith(version));
    }

    // Unsaved drawing is saved with the employee's code, reloaded and printed; it then counts
    // as saved.
    void unsavedDrawingIsSavedFirst() {
        PrintBench bench;
        QVERIFY2(bench.seed() && bench.store("FB_test", Qt::blue), qPrintable(bench.db.error));
        EditorFixture fx;
        QVERIFY(fx.ok);
        click(fx.form.btnRed1);
        drawOn(fx.form.Picture1);
        QCOMPARE(fx.form.blnChangedFB, True);
        const QImage drawn = fx.form.Picture1->Image().image();

        click(fx.form.cmdPrintFrontBack);
        QCOMPARE(bench.prompts(), QStringList());
        QCOMPARE(bench.doctorOf("FB_test").toString(), QStringLiteral("DR-7"));
        QCOMPARE(bench.jobs().size(), 1);
        QImage printed;
        const QList<Op> page = bench.jobs().first();
        for (const Op& op : page) {
            if (op.kind == Op::Picture) {
                printed = op.picture;
            }
        }
        QCOMPARE(printed.convertToFormat(QImage::Format_RGB32),
                 drawn.convertToFormat(QImage::Format_RGB32));
        QCOMPARE(fx.form.blnChangedFB, False);
    }

    void pagesThatCannotBePrinted_data() {
        QTest::addColumn<bool>("vitalSigns");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<QString>("message");
        QTest::newRow("stored image, no vital signs") << false << true << false << NoVitalSigns;
        QTest::newRow("no stored image") << true << false << false << SideMissing;
        QTest::newRow("cleared just before") << true << true << true << SideMissing;
    }
    void pagesThatCannotBePrinted() {
        QFETCH(bool, vitalSigns);
        QFETCH(bool, stored);
        QFETCH(bool, cleared);
        QFETCH(QString, message);
        PrintBench bench;
        QVERIFY2(bench.seed(vitalSigns ? 1 : 0), qPrintable(bench.db.error));
        if (stored) {
            QVERIFY(bench.store("SIDE_test", Qt::green));
        }
        EditorFixture fx;
        QVERIFY(fx.ok);
        bench.form = &fx.form;
        if (cleared) {
            click(fx.form.cmdSide);
            click(fx.form.cmdClear);
        }
        click(fx.form.cmdPrintSide);
        QCOMPARE(bench.prompts(), QStringList({message}));
        // The page routine tells with the hourglass still up; a cleared view is refused at once.
        QCOMPARE(bench.pointers.first(), cleared ? vbDefault : vbHourglass);
        QCOMPARE(bench.asked.first().title, QStringLiteral("Message"));
        QCOMPARE(bench.asked.first().buttons, vbOKOnly + vbInformation);
        QVERIFY(bench.printer->operations().isEmpty());
        QCOMPARE(fx.form.blnPrintSide, True);
        QCOMPARE(fx.form.MousePointer(), vbDefault);
        // A cleared view is only deleted at the next save.
        QCOMPARE(bench.doctorOf("SIDE_test").isValid(), stored);
    }

    // Save, Print and Close on an admission without vital signs saves the drawing, prints
    // nothing and says why before the window closes.
    void savePrintAndCloseWithoutVitalSigns() {
        PrintBench bench;
        QVERIFY2(bench.seed(0), qPrintable(bench.db.error));
        EditorFixture fx;
        QVERIFY(fx.ok);
        bench.form = &fx.form;
        drawOn(fx.form.Picture1);
        click(fx.form.cmdSavePrintClose);
        QTRY_VERIFY_WITH_TIMEOUT(!fx.form.isLoaded(), 10000);
        QCOMPARE(bench.prompts(), QStringList({NoVitalSigns}));
        QVERIFY(bench.jobs().isEmpty());
        QVERIFY(bench.doctorOf("FB_test").isValid());
    }

    // The caption names the patient and the admission as soon as the report's query finds
    // them (once the admission has vital signs, whatever images it has), and the admission
    // alone until then; a save tries again.
    void captionNamesThePatient_data() {
        QTest::addColumn<int>("vitalSigns");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("recordedWhileOpen");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("afterSave");
        const QString named =
            QStringLiteral("Anatomical Diagram - DELA ROSA, MARCO SANTOS - Admission A-TEST-1");
        const QString admissionOnly = QStringLiteral("Anatomical Diagram - Admission A-TEST-1");
        QTest::newRow("front/back stored") << 1 << "FB_test" << false << named << named;
        QTest::newRow("nothing stored yet") << 1 << QString() << false << named << named;
        QTest::newRow("no vital signs")
            << 0 << "FB_test" << false << admissionOnly << admissionOnly;
        QTest::newRow("vital signs recorded while open")
            << 0 << QString() << true << admissionOnly << named;
    }
    void captionNamesThePatient() {
        QFETCH(int, vitalSigns);
        QFETCH(QString, stored);
        QFETCH(bool, recordedWhileOpen);
        QFETCH(QString, caption);
        QFETCH(QString, afterSave);
        PrintBench bench;
        QVERIFY2(bench.seed(vitalSigns), qPrintable(bench.db.error));
        if (!stored.isEmpty()) {
            QVERIFY(bench.store(stored, Qt::blue));
        }
        EditorFixture fx;
        QVERIFY(fx.ok);
        QCOMPARE(fx.form.windowTitle(), caption);
        if (recordedWhileOpen) {
            QVERIFY(bench.db.run(QStringLiteral("INSERT INTO station.tbNurseVitalSigns (idnum, "
                                                "TransDate, BP) VALUES (?, ?, ?)"),
                                 {QStringLiteral("A-TEST-1"), QStringLiteral("2026-12-22 09:35:00"),
                                  QStringLiteral("120/80")}));
        }
        drawOn(fx.form.Picture1);
        click(fx.form.cmdSave);
        QTRY_COMPARE_WITH_TIMEOUT(fx.form.blnDirty, False, 10000);
        QCOMPARE(fx.form.windowTitle(), afterSave);
    }

    // Details that cannot be read (the query fails) leave the admission number alone in the
    // caption, and the window opens as usual.
    void captionWhenTheDetailsCannotBeRead() {
        PrintBench bench;
        QVERIFY2(bench.seed(1) && bench.store("FB_test", Qt::blue), qPrintable(bench.db.error));
        QVERIFY(bench.db.run(QStringLiteral("DROP TABLE station.tbNurseVitalSigns")));
        EditorFixture fx;
        QVERIFY(fx.ok);
        QCOMPARE(fx.form.windowTitle(), QStringLiteral("Anatomical Diagram - Admission A-TEST-1"));
    }

    // A character no installed font has prints as a replacement mark, and the physician is
    // told once which it was, not again at the next page.
    void unprintableCharactersAreToldOnce() {
        PrintBench bench;
        QVERIFY2(bench.seed() && bench.store("FB_test", Qt::blue), qPrintable(bench.db.error));
        QVERIFY(bench.db.run(QStringLiteral("UPDATE patient_data.tbmaster SET firstname = ?"),
                             {QStringLiteral("MAR\U0010FFFDCO")}));
        EditorFixture fx;
        QVERIFY(fx.ok);
        click(fx.form.cmdPrintFrontBack);
        click(fx.form.cmdPrintFrontBack);
        QCOMPARE(bench.jobs().size(), 2);
        QCOMPARE(bench.asked.size(), 1);
        QVERIFY2(bench.asked.first().prompt.contains(QStringLiteral("U+10FFFD")),
                 qPrintable(bench.asked.first().prompt));
        bool replaced = false;
        const QList<QList<Op>> jobs = bench.jobs();
        for (const Op& op : jobs.first()) {
            QVERIFY(!op.text.contains(QStringLiteral("\U0010FFFD")));
            replaced = replaced || op.text.contains(QStringLiteral("MAR\uFFFDCO"));
        }
        QVERIFY(replaced);
    }

    void severalVitalSignRecordsPrintOnePage() {
        PrintBench bench;
        QVERIFY2(bench.seed(3) && bench.store("FB_test", Qt::blue), qPrintable(bench.db.error));
        EditorFixture fx;
        QVERIFY(fx.ok);
        click(fx.form.cmdPrintFrontBack);
        QCOMPARE(bench.jobs().size(), 1);
    }

    // Save, Print and Close: which pages print, whether the question comes, and that the
    // window closes.
    void savePrintAndClose_data() {
        QTest::addColumn<bool>("frontBack");
        QTest::addColumn<bool>("side");
        QTest::addColumn<bool>("clearFrontBack");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QList<QColor>>("pages");
        QTest::addColumn<bool>("asked");
        const QColor fb(Qt::blue), sd(Qt::green);
        QTest::newRow("both, OK") << true << true << false << vbOK << QList<QColor>{fb, sd} << true;
        QTest::newRow("both, Cancel")
            << true << true << false << vbCancel << QList<QColor>{fb} << true;
        QTest::newRow("only the side view")
            << false << true << false << vbOK << QList<QColor>{sd} << false;
        QTest::newRow("front/back cleared first")
            << true << true << true << vbOK << QList<QColor>{sd} << false;
        QTest::newRow("only the front/back view")
            << true << false << false << vbOK << QList<QColor>{fb} << false;
        QTest::newRow("no stored view")
            << false << false << false << vbOK << QList<QColor>{} << false;
    }
    void savePrintAndClose() {
        QFETCH(bool, frontBack);
        QFETCH(bool, side);
        QFETCH(bool, clearFrontBack);
        QFETCH(int, answer);
        QFETCH(QList<QColor>, pages);
        QFETCH(bool, asked);
        PrintBench bench;
        bench.answer = answer;
        QVERIFY2(bench.seed(), qPrintable(bench.db.error));
        if (frontBack) {
            QVERIFY(bench.store("FB_test", Qt::blue));
        }
        if (side) {
            QVERIFY(bench.store("SIDE_test", Qt::green));
        }
        EditorFixture fx;
        QVERIFY(fx.ok);
        if (clearFrontBack) {
            click(fx.form.cmdClear);
        }
        click(fx.form.cmdSavePrintClose);

        QCOMPARE(bench.prompts(), asked ? QStringList{NextPage} : QStringList{});
        if (asked) {
            QCOMPARE(bench.asked.first().title, QStringLiteral("Anatomical Diagram Printing"));
            QCOMPARE(bench.asked.first().buttons, vbOKCancel);
        }
        QList<QColor> printed;
        for (const QList<Op>& job : bench.jobs()) {
            printed.append(pictureColour(job));
        }
        QCOMPARE(printed, pages);
        QTRY_VERIFY(!fx.form.isLoaded());
        if (clearFrontBack) {
            QVERIFY(!bench.doctorOf("FB_test").isValid());
        }
    }

    // A failure of the printer or the database is shown with its description; the window,
    // its drawing and its flags stay, the pointer is back, no job is left open.
    void failuresLeaveTheWindowAsItWas_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("no default printer") << "ready"
                                            << "no printer here";
        QTest::newRow("job refused") << "end"
                                     << "job refused";
        QTest::newRow("paper too wide") << "wide"
                                        << "Overflow";
        QTest::newRow("details query fails") << "query"
                                             << "tbNurseVitalSigns";
    }
    void failuresLeaveTheWindowAsItWas() {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        PrintBench bench(failure == "wide" ? 50000 : 12240);
        QVERIFY2(bench.seed() && bench.store("FB_test", Qt::blue), qPrintable(bench.db.error));
        if (failure == "ready") {
            bench.printer->failAt(Op::StartJob, message);
        } else if (failure == "end") {
            bench.printer->failAt(Op::EndJob, message);
        }
        EditorFixture fx;
        QVERIFY(fx.ok);
        if (failure == "query") {
            QVERIFY(bench.db.run("DROP TABLE station.tbNurseVitalSigns"));
        }
        for (CommandButton* command : {fx.form.cmdPrintFrontBack, fx.form.cmdSavePrintClose}) {
            bench.asked.clear();
            click(fx.form.btnRed1);
            drawOn(fx.form.Picture2);
            const QImage drawn = fx.form.Picture2->Image().image();
            click(command);
            QCOMPARE(bench.asked.size(), 1);
            QVERIFY2(bench.asked.first().prompt.contains(message, Qt::CaseInsensitive),
                     qPrintable(bench.asked.first().prompt));
            QCOMPARE(bench.asked.first().buttons, vbOKOnly + vbCritical);
            QVERIFY(bench.jobs().isEmpty());
            QVERIFY(fx.form.isVisible());
            QCOMPARE(fx.form.MousePointer(), vbDefault);
            QCOMPARE(fx.form.Picture2->Image().image(), drawn);
            if (failure == "ready") {
                // Without a printer nothing is saved for the pages that cannot be printed.
                QCOMPARE(fx.form.blnDirty, True);
                QCOMPARE(fx.form.blnChangedSide, True);
                QVERIFY(!bench.doctorOf("SIDE_test").isValid());
            }
        }
        // Once the printer works again, the next page prints as usual.
        bench.printer->failAt(Op::StartJob, QString());
        if (failure == "ready" || failure == "end") {
            bench.printer->failAt(Op::EndJob, QString());
            click(fx.form.cmdPrintFrontBack);
            QCOMPARE(bench.jobs().size(), 1);
        }
    }

    // Printing one view saves that view only; whatever is unsaved on the other (a drawing, a
    // clear) keeps the window dirty, so Exit asks, and Yes stores it.
    void printingOneViewKeepsTheOthersChanges_data() {
        QTest::addColumn<bool>("printFrontBack");
        QTest::addColumn<bool>("clearOther");
        QTest::newRow("print front/back, side drawn") << true << false;
        QTest::newRow("print side, front/back drawn") << false << false;
        QTest::newRow("print front/back, side cleared") << true << true;
        QTest::newRow("print side, front/back cleared") << false << true;
    }
    void printingOneViewKeepsTheOthersChanges() {
        QFETCH(bool, printFrontBack);
        QFETCH(bool, clearOther);
        PrintBench bench;
        QVERIFY2(bench.seed() && bench.store("FB_test", Qt::blue) &&
                     bench.store("SIDE_test", Qt::green),
                 qPrintable(bench.db.error));
        EditorFixture fx;
        QVERIFY(fx.ok);
        frmAnatomicalDiagram& f = fx.form;
        click(f.btnRed1);
        PictureBox* printed = printFrontBack ? f.Picture1 : f.Picture2;
        PictureBox* other = printFrontBack ? f.Picture2 : f.Picture1;
        const QString otherName =
            printFrontBack ? QStringLiteral("SIDE_test") : QStringLiteral("FB_test");
        for (PictureBox* canvas : {printed, other}) {
            click(canvas == f.Picture1 ? f.cmdFrontBack : f.cmdSide);
            if (canvas == other && clearOther) {
                click(f.cmdClear);
            } else {
                drawOn(canvas);
            }
        }
        const QImage otherShown = other->raster().copy();
        click(printFrontBack ? f.cmdPrintFrontBack : f.cmdPrintSide);
        QCOMPARE(bench.jobs().size(), 1);
        QCOMPARE(f.blnDirty, True);

        bench.answer = vbYes;
        click(f.cmdExit);
        QCOMPARE(bench.prompts(),
                 QStringList{QStringLiteral("Do you want to save the changes before closing the "
                                            "application?")});
        QTRY_VERIFY(!f.isLoaded());
        if (clearOther) {
            QVERIFY(!bench.doctorOf(otherName).isValid());
        } else {
            QCOMPARE(storedBitmap(bench.db, otherName),
                     otherShown.convertToFormat(QImage::Format_RGB32));
        }
    }

    // Without a printer the print buttons save nothing, also of the view being printed: it
    // stays changed, and the window dirty.
    void noPrinterSavesNothing_data() {
        QTest::addColumn<bool>("frontBack");
        QTest::newRow("front/back") << true;
        QTest::newRow("side") << false;
    }
    void noPrinterSavesNothing() {
        QFETCH(bool, frontBack);
        PrintBench bench;
        QVERIFY2(bench.seed() && bench.store("FB_test", Qt::blue) &&
                     bench.store("SIDE_test", Qt::green),
                 qPrintable(bench.db.error));
        bench.printer->failAt(Op::StartJob, QStringLiteral("no printer here"));
        EditorFixture fx;
        QVERIFY(fx.ok);
        frmAnatomicalDiagram& f = fx.form;
        click(frontBack ? f.cmdFrontBack : f.cmdSide);
        drawOn(frontBack ? f.Picture1 : f.Picture2);
        click(frontBack ? f.cmdPrintFrontBack : f.cmdPrintSide);
        QCOMPARE(bench.asked.size(), 1);
        QVERIFY(bench.asked.first().prompt.contains(QStringLiteral("no printer here")));
        QCOMPARE(bench.doctorOf(frontBack ? "FB_test" : "SIDE_test").toString(),
                 QStringLiteral("DR-1"));
        QCOMPARE(frontBack ? f.blnChangedFB : f.blnChangedSide, True);
        QCOMPARE(f.blnDirty, True);
    }

    // A stored image that cannot be read at print time prints no page: its load failure and the
    // missing-view message are shown, and the canvas's previous picture is not printed under the
    // patient's header. Save, Print and Close skips that page.
    void unreadableStoredImagePrintsNoPage() {
        PrintBench bench;
        QVERIFY2(bench.seed() && bench.store("SIDE_test", Qt::green), qPrintable(bench.db.error));
        EditorFixture fx;
        QVERIFY(fx.ok);
        QVERIFY(bench.db.run(QStringLiteral("INSERT INTO patient_data.tbpatientimage (IDNum, "
                                            "FileName, DoctorID, PatImage) VALUES (?, ?, ?, ?)"),
                             {QStringLiteral("A-TEST-1"), QStringLiteral("FB_test"),
                              QStringLiteral("DR-1"), QByteArray("BM not a bitmap at all")}));
        click(fx.form.cmdPrintFrontBack);
        QCOMPARE(bench.asked.size(), 2);
        QCOMPARE(bench.asked.last().prompt, FrontBackMissing);
        QVERIFY(bench.jobs().isEmpty());
        QCOMPARE(fx.form.MousePointer(), vbDefault);

        bench.asked.clear();
        click(fx.form.cmdSavePrintClose);
        QVERIFY(!bench.prompts().contains(NextPage));
        QCOMPARE(bench.jobs().size(), 1);
        QCOMPARE(pictureColour(bench.jobs().first()), QColor(Qt::green));
        QTRY_VERIFY(!fx.form.isLoaded());
    }

    // One click runs a command once: clicks queued behind the first, which the command's event
    // pumps let in, are dropped (and so are access keys), so each page prints once and the
    // question between the pages comes once.
    void queuedClicksRunACommandOnce_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("jobs");
        QTest::addColumn<int>("questions");
        QTest::newRow("double click on Save, Print and Close")
            << "cmdSavePrintClose" << 2 << 2 << 1;
        QTest::newRow("triple click on a print button") << "cmdPrintFrontBack" << 3 << 1 << 0;
    }
    void queuedClicksRunACommandOnce() {
        QFETCH(QString, button);
        QFETCH(int, clicks);
        QFETCH(int, jobs);
        QFETCH(int, questions);
        PrintBench bench;
        QVERIFY2(bench.seed() && bench.store("FB_test", Qt::blue) &&
                     bench.store("SIDE_test", Qt::green),
                 qPrintable(bench.db.error));
        EditorFixture fx;
        QVERIFY(fx.ok);
        frmAnatomicalDiagram& f = fx.form;
        click(f.cmdPrintSide); // printed once before, as in the ward
        QCOMPARE(bench.jobs().size(), 1);
        drawOn(f.Picture1);
        auto* target = f.findChild<QWidget*>(button);
        QVERIFY(target);
        // Access keys of the commands pressed while the command is still asking do nothing.
        bench.whileAsked = [&f] {
            for (const Qt::Key key : {Qt::Key_A, Qt::Key_S, Qt::Key_X}) {
                QTest::keyClick(f.windowHandle(), key, Qt::AltModifier);
            }
        };
        clickAndQueueMore(target, clicks);
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
        QCOMPARE(bench.jobs().size(), 1 + jobs);
        QCOMPARE(bench.prompts().count(NextPage), questions);
        QCOMPARE(bench.prompts().size(), questions);
    }

    // Drawing that reaches a canvas after its image was read for a save (handled at a question
    // the save asks, or queued while the database wrote) is not in what was stored, and stays
    // unsaved: the row holds the image as read, the view stays changed, the window dirty, its
    // draft kept; no command closes the window or puts the stored image over it, and the
    // physician is told why the command stopped.
    void drawingDuringASaveStaysUnsaved_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("when");
        QTest::addColumn<bool>("told");
        QTest::addColumn<int>("jobs");
        QTest::newRow("Save, at the replace question") << "cmdSave"
                                                       << "question" << false << 0;
        QTest::newRow("Exit Yes, at the replace question") << "cmdExit"
                                                           << "question" << true << 0;
        QTest::newRow("Exit Yes, queued during the write") << "cmdExit"
                                                           << "write" << true << 0;
        QTest::newRow("Exit Yes, begun during the write and still drawn")
            << "cmdExit"
            << "write, held" << true << 0;
        QTest::newRow("Save, Print and Close, at the replace question") << "cmdSavePrintClose"
                                                                        << "question" << true << 0;
        QTest::newRow("Save, Print and Close, queued during the write") << "cmdSavePrintClose"
                                                                        << "write" << true << 0;
        QTest::newRow("print button, at the replace question") << "cmdPrintFrontBack"
                                                               << "question" << true << 0;
    }
    void drawingDuringASaveStaysUnsaved() {
        QFETCH(QString, command);
        QFETCH(QString, when);
        QFETCH(bool, told);
        QFETCH(int, jobs);
        PrintBench bench;
        QVERIFY2(bench.seed() && bench.store("FB_test", Qt::blue), qPrintable(bench.db.error));
        EditorFixture fx;
        QVERIFY(fx.ok);
        frmAnatomicalDiagram& f = fx.form;
        PictureBox* canvas = f.Picture1;
        drawOn(canvas);
        // The late stroke: a line across the lower part of the canvas.
        const QPoint from = EditorFixture::at(3000, 9000);
        const QPoint to = EditorFixture::at(9000, 9000);
        const QPoint middle = EditorFixture::at(6000, 9000);
        if (when == QLatin1String("question")) {
            QVERIFY(bench.db.run(QStringLiteral("UPDATE patient_data.tbpatientimage SET "
                                                "DoctorID = 'DR-OTHER', TransDate = "
                                                "'2026-12-26 09:41:00' WHERE FileName = "
                                                "'FB_test'")));
        } else {
            // Posted from inside the database's write, as pointer input arriving while the
            // window waits on it.
            sqlite3* handle =
                *static_cast<sqlite3* const*>(bench.db.db().driver()->handle().constData());
            static QPointer<QWidget> target;
            static bool released = true;
            target = canvas;
            released = when == QLatin1String("write");
            QCOMPARE(sqlite3_create_function(
                         handle, "late_stroke", 0, SQLITE_UTF8, nullptr,
                         [](sqlite3_context* context, int, sqlite3_value**) {
                             const QPointF a = EditorFixture::at(3000, 9000);
                             const QPointF b = EditorFixture::at(9000, 9000);
                             const auto post = [](QEvent::Type type, QPointF at,
                                                  Qt::MouseButton button, Qt::MouseButtons held) {
                                 QCoreApplication::postEvent(
                                     target, new QMouseEvent(type, at, target->mapToGlobal(at),
                                                             button, held, {}));
                             };
                             post(QEvent::MouseMove, a, Qt::NoButton, Qt::NoButton);
                             post(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
                             post(QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
                             if (released) {
                                 post(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
                             }
                             sqlite3_result_int(context, 0);
                         },
                         nullptr, nullptr),
                     SQLITE_OK);
            QVERIFY(bench.db.run(QStringLiteral("CREATE TRIGGER patient_data.late_stroke AFTER "
                                                "UPDATE ON tbpatientimage BEGIN SELECT "
                                                "late_stroke(); END")));
        }
        QStringList asked;
        const MsgBoxResponder previous = setMsgBoxResponder([&](const MsgBoxRequest& request) {
            asked.append(request.prompt);
            if (request.prompt.contains(QStringLiteral("after this window opened them"))) {
                const auto send = [canvas](QEvent::Type type, QPoint at, Qt::MouseButton button,
                                           Qt::MouseButtons held) {
                    QMouseEvent event(type, at, canvas->mapToGlobal(QPointF(at)), button, held, {});
                    QApplication::sendEvent(canvas, &event);
                };
                send(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
                send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
                send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
                send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
            }
            const int buttons = request.buttons & 7;
            return buttons == vbYesNo || buttons == vbYesNoCancel ? vbYes : vbOK;
        });
        const auto restore = qScopeGuard([&] { setMsgBoxResponder(previous); });
        click(f.findChild<QWidget*>(command));
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }

        QVERIFY2(f.isLoaded() && f.isVisible(), qPrintable(asked.join(u'|')));
        QCOMPARE(f.blnChangedFB, True);
        QCOMPARE(f.blnDirty, True);
        QVERIFY2(EditorFixture::pixelAt(canvas, 6000, 9000) == QColor(Qt::black),
                 qPrintable(asked.join(u'|')));
        const QImage stored = storedBitmap(bench.db, QStringLiteral("FB_test"));
        QCOMPARE(bench.doctorOf(QStringLiteral("FB_test")).toString(), QStringLiteral("DR-7"));
        QCOMPARE(stored.pixelColor(middle), QColor(Qt::blue));
        QCOMPARE(stored.pixelColor(EditorFixture::at(9000, 6000)), QColor(Qt::black));
        const QString notStored = QStringLiteral("is not stored yet");
        QCOMPARE(asked.filter(notStored).size(), told ? 1 : 0);
        QCOMPARE(bench.jobs().size(), jobs);
        // Kept for the next opening: the draft holds it, and Exit asks.
        f.writeDraftsNow();
        QVERIFY(!QDir(talven::os::systemDirectory() + QStringLiteral("/drafts"))
                     .entryList(QDir::Files)
                     .isEmpty());
        asked.clear();
        setMsgBoxResponder([&](const MsgBoxRequest& request) {
            asked.append(request.prompt);
            return vbCancel;
        });
        click(f.cmdExit);
        QCOMPARE(asked, QStringList{QStringLiteral("Do you want to save the changes before "
                                                   "closing the application?")});
    }

    // A print button clicked twice while Save runs (its event pump lets the clicks in) prints
    // once, after the save.
    void buttonClickedTwiceDuringACommandRunsOnceAfterIt() {
        PrintBench bench;
        QVERIFY2(bench.seed() && bench.store("FB_test", Qt::blue), qPrintable(bench.db.error));
        EditorFixture fx;
        QVERIFY(fx.ok);
        drawOn(fx.form.Picture1);
        QVariant doctorWhenPrinted;
        for (int i = 0; i < 2; ++i) {
            QTimer::singleShot(0, fx.form.cmdPrintFrontBack, [&] {
                click(fx.form.cmdPrintFrontBack);
                QCOMPARE(bench.jobs().size(), 0); // not while the save runs
            });
        }
        click(fx.form.cmdSave);
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
        QCOMPARE(bench.prompts(), QStringList());
        QCOMPARE(bench.jobs().size(), 1);
        QCOMPARE(bench.doctorOf(QStringLiteral("FB_test")).toString(), QStringLiteral("DR-7"));
        QCOMPARE(fx.form.blnDirty, False);
    }

    // A print command's reload that fails for a passing reason (here its scratch file is held
    // by another editor) is told and prints no page, but says nothing of the opening: the view
    // was read then, so its next save asks no question about an image the window never read.
    void failedPrintReloadIsNoFailedOpening() {
        PrintBench bench;
        QVERIFY2(bench.seed() && bench.store("FB_test", Qt::blue), qPrintable(bench.db.error));
        EditorFixture fx;
        QVERIFY(fx.ok);
        {
            const ScratchFileLock held(fx.form.strDrive + QStringLiteral("\\FB_test.bmp"));
            click(fx.form.cmdPrintFrontBack);
        }
        QCOMPARE(bench.asked.size(), 2);
        QCOMPARE(bench.asked.last().prompt, FrontBackMissing);
        QVERIFY(bench.jobs().isEmpty());
        bench.asked.clear();
        drawOn(fx.form.Picture1);
        click(fx.form.cmdSave);
        QCOMPARE(bench.prompts(), QStringList());
        QCOMPARE(bench.doctorOf(QStringLiteral("FB_test")).toString(), QStringLiteral("DR-7"));
        QCOMPARE(fx.form.blnDirty, False);
    }

    // The note being typed is printed: the print button stamps it, saves the view and prints it.
    void noteBeingTypedIsPrinted() {
        PrintBench bench;
        QVERIFY2(bench.seed() && bench.store("FB_test", Qt::white), qPrintable(bench.db.error));
        EditorFixture fx;
        QVERIFY(fx.ok);
        frmAnatomicalDiagram& f = fx.form;
        click(f.btnRed1);
        click(f.btnText1);
        QTest::mouseClick(f.Picture1, Qt::LeftButton, {}, EditorFixture::at(3000, 3000));
        QTest::keyClicks(f.Picture1, QStringLiteral("Laceration"));
        click(f.cmdPrintFrontBack);
        QCOMPARE(bench.jobs().size(), 1);
        QVERIFY(!f.lblText);
        QImage printed;
        const QList<Op> page = bench.jobs().first();
        for (const Op& op : page) {
            if (op.kind == Op::Picture) {
                printed = op.picture.convertToFormat(QImage::Format_RGB32);
            }
        }
        QCOMPARE(printed, storedBitmap(bench.db, QStringLiteral("FB_test")));
        QCOMPARE(printed, f.Picture1->raster().convertToFormat(QImage::Format_RGB32));
        int red = 0;
        for (int y = 190; y < 240; ++y) {
            for (int x = 190; x < 320; ++x) {
                const QColor c = printed.pixelColor(x, y);
                red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
            }
        }
        QVERIFY2(red > 20, qPrintable(QString::number(red)));
    }

    // A print path whose save fails: the save's message, no page, the window open with the
    // drawing (not the old stored image).
    void savePrintAndCloseWithAFailedSave() {
        PrintBench bench;
        QVERIFY2(bench.seed() && bench.store("FB_test", Qt::blue), qPrintable(bench.db.error));
        EditorFixture fx;
        QVERIFY(fx.ok);
        click(fx.form.btnRed1);
        drawOn(fx.form.Picture1);
        const QImage drawn = fx.form.Picture1->Image().image();
        QVERIFY(bench.db.run("DROP TABLE patient_data.tbpatientimage"));
        for (CommandButton* command : {fx.form.cmdPrintFrontBack, fx.form.cmdSavePrintClose}) {
            bench.asked.clear();
            click(command);
            QCOMPARE(bench.asked.size(), 1);
            QVERIFY(bench.printer->operations().isEmpty());
            QVERIFY(fx.form.isVisible());
            QCOMPARE(fx.form.Picture1->Image().image(), drawn);
            QCOMPARE(fx.form.blnChangedFB, True);
            QCOMPARE(fx.form.MousePointer(), vbDefault);
        }
    }
};

QTEST_MAIN(TstPrintCommands)
#include "tst_print_commands.moc"
