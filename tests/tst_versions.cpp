// The earlier versions window: opened with its key on the view shown, the history's entries
// newest first, one chosen shown full size, printed as the report page marked as an earlier
// version, put back on the canvas as unsaved, undoable drawing that Save stores as a new
// version; a database without the history says so once.
#include "editor/versions/versions_window.h"
#include "platform/printer/pdf_printer.h"
#include "platform/printer/printer.h"
#include "platform/toolkit/picture_files.h"
#include "storage/patient_image_store.h"
#include "support/admissions.h"
#include "support/backends.h"
#include "support/editor_fixture.h"
#include "support/message_recorder.h"
#include "support/pdf_reader.h"
#include "support/sqlite_history.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <functional>
#include <mutex>

using namespace talven;
using namespace talven::toolkit;

namespace {

// Each test function its own admission: the server's history outlives a test.
QString admission() {
    return QStringLiteral("V-%1").arg(qHash(QByteArray(QTest::currentTestFunction())) % 10000);
}

// Installs the history as the sample host's embedded database does (SQLite); on the server it
// is installed already and only this admission's rows are started afresh.
bool installHistory(TestDatabase& db) {
    if (db.kind() != TestDatabase::Kind::Sqlite) {
        return db.run(QStringLiteral("DELETE FROM patient_data.tbpatientimage WHERE IDNum = ?"),
                      {admission()});
    }
    return installSqliteHistory(db);
}

// The admission with its patient and vital signs, which the report page prints; on the server
// this admission's rows of an earlier run go first.
bool seedThisAdmission(TestDatabase& db) {
    const QString idNum = admission();
    const QString hospNum = QStringLiteral("H") + idNum;
    for (const char* statement : {"DELETE FROM patient_data.tbpatient WHERE idnum = ?",
                                  "DELETE FROM patient_data.tbpatienthistory WHERE idnum = ?",
                                  "DELETE FROM station.tbNurseVitalSigns WHERE idnum = ?"}) {
        if (!db.run(QLatin1String(statement), {idNum})) {
            return false;
        }
    }
    return db.run(QStringLiteral("DELETE FROM patient_data.tbmaster WHERE hospnum = ?"),
                  {hospNum}) &&
           db.run(QStringLiteral("DELETE FROM Build_File.tbCoAddress WHERE ZipCode = ?"),
                  {idNum + QStringLiteral("-Z")}) &&
           seedAdmission(db, Admission{idNum, hospNum});
}

// A canvas wholly of one colour, so that a page's picture tells its version at any scale.
void paintWholly(PictureBox* canvas, QColor colour) {
    QImage picture(canvas->raster().size(), QImage::Format_RGB32);
    picture.fill(colour);
    canvas->setPicture(StdPicture(picture));
}

int historyCount(TestDatabase& db) {
    const auto rows = db.rows(QStringLiteral("SELECT count(*) FROM "
                                             "patient_data.tbpatientimagehistory WHERE IDNum = ?"),
                              {admission()});
    return rows.isEmpty() ? -1 : rows[0][0].toInt();
}

QByteArray storedImage(TestDatabase& db) {
    const auto rows = db.rows(QStringLiteral("SELECT PatImage FROM patient_data.tbpatientimage "
                                             "WHERE IDNum = ? AND FileName = 'FB'"),
                              {admission()});
    return rows.isEmpty() ? QByteArray() : rows[0][0].toByteArray();
}

QImage decoded(const QByteArray& bytes) {
    return LoadPictureFromData(bytes).image().convertToFormat(QImage::Format_RGB32);
}

bool inView(QListWidget* list, int row) {
    return list->visualItemRect(list->item(row)).intersects(list->viewport()->rect());
}

// Whether the window has read what it shows (the chosen version and the thumbnails of the rows
// in view) and reads nothing now: a check run meanwhile would run inside its wait on the
// database.
bool settled(versions::VersionsWindow* window) {
    if (!window->listShown() || window->busy()) {
        return false;
    }
    for (int row = 0; row < window->list()->count(); ++row) {
        if (inView(window->list(), row) && window->list()->item(row)->icon().isNull()) {
            return false;
        }
    }
    return true;
}

// The statements run on an SQLite connection that read the image history (the triggers' own
// statements left out), as SQLite's trace tells them.
class HistoryReads {
public:
    explicit HistoryReads(const QSqlDatabase& db)
        : handle_(*static_cast<sqlite3* const*>(db.driver()->handle().constData())) {
        sqlite3_trace_v2(handle_, SQLITE_TRACE_STMT, &HistoryReads::traced, this);
    }
    ~HistoryReads() { sqlite3_trace_v2(handle_, 0, nullptr, nullptr); }
    HistoryReads(const HistoryReads&) = delete;
    HistoryReads& operator=(const HistoryReads&) = delete;

    QStringList take() {
        const std::lock_guard lock(mutex_);
        return std::exchange(statements_, {});
    }
    // Of the statements taken, those that read images.
    static int imageReads(const QStringList& statements) {
        return int(statements.filter(QStringLiteral("PatImage")).size());
    }

private:
    static int traced(unsigned, void* self, void*, void* text) {
        const QString sql = QString::fromUtf8(static_cast<const char*>(text));
        if (sql.contains(QLatin1String("tbpatientimagehistory"), Qt::CaseInsensitive) &&
            !sql.startsWith(QLatin1String("--"))) {
            auto* reads = static_cast<HistoryReads*>(self);
            const std::lock_guard lock(reads->mutex_);
            reads->statements_.append(sql);
        }
        return 0;
    }

    sqlite3* handle_;
    std::mutex mutex_;
    QStringList statements_;
};

// Runs check on the versions window once it is the active modal window and has settled, then
// closes it (if check left it open). The window runs its own event loop, so this is scheduled
// before the key.
void whenVersionsWindowOpens(std::function<void(versions::VersionsWindow*)> check, bool* ran) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, check, ran] {
        auto* window = qobject_cast<versions::VersionsWindow*>(QApplication::activeModalWidget());
        if (!window || !window->isVisible() || !settled(window)) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        *ran = true;
        check(window);
        if (window->isVisible()) {
            window->reject();
        }
    });
    poll->start();
}

} // namespace

class TestVersions : public QObject {
    Q_OBJECT

private slots:
    void threeSavesListTwoEarlierVersions_data() { addBackends(); }
    void threeSavesListTwoEarlierVersions() {
        OPEN_BACKEND(db);
        QVERIFY2(installHistory(db), qPrintable(db.error));
        EditorFixture fx(QStringLiteral("ER"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        QVERIFY(fx.ok);
        objAD()->mvarIdNum = admission();
        objAD()->mvarHospNum = QStringLiteral("H-9");
        MessageRecorder messages;
        QList<QByteArray> stored;
        for (int save = 0; save < 3; ++save) {
            fx.form.Picture1->setForeColor(vbRed);
            fx.form.Picture1->setDrawWidth(5);
            fx.form.Picture1->Line(1500 + save * 2000, 1500, 3000 + save * 2000, 4500);
            fx.form.blnDirty = True;
            SaveImage(fx.form, fx.form.Picture1, QStringLiteral("FB"),
                      QStringLiteral("DR-%1").arg(save + 1));
            QCOMPARE(fx.form.blnSaveOK, True);
            stored.append(storedImage(db));
        }
        QCOMPARE(historyCount(db), 2);
        const QImage third = fx.form.Picture1->raster().convertToFormat(QImage::Format_RGB32);

        // Newest first; the first drawing, chosen with the keyboard, shown full size and put on
        // the canvas with the window's access key.
        bool ran = false;
        whenVersionsWindowOpens(
            [&](versions::VersionsWindow* window) {
                QCOMPARE(window->list()->count(), 2);
                QVERIFY2(window->list()->item(0)->text().startsWith(QLatin1String("Version 2")),
                         qPrintable(window->list()->item(0)->text()));
                QVERIFY(window->list()->item(0)->text().contains(QLatin1String("doctor DR-3")));
                QVERIFY(window->list()->item(1)->text().startsWith(QLatin1String("Version 1")));
                QVERIFY(window->list()->item(1)->text().contains(QLatin1String("doctor DR-2")));
                QTRY_VERIFY2_WITH_TIMEOUT(!window->list()->item(0)->icon().isNull(),
                                          qPrintable(window->preview()->text()), 5000);
                QVERIFY(QTest::qWaitForWindowActive(window, 5000));
                QTest::keyClick(window->windowHandle(), Qt::Key_Down);
                QCOMPARE(window->list()->currentRow(), 1);
                QCOMPARE(
                    window->preview()->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
                    decoded(stored[0]));
                QTest::keyClick(window->windowHandle(), Qt::Key_P, Qt::AltModifier);
                // Qt's access key clicks the button 100 ms later, animated.
                QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 5000);
                QVERIFY(!window->chosenImage().isNull());
            },
            &ran);
        QTest::keyClick(fx.form.windowHandle(), Qt::Key_H, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(ran, 10000);
        QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.prompts().join('\n')));

        // Unsaved drawing, undoable back to the third drawing and redoable.
        QCOMPARE(fx.form.Picture1->raster().convertToFormat(QImage::Format_RGB32),
                 decoded(stored[0]));
        QCOMPARE(fx.form.blnChangedFB, True);
        QCOMPARE(fx.form.blnDirty, True);
        QVERIFY(QTest::qWaitForWindowActive(&fx.form, 5000));
        QTest::keyClick(fx.form.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(fx.form.Picture1->raster().convertToFormat(QImage::Format_RGB32), third);
        QTest::keyClick(fx.form.windowHandle(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(fx.form.Picture1->raster().convertToFormat(QImage::Format_RGB32),
                 decoded(stored[0]));

        // Save stores it as a new version; the third drawing joins the history.
        SaveImage(fx.form, fx.form.Picture1, QStringLiteral("FB"), QStringLiteral("DR-4"));
        QCOMPARE(fx.form.blnSaveOK, True);
        QCOMPARE(historyCount(db), 3);
        QCOMPARE(decoded(storedImage(db)), decoded(stored[0]));
        QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.prompts().join('\n')));
    }

    // The first of three drawings, chosen with the keyboard and printed with the window's access
    // key, prints as the editor's report page with that drawing in the diagram's place, marked
    // as an earlier version with when and by whom it was replaced, on the page and in the PDF's
    // metadata; the canvas, the window's flags and the stored rows stay as they were.
    void printedVersionIsMarkedEarlier_data() { addBackends(); }
    void printedVersionIsMarkedEarlier() {
        if (!pdf::toolsAvailable()) {
            QSKIP("poppler-utils (pdftotext, pdftoppm) is not installed");
        }
        OPEN_BACKEND(db);
        QVERIFY2(installHistory(db) && seedThisAdmission(db), qPrintable(db.error));
        QTemporaryDir out;
        std::unique_ptr<PrinterBackend> previous = Printer().setBackend(
            std::make_unique<PdfPrinterBackend>(out.path(), QPageSize(QPageSize::Letter)));
        const auto restore = qScopeGuard([&] { Printer().setBackend(std::move(previous)); });
        EditorFixture fx(QStringLiteral("ER"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        QVERIFY(fx.ok);
        objAD()->mvarIdNum = admission();
        MessageRecorder messages;
        const QColor colours[] = {Qt::red, Qt::blue, Qt::green};
        for (int save = 0; save < 3; ++save) {
            paintWholly(fx.form.Picture1, colours[save]);
            SaveImage(fx.form, fx.form.Picture1, QStringLiteral("FB"),
                      QStringLiteral("DR-%1").arg(save + 1));
            QCOMPARE(fx.form.blnSaveOK, True);
        }
        fx.form.blnChangedFB = False;
        fx.form.blnDirty = False;
        const QImage canvas = fx.form.Picture1->raster().copy();
        const QByteArray stored = storedImage(db);
        const auto first = db.rows(QStringLiteral("SELECT ChangedBy FROM "
                                                  "patient_data.tbpatientimagehistory WHERE "
                                                  "IDNum = ? AND VersionNo = 1"),
                                   {admission()});
        QCOMPARE(first.size(), 1);
        const QString login = first[0][0].toString().trimmed();

        bool ran = false;
        whenVersionsWindowOpens(
            [&](versions::VersionsWindow* window) {
                QVERIFY(QTest::qWaitForWindowActive(window, 5000));
                QTest::keyClick(window->windowHandle(), Qt::Key_End);
                QCOMPARE(window->list()->currentRow(), 1);
                QVERIFY(window->printButton()->isEnabled());
                QCOMPARE(window->printButton()->accessibleName(), QStringLiteral("Print"));
                QTest::keyClick(window->windowHandle(), Qt::Key_R, Qt::AltModifier);
                QTRY_COMPARE_WITH_TIMEOUT(QDir(out.path()).entryList({"*.pdf"}).size(), 1, 10000);
                QTRY_VERIFY_WITH_TIMEOUT(!window->busy(), 10000);
                // Printing leaves the window open on the version printed.
                QVERIFY(window->isVisible());
                QCOMPARE(window->list()->currentRow(), 1);
            },
            &ran);
        QTest::keyClick(fx.form.windowHandle(), Qt::Key_H, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(ran, 20000);
        QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.prompts().join('\n')));

        QCOMPARE(fx.form.Picture1->raster(), canvas);
        QCOMPARE(fx.form.blnChangedFB, False);
        QCOMPARE(fx.form.blnDirty, False);
        QCOMPARE(storedImage(db), stored);
        QCOMPARE(historyCount(db), 2);

        const QString file = out.filePath(QStringLiteral("report-0001.pdf"));
        const QList<pdf::Word> words = pdf::words(file);
        QStringList texts;
        for (const pdf::Word& word : words) {
            texts.append(word.text);
        }
        const QString text = texts.join(u' ');
        // The page's own lines where they always are, the version line under the last of them.
        for (const auto& [word, x, y] :
             {std::tuple{"NAME:", 500., 2100.}, std::tuple{"PREPARED", 4000., 14500.}}) {
            const pdf::Word* found = pdf::find(words, QLatin1String(word));
            QVERIFY2(found, word);
            QVERIFY2(qAbs(found->box.left() - x) < 2 && qAbs(found->box.top() - y) < 20, word);
        }
        QVERIFY2(text.contains(QStringLiteral("DELA ROSA, MARCO SANTOS")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("BP: 120/80")), qPrintable(text));
        const pdf::Word* earlier = pdf::find(words, QStringLiteral("Earlier"));
        QVERIFY2(earlier, qPrintable(text));
        QVERIFY(qAbs(earlier->box.left() - 4000) < 2);
        QVERIFY(earlier->box.top() > pdf::find(words, QStringLiteral("PREPARED"))->box.bottom());
        static const QRegularExpression line(
            QStringLiteral(
                "Earlier version 1, saved %1 by DR-1; replaced %1 by (\\S+), doctor DR-2")
                .arg(QStringLiteral("\\d{1,2} [A-Z][a-z]{2} \\d{4} \\d\\d:\\d\\d:\\d\\d")));
        const QRegularExpressionMatch match = line.match(text);
        QVERIFY2(match.hasMatch(), qPrintable(text));
        QCOMPARE(match.captured(1), login);
        const QString info = pdf::run(QStringLiteral("pdfinfo"), {file});
        QVERIFY2(info.contains(QStringLiteral("(earlier version)")), qPrintable(info));
        const QString metadata =
            pdf::run(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), file});
        QVERIFY2(metadata.contains(match.captured(0)), qPrintable(metadata));

        // The first drawing fills the diagram's box (at 72 dpi (0, 210) to (600, 710)).
        const QString png = out.filePath(QStringLiteral("page"));
        pdf::run(QStringLiteral("pdftoppm"), {"-r", "72", "-png", "-singlefile", file, png});
        const QImage page(png + QStringLiteral(".png"));
        QCOMPARE(page.size(), QSize(612, 792));
        for (const QPoint at : {QPoint(300, 460), QPoint(20, 230), QPoint(580, 690)}) {
            QCOMPARE(page.pixelColor(at), QColor(Qt::red));
        }
    }

    // Opening reads no history; the window reads its list without images, then the image of the
    // chosen version and those of the rows in view, one each, and the others' as they come into
    // view.
    void imagesAreReadAsTheyComeIntoView() {
        TestDatabase db;
        QVERIFY2(installHistory(db), qPrintable(db.error));
        constexpr int Versions = 30;
        QList<QColor> colours;
        for (int version = 0; version <= Versions; ++version) {
            QImage picture(200, 150, QImage::Format_RGB32);
            colours.append(QColor::fromHsv(version * 11 % 360, 255, 255));
            picture.fill(colours.last());
            const QString doctor = QStringLiteral("DR-%1").arg(version + 1);
            QVERIFY2(version == 0 ? storeImage(db, admission(), QStringLiteral("FB"), picture)
                                  : db.run(QStringLiteral("UPDATE patient_data.tbpatientimage SET "
                                                          "PatImage = ?, DoctorID = ?"),
                                           {bitmapFile(picture), doctor}),
                     qPrintable(db.error));
        }
        QCOMPARE(historyCount(db), Versions);

        HistoryReads reads(db.db());
        objAD()->mvarIdNum = admission();
        EditorFixture fx(QStringLiteral("ER"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        QVERIFY(fx.ok);
        objAD()->mvarIdNum = admission();
        QCOMPARE(reads.take(), QStringList());

        bool ran = false;
        whenVersionsWindowOpens(
            [&](versions::VersionsWindow* window) {
                QListWidget* list = window->list();
                QCOMPARE(list->count(), Versions);
                const QStringList read = reads.take();
                int inViewRows = 0;
                for (int row = 0; row < Versions; ++row) {
                    QCOMPARE(!list->item(row)->icon().isNull(), inView(list, row));
                    inViewRows += inView(list, row);
                }
                QVERIFY2(inViewRows > 0 && inViewRows < Versions,
                         qPrintable(QString::number(inViewRows)));
                // The list's statement, without images, and then one for each image, the chosen
                // one's included.
                QVERIFY2(!read.isEmpty() && !read.first().contains(QLatin1String("PatImage")),
                         qPrintable(read.join('\n')));
                QCOMPARE(HistoryReads::imageReads(read), inViewRows);
                QCOMPARE(read.size(), inViewRows + 1);
                // The list comes from the history's index alone: in a row, the columns after the
                // image are reached only by reading the whole image.
                const auto plan = db.rows(QStringLiteral("EXPLAIN QUERY PLAN ") + read.first(),
                                          {admission(), QStringLiteral("FB")});
                QVERIFY(!plan.isEmpty());
                QVERIFY2(plan.last().last().toString().contains(QLatin1String("COVERING INDEX")),
                         qPrintable(plan.last().last().toString()));
                // Version 30, the newest, is the first row, shown full size.
                QCOMPARE(window->preview()->pixmap().toImage().pixel(100, 75),
                         colours[Versions - 1].rgb());

                QVERIFY(QTest::qWaitForWindowActive(window, 5000));
                QTest::keyClick(window->windowHandle(), Qt::Key_End);
                QTRY_VERIFY_WITH_TIMEOUT(settled(window), 10000);
                QCOMPARE(window->preview()->pixmap().toImage().pixel(100, 75), colours[0].rgb());
                QVERIFY(!list->item(Versions - 1)->icon().isNull());
                int withIcons = 0;
                for (int row = 0; row < Versions; ++row) {
                    withIcons += !list->item(row)->icon().isNull();
                }
                QVERIFY(withIcons < Versions);
                QCOMPARE(HistoryReads::imageReads(reads.take()), withIcons - inViewRows);
            },
            &ran);
        QTest::keyClick(fx.form.windowHandle(), Qt::Key_H, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(ran, 20000);
    }

    // A version whose image cannot be had says why in the window's preview, and cannot be
    // printed or put on the canvas; the others still can.
    void unreadableVersionIsToldInThePreview_data() {
        QTest::addColumn<QString>("spoil");
        QTest::addColumn<QString>("told");
        QTest::addColumn<bool>("othersReadable");
        QTest::newRow("damaged image")
            << QStringLiteral("DROP TRIGGER patient_data.tbpatientimagehistory_no_update; "
                              "UPDATE patient_data.tbpatientimagehistory SET PatImage = "
                              "x'00112233' WHERE VersionNo = 1")
            << QStringLiteral("not a picture this editor can read") << true;
        QTest::newRow("history gone")
            << QStringLiteral("DROP TABLE patient_data.tbpatientimagehistory")
            << QStringLiteral("could not be read from the hospital database") << false;
    }
    void unreadableVersionIsToldInThePreview() {
        QFETCH(QString, spoil);
        QFETCH(QString, told);
        QFETCH(bool, othersReadable);
        TestDatabase db;
        QVERIFY2(installHistory(db), qPrintable(db.error));
        EditorFixture fx(QStringLiteral("ER"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        QVERIFY(fx.ok);
        objAD()->mvarIdNum = admission();
        MessageRecorder messages;
        for (int save = 0; save < 3; ++save) {
            paintWholly(fx.form.Picture1, QColor::fromHsv(save * 100, 255, 255));
            SaveImage(fx.form, fx.form.Picture1, QStringLiteral("FB"), QStringLiteral("DR-1"));
            QCOMPARE(fx.form.blnSaveOK, True);
        }
        fx.form.blnChangedFB = False;
        fx.form.blnDirty = False;
        const QImage canvas = fx.form.Picture1->raster().copy();

        bool ran = false;
        whenVersionsWindowOpens(
            [&](versions::VersionsWindow* window) {
                QVERIFY(window->printButton()->isEnabled());
                for (const QString& statement : spoil.split(QStringLiteral("; "))) {
                    QVERIFY2(db.run(statement), qPrintable(db.error));
                }
                QVERIFY(QTest::qWaitForWindowActive(window, 5000));
                QTest::keyClick(window->windowHandle(), Qt::Key_End);
                QTRY_VERIFY_WITH_TIMEOUT(settled(window), 10000);
                QVERIFY2(window->preview()->text().contains(told),
                         qPrintable(window->preview()->text()));
                QVERIFY(window->preview()->pixmap().isNull());
                QVERIFY(!window->printButton()->isEnabled());
                QVERIFY(!window->putOnCanvasButton()->isEnabled());
                QTest::keyClick(window->windowHandle(), Qt::Key_R, Qt::AltModifier);
                QTest::keyClick(window->windowHandle(), Qt::Key_P, Qt::AltModifier);
                QTest::qWait(300);
                QVERIFY(window->isVisible());
                // The other version is there to print as before.
                QTest::keyClick(window->windowHandle(), Qt::Key_Home);
                QTRY_VERIFY_WITH_TIMEOUT(settled(window), 10000);
                QCOMPARE(!window->preview()->pixmap().isNull(), othersReadable);
                QCOMPARE(window->printButton()->isEnabled(), othersReadable);
            },
            &ran);
        QTest::keyClick(fx.form.windowHandle(), Qt::Key_H, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(ran, 20000);
        QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.prompts().join('\n')));
        QCOMPARE(fx.form.Picture1->raster(), canvas);
        QCOMPARE(fx.form.blnChangedFB, False);
    }

    // Without the history table the key says so, plainly and only once a showing; nothing else.
    void noHistoryTableSaysSoOnce() {
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        EditorFixture fx(QStringLiteral("ER"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        QVERIFY(fx.ok);
        MessageRecorder messages;
        QTest::keyClick(fx.form.windowHandle(), Qt::Key_H, Qt::ControlModifier);
        QTest::keyClick(fx.form.windowHandle(), Qt::Key_H, Qt::ControlModifier);
        QCOMPARE(messages.prompts(),
                 QStringList{QStringLiteral(
                     "This hospital database keeps no earlier versions of the diagrams.")});
        QVERIFY(!QApplication::activeModalWidget());
    }

    // A history the login may not read is told in the failure's own plain words below what
    // could not be done, with the driver's text after them; no window opens.
    void unreadableHistoryIsTold_data() {
        addBackendColumn();
        QTest::newRow("permission denied postgres") << TestDatabase::Kind::Postgres;
    }
    void unreadableHistoryIsTold() {
        OPEN_BACKEND(db);
        QVERIFY2(installHistory(db), qPrintable(db.error));
        EditorFixture fx(QStringLiteral("ER"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        QVERIFY(fx.ok);
        objAD()->mvarIdNum = admission();
        // A login that may use the schema but none of its tables.
        db.run(QStringLiteral("CREATE ROLE talven_no_images NOLOGIN"));
        QVERIFY(db.run(QStringLiteral("GRANT USAGE ON SCHEMA patient_data TO talven_no_images")));
        QVERIFY(db.run(QStringLiteral("SET ROLE talven_no_images")));
        MessageRecorder messages;
        QTest::keyClick(fx.form.windowHandle(), Qt::Key_H, Qt::ControlModifier);
        QVERIFY(db.run(QStringLiteral("RESET ROLE")));
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY2(messages.shown[0].prompt.startsWith(
                     QStringLiteral("The earlier versions of the Front and Back Views could not "
                                    "be read. The hospital database does not allow this login to "
                                    "do that.\n\nDetails: ")),
                 qPrintable(messages.shown[0].prompt));
        QVERIFY2(messages.shown[0].prompt.contains(QStringLiteral("permission denied")),
                 qPrintable(messages.shown[0].prompt));
        QVERIFY(!QApplication::activeModalWidget());
    }
};

QTEST_MAIN(TestVersions)
#include "tst_versions.moc"
