// The print buttons and Save, Print and Close on the shown editor window, with the embedded
// database and the recording printer: what is saved, what each print job holds, in which
// order, and what the physician is told.
#include "platform/toolkit/msg_box.h"
#include "platform/toolkit/printer.h"
#include "platform/toolkit/recording_printer.h"
#include "support/admissions.h"
#include "support/editor_fixture.h"

#include <QtTest>

using namespace talven;
using namespace talven::toolkit;

namespace {

using Op = PrinterOperation;

const QString FrontBackMissing = QStringLiteral("Front or Back View doesn't exist.");
const QString SideMissing = QStringLiteral("Side View doesn't exist.");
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
    MsgBoxResponder previousResponder;

    explicit PrintBench(double paperWidth = 12240, double paperHeight = 15840) {
        auto recording = std::make_unique<RecordingPrinterBackend>(paperWidth, paperHeight);
        printer = recording.get();
        previousPrinter = Printer().setBackend(std::move(recording));
        previousResponder = setMsgBoxResponder([this](const MsgBoxRequest& request) {
            asked.append(request);
            pointers.append(form ? form->MousePointer() : -1);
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

} // namespace

class TstPrintCommands : public QObject {
    Q_OBJECT
private slots:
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
        QCOMPARE(page.size(), 14);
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
        QTest::newRow("stored image, no vital signs") << false << true << false;
        QTest::newRow("no stored image") << true << false << false;
        QTest::newRow("cleared just before") << true << true << true;
    }
    void pagesThatCannotBePrinted() {
        QFETCH(bool, vitalSigns);
        QFETCH(bool, stored);
        QFETCH(bool, cleared);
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
        QCOMPARE(bench.prompts(), QStringList({SideMissing}));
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
