// Opening stored diagrams by department, and the Save and Exit commands, on the shown editor
// with real pointer and key events and real databases made to fail for real.
#include "platform/toolkit/colors.h"
#include "support/backends.h"
#include "support/canvas_input.h"
#include "support/cutting_proxy.h"
#include "support/editor_fixture.h"
#include "support/message_recorder.h"
#include "support/own_connection.h"

#include <QApplication>
#include <QBuffer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMouseEvent>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

#include <optional>
#include <thread>

using namespace talven;
using namespace talven::toolkit;

namespace {

const QString IdNum = QStringLiteral("A-TEST-1");
const QString Question =
    QStringLiteral("Do you want to save the changes before closing the application?");

void accessKey(EditorFixture& fx, Qt::Key key) {
    fx.form.activateWindow();
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : &fx.form, key, Qt::AltModifier);
}

QByteArray bitmapOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

QImage rgb(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB32);
}

QStringList filesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(it.next());
    }
    files.sort();
    return files;
}

struct Rows {
    TestDatabase& db;
    QList<QVariantList> of(const QString& name) {
        return db.rows(QStringLiteral("SELECT DoctorID, PatImage FROM patient_data.tbpatientimage "
                                      "WHERE IDNum = ? AND FileName = ?"),
                       {IdNum, name});
    }
    void store(const QString& name, const QImage& image) {
        QVERIFY2(db.run(QStringLiteral("INSERT INTO patient_data.tbpatientimage (IDNum, FileName, "
                                       "PatImage) VALUES (?, ?, ?)"),
                        {IdNum, name, bitmapOf(image)}),
                 qPrintable(db.error));
    }
};

// Whether the window is still open and shown once the events pending after a command have run
// (an unload asked for is carried out by then).
bool stillOpen(frmAnatomicalDiagram& form) {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return form.isLoaded() && form.isVisible();
}

// A red note typed with the text tool at a point given in twips, left being typed; the pencil is
// chosen again afterwards, so the note is stamped under another tool.
void typeNote(EditorFixture& fx, QPoint at, const QString& text) {
    fx.form.btnRed1->click();
    fx.form.btnText1->click();
    QTest::mouseClick(fx.form.Picture1, Qt::LeftButton, {}, EditorFixture::at(at.x(), at.y()));
    QTest::keyClicks(fx.form.Picture1, text);
    fx.form.btnEraser1->click();
}

int redPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    }
    return count;
}

QImage filled(QColor colour, QSize size = QSize(300, 200)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Makes the database refuse to store one file name, as a constraint of the hospital's would.
bool refuseName(TestDatabase& db, const QString& name) {
    if (db.kind() == TestDatabase::Kind::Sqlite) {
        return db.run(QStringLiteral("CREATE TRIGGER patient_data.refuse_%1 BEFORE INSERT ON "
                                     "tbpatientimage WHEN NEW.FileName = '%1' BEGIN "
                                     "SELECT RAISE(ABORT, 'image %1 refused'); END")
                          .arg(name));
    }
    return db.run(QStringLiteral("CREATE OR REPLACE FUNCTION patient_data.refuse_%1() RETURNS "
                                 "trigger AS $$ BEGIN IF NEW.FileName = '%1' THEN RAISE "
                                 "EXCEPTION 'image %1 refused'; END IF; RETURN NEW; END $$ "
                                 "LANGUAGE plpgsql")
                      .arg(name)) &&
           db.run(QStringLiteral("DROP TRIGGER IF EXISTS refuse_%1 ON "
                                 "patient_data.tbpatientimage")
                      .arg(name)) &&
           db.run(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE INSERT OR UPDATE ON "
                                 "patient_data.tbpatientimage FOR EACH ROW EXECUTE FUNCTION "
                                 "patient_data.refuse_%1()")
                      .arg(name));
}

// Stops or starts again the test server (the fixture script's pause and resume).
bool server(const char* action) {
    const QString folder =
        QFileInfo(QString::fromLocal8Bit(qgetenv("TALVEN_PG_CONNECTION_FILE"))).absolutePath();
    return QProcess::execute(QStringLiteral("bash"),
                             {QStringLiteral(TALVEN_TEST_SQL_DIR "/postgres_fixture.sh"),
                              QString::fromLatin1(action), folder}) == 0;
}

const QDateTime OtherSaveTime(QDate(2026, 12, 26), QTime(9, 41));

// Another workstation's save of the front and back views, or its delete.
bool otherWorkstation(TestDatabase& db, const QString& change) {
    if (change == QLatin1String("deleted")) {
        return db.run(QStringLiteral("DELETE FROM patient_data.tbpatientimage WHERE IDNum = ? AND "
                                     "FileName = 'FB'"),
                      {IdNum});
    }
    const bool exists = !db.rows(QStringLiteral("SELECT IDNum FROM patient_data.tbpatientimage "
                                                "WHERE IDNum = ? AND FileName = 'FB'"),
                                 {IdNum})
                             .isEmpty();
    const QByteArray image = bitmapOf(filled(Qt::blue));
    if (exists) {
        return db.run(
            QStringLiteral("UPDATE patient_data.tbpatientimage SET DoctorID = 'DR-OTHER', "
                           "TransDate = ?, PatImage = ? WHERE IDNum = ? AND FileName = "
                           "'FB'"),
            {OtherSaveTime, image, IdNum});
    }
    return db.run(
        QStringLiteral("INSERT INTO patient_data.tbpatientimage (IDNum, FileName, "
                       "DoctorID, TransDate, PatImage) VALUES (?, 'FB', 'DR-OTHER', ?, ?)"),
        {IdNum, OtherSaveTime, image});
}

// Holds a lock on the image table from the test's own connection, as another workstation in
// the middle of a long transaction would: readers wait on the server; on SQLite writers wait,
// and readers too when exclusive.
bool holdLock(TestDatabase& db, bool exclusive) {
    if (db.kind() == TestDatabase::Kind::Sqlite) {
        return db.run(exclusive ? QStringLiteral("BEGIN EXCLUSIVE")
                                : QStringLiteral("BEGIN IMMEDIATE"));
    }
    return db.db().transaction() &&
           db.run(QStringLiteral("LOCK TABLE patient_data.tbpatientimage IN ACCESS EXCLUSIVE "
                                 "MODE"));
}

void releaseLock(TestDatabase& db) {
    if (db.kind() == TestDatabase::Kind::Sqlite) {
        db.run(QStringLiteral("ROLLBACK"));
    } else {
        db.db().rollback();
    }
}

} // namespace

class TestSaveExit : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { objAD()->setUser(nullptr); }

    // What each canvas shows after start-up, by department, with and without stored images.
    void openingByDepartment_data() {
        QTest::addColumn<QString>("department");
        QTest::addColumn<bool>("storedFrontBack");
        QTest::addColumn<QString>("front");
        QTest::addColumn<QString>("side");
        QTest::newRow("OR, nothing stored") << "OR" << false << "white"
                                            << "white";
        QTest::newRow("OR, its front stored") << "OR" << true << "stored"
                                              << "white";
        QTest::newRow("ER, nothing stored") << "ER" << false << "template"
                                            << "template";
        QTest::newRow("ER, front stored") << "ER" << true << "stored"
                                          << "template";
    }
    void openingByDepartment() {
        QFETCH(QString, department);
        QFETCH(bool, storedFrontBack);
        QFETCH(QString, front);
        QFETCH(QString, side);
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        Rows rows{db};
        const QImage stored = filled(Qt::green);
        if (storedFrontBack) {
            rows.store(department == QLatin1String("OR") ? QStringLiteral("OR_frontback")
                                                         : QStringLiteral("FB"),
                       stored);
        }
        MessageRecorder messages;
        EditorFixture fx(department, QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        QVERIFY(messages.shown.isEmpty());
        const auto shows = [&](PictureBox* canvas, const QString& what, const ImageControl& tmpl) {
            const QImage raster = canvas->raster();
            if (what == QLatin1String("white")) {
                return raster.pixelColor(500, 500) == QColor(Qt::white) &&
                       canvas->BackColor() == vbWhite;
            }
            if (what == QLatin1String("stored")) {
                return rgb(canvas->Picture().image()) == stored &&
                       raster.pixelColor(10, 10) == QColor(Qt::green) &&
                       raster.pixelColor(500, 500) == QColor(Qt::black);
            }
            // The template stretched over the whole canvas.
            const QImage expected = tmpl.Picture().image().scaled(
                raster.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            return raster.pixelColor(0, 0) != QColor(Qt::black) && raster.size() == expected.size();
        };
        QVERIFY(shows(fx.form.Picture1, front, fx.form.Image1));
        QVERIFY(shows(fx.form.Picture2, side, fx.form.Image2));
        QCOMPARE(fx.form.blnChangedFB, False);
        QCOMPARE(fx.form.blnChangedSide, False);
        QCOMPARE(fx.form.blnDirty, False);
    }

    // Other departments never reach the database: with a connection that is closed, opening
    // shows no message and both canvases stay black.
    void otherDepartmentsReadNothing_data() {
        QTest::addColumn<QString>("department");
        for (const char* department : {"or", "Er", "", "MED"}) {
            QTest::newRow(*department ? department : "empty") << QString::fromLatin1(department);
        }
    }
    void otherDepartmentsReadNothing() {
        QFETCH(QString, department);
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        db.db().close();
        MessageRecorder messages;
        EditorFixture fx(department, QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        QVERIFY(messages.shown.isEmpty());
        QCOMPARE(fx.form.Picture1->raster().pixelColor(500, 500), QColor(Qt::black));
        QCOMPARE(fx.form.Picture2->raster().pixelColor(500, 500), QColor(Qt::black));
    }

    // Strokes drawn with the pointer, saved with Alt+S, are the stored bitmap's pixels, and
    // the editor opened again shows them.
    void drawingRoundTrip_data() { addBackends(); }
    void drawingRoundTrip() {
        OPEN_BACKEND(db);
        Rows rows{db};
        QImage saved;
        {
            MessageRecorder messages;
            EditorFixture fx(QStringLiteral("OR"), QStringLiteral("OR_frontback"),
                             QStringLiteral("OR_side"), db.connectionName());
            QVERIFY(fx.ok);
            fx.form.btnRed1->click();
            drag(fx.form.Picture1, {{1500, 1500}, {4500, 3000}, {7500, 1500}});
            drag(fx.form.Picture1, {{1500, 6000}, {9000, 6000}});
            QCOMPARE(fx.form.blnChangedFB, True);
            QCOMPARE(fx.form.blnDirty, True);
            saved = rgb(fx.form.Picture1->raster());
            QCOMPARE(saved.pixelColor(300, 400), QColor(Qt::red));
            accessKey(fx, Qt::Key_S);
            QTRY_COMPARE(fx.form.blnDirty, False);
            QCOMPARE(fx.form.blnChangedFB, False);
            QCOMPARE(fx.form.blnSaveOK, True);
            QVERIFY(messages.shown.isEmpty());
            QCOMPARE(rows.of(QStringLiteral("OR_side")).size(), 0);
            const auto stored = rows.of(QStringLiteral("OR_frontback"));
            QCOMPARE(stored.size(), 1);
            QCOMPARE(stored[0][0].toString(), QStringLiteral("DR-TEST"));
            QImage bitmap;
            QVERIFY(bitmap.loadFromData(stored[0][1].toByteArray(), "BMP"));
            QCOMPARE(rgb(bitmap), saved);
            // Nothing unsaved: Exit closes without asking.
            fx.form.cmdExit->click();
            QVERIFY(messages.shown.isEmpty());
            QTRY_VERIFY(!fx.form.isLoaded());
        }
        MessageRecorder messages;
        EditorFixture again(QStringLiteral("OR"), QStringLiteral("OR_frontback"),
                            QStringLiteral("OR_side"), db.connectionName());
        QVERIFY(messages.shown.isEmpty());
        QCOMPARE(rgb(again.form.Picture1->raster()), saved);
        QCOMPARE(again.form.Picture2->raster().pixelColor(400, 300), QColor(Qt::white));
    }

    // Save with nothing changed touches no file and no row.
    void saveWithNothingChanged() {
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        EditorFixture fx(QStringLiteral("XX"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        const QStringList files = filesUnder(fx.form.strDrive);
        MessageRecorder messages;
        fx.form.cmdSave->click();
        QVERIFY(messages.shown.isEmpty());
        QCOMPARE(filesUnder(fx.form.strDrive), files);
        QCOMPARE(db.rows(QStringLiteral("SELECT COUNT(*) FROM patient_data.tbpatientimage"))[0][0]
                     .toInt(),
                 0);
    }

    // Clearing the side views and saving deletes their row but leaves the window dirty, so
    // Exit asks; Yes deletes again and closes. No after clearing keeps the stored image.
    void clearedViews_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes") << vbYes;
        QTest::newRow("No") << vbNo;
    }
    void clearedViews() {
        QFETCH(int, answer);
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        Rows rows{db};
        rows.store(QStringLiteral("SIDE"), filled(Qt::green));
        EditorFixture fx(QStringLiteral("ER"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        // Yes to Exit's question, and Yes to deleting what another workstation stored meanwhile.
        MessageRecorder messages({answer, vbYes});
        fx.form.cmdSide->click();
        fx.form.cmdClear->click();
        QCOMPARE(fx.form.blnClearedSide, True);
        if (answer == vbYes) {
            fx.form.cmdSave->click();
            QCOMPARE(rows.of(QStringLiteral("SIDE")).size(), 0);
            QCOMPARE(fx.form.blnDirty, True);
            QCOMPARE(fx.form.blnClearedSide, True);
            rows.store(QStringLiteral("SIDE"), filled(Qt::blue)); // written meanwhile
        }
        fx.form.cmdExit->click();
        QCOMPARE(messages.prompts().value(0), Question);
        QCOMPARE(messages.prompts().size(), answer == vbYes ? 2 : 1);
        QCOMPARE(messages.shown[0].buttons, vbYesNoCancel + vbQuestion);
        QVERIFY(messages.shown[0].title.isEmpty());
        QTRY_VERIFY(!fx.form.isLoaded());
        QCOMPARE(rows.of(QStringLiteral("SIDE")).size(), answer == vbYes ? 0 : 1);
    }

    // Cancel keeps the window and the drawing; a later Save stores it.
    void exitCancelThenSave() {
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        Rows rows{db};
        EditorFixture fx(QStringLiteral("ER"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        MessageRecorder messages({vbCancel});
        drag(fx.form.Picture1, {{1500, 1500}, {6000, 6000}});
        fx.form.cmdExit->click();
        QCOMPARE(messages.prompts(), QStringList{Question});
        QVERIFY(stillOpen(fx.form));
        QCOMPARE(fx.form.blnDirty, True);
        QCOMPARE(rows.of(QStringLiteral("FB")).size(), 0);
        fx.form.cmdSave->click();
        QCOMPARE(rows.of(QStringLiteral("FB")).size(), 1);
        QCOMPARE(fx.form.blnDirty, False);
    }

    // The close box asks the Exit question: Cancel keeps the window, No closes it.
    void closeBoxAsks() {
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        EditorFixture fx(QStringLiteral("XX"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        drag(fx.form.Picture1, {{1500, 1500}, {6000, 6000}});
        MessageRecorder messages({vbCancel, vbNo});
        fx.form.close();
        QCOMPARE(messages.prompts(), QStringList{Question});
        QVERIFY(fx.form.isLoaded());
        QVERIFY(fx.form.isVisible());
        fx.form.close();
        QCOMPARE(messages.prompts().size(), 2);
        QVERIFY(!fx.form.isVisible());
    }

    // One canvas's save refused by the database: only the other counts as saved, the refused
    // one stays changed and the window dirty, so the next Save tries again; Exit, Yes keeps
    // the window open.
    void partialFailure_data() {
        QTest::addColumn<bool>("frontRefused");
        addBackendColumn();
        for (const bool front : {true, false}) {
            const QByteArray which = front ? "front refused " : "side refused ";
            QTest::newRow(which + "sqlite") << front << TestDatabase::Kind::Sqlite;
            QTest::newRow(which + "postgres") << front << TestDatabase::Kind::Postgres;
        }
    }
    void partialFailure() {
        QFETCH(bool, frontRefused);
        OPEN_BACKEND(db);
        Rows rows{db};
        const QString frontName = frontRefused ? QStringLiteral("REFUSED") : QStringLiteral("FB");
        const QString sideName = frontRefused ? QStringLiteral("SIDE") : QStringLiteral("REFUSED");
        QVERIFY2(refuseName(db, QStringLiteral("REFUSED")), qPrintable(db.error));
        EditorFixture fx(QStringLiteral("XX"), frontName, sideName, db.connectionName());
        drag(fx.form.Picture1, {{1500, 1500}, {6000, 6000}});
        fx.form.cmdSide->click();
        drag(fx.form.Picture2, {{1500, 1500}, {6000, 6000}});
        {
            MessageRecorder messages({vbOK, vbYes, vbOK});
            fx.form.cmdSave->click();
            QCOMPARE(messages.shown.size(), 1);
            QVERIFY2(messages.shown[0].prompt.contains(QStringLiteral("image REFUSED refused")),
                     qPrintable(messages.shown[0].prompt));
            QCOMPARE(fx.form.blnChangedFB, frontRefused ? True : False);
            QCOMPARE(fx.form.blnChangedSide, frontRefused ? False : True);
            QCOMPARE(fx.form.blnDirty, True);
            QCOMPARE(rows.of(frontRefused ? sideName : frontName).size(), 1);
            QCOMPARE(rows.of(QStringLiteral("REFUSED")).size(), 0);

            fx.form.cmdExit->click();
            QCOMPARE(messages.shown.size(), 3);
            QCOMPARE(messages.shown[1].prompt, Question);
            QVERIFY(stillOpen(fx.form));
        }
        QVERIFY(db.run(db.kind() == TestDatabase::Kind::Sqlite
                           ? QStringLiteral("DROP TRIGGER patient_data.refuse_REFUSED")
                           : QStringLiteral("DROP TRIGGER refuse_REFUSED ON "
                                            "patient_data.tbpatientimage")));
    }

    // Exit, Yes, with a save that fails (here the table is gone): the failure is shown and the
    // window stays open and shown with the drawing, also once the pending events have run.
    void exitYesWithAFailedSaveKeepsTheWindow() {
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        EditorFixture fx(QStringLiteral("XX"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        drag(fx.form.Picture1, {{1500, 1500}, {6000, 6000}});
        const QImage drawn = fx.form.Picture1->raster().copy();
        QVERIFY(db.run(QStringLiteral("DROP TABLE patient_data.tbpatientimage")));
        MessageRecorder messages({vbYes, vbOK});
        accessKey(fx, Qt::Key_X);
        QCOMPARE(messages.shown.size(), 2);
        QCOMPARE(messages.shown[0].prompt, Question);
        QVERIFY(stillOpen(fx.form));
        QCOMPARE(fx.form.Picture1->raster(), drawn);
        QCOMPARE(fx.form.blnDirty, True);
    }

    // The note being typed is part of the drawing: Save stamps it (in the text colour, also
    // under another tool) and stores it; typed after a save, it makes Exit ask, and Yes stores it.
    void noteBeingTypedIsSaved_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Alt+S") << "save";
        QTest::newRow("Alt+X, Yes") << "exit";
    }
    void noteBeingTypedIsSaved() {
        QFETCH(QString, how);
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        Rows rows{db};
        EditorFixture fx(QStringLiteral("XX"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        whiten(fx.form.Picture1);
        MessageRecorder messages({vbYes});
        if (how == QLatin1String("exit")) {
            // A label begun and saved before anything is typed: nothing is unsaved yet.
            fx.form.btnRed1->click();
            fx.form.btnText1->click();
            QTest::mouseClick(fx.form.Picture1, Qt::LeftButton, {}, EditorFixture::at(3000, 3000));
            accessKey(fx, Qt::Key_S);
            QCOMPARE(fx.form.blnDirty, False);
            QTest::keyClicks(fx.form.Picture1, QStringLiteral("Abrasion"));
            fx.form.btnEraser1->click();
        } else {
            typeNote(fx, {3000, 3000}, QStringLiteral("Abrasion"));
        }
        const QImage shown = rgb(fx.form.Picture1->raster());
        QCOMPARE(redPixels(shown), 0);
        accessKey(fx, how == QLatin1String("exit") ? Qt::Key_X : Qt::Key_S);
        QCOMPARE(messages.prompts(),
                 how == QLatin1String("exit") ? QStringList{Question} : QStringList{});
        QVERIFY(!fx.form.lblText);
        const auto stored = rows.of(QStringLiteral("FB"));
        QCOMPARE(stored.size(), 1);
        QImage bitmap;
        QVERIFY(bitmap.loadFromData(stored[0][1].toByteArray(), "BMP"));
        QVERIFY(redPixels(rgb(bitmap)) > 20);
        QCOMPARE(rgb(bitmap), rgb(fx.form.Picture1->raster()));
        QCOMPARE(fx.form.blnChangedFB, False);
        QCOMPARE(fx.form.Picture1->ForeColor(), vbHighlightText); // the eraser's pen is back
    }

    // Keys typed while Save runs (its event pump lets them in): Alt+S again is dropped, Alt+X
    // waits until the save has ended and then closes the window, which has nothing unsaved.
    void accessKeysTypedDuringSave() {
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        Rows rows{db};
        EditorFixture fx(QStringLiteral("XX"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        drag(fx.form.Picture1, {{1500, 1500}, {6000, 6000}});
        MessageRecorder messages;
        int typedDuringSave = 0;
        QTimer::singleShot(0, &fx.form, [&] {
            typedDuringSave = fx.form.isVisible() && fx.form.blnChangedFB ? 1 : -1;
            accessKey(fx, Qt::Key_S);
            accessKey(fx, Qt::Key_X);
            QVERIFY(fx.form.isVisible());
        });
        accessKey(fx, Qt::Key_S);
        QCOMPARE(typedDuringSave, 1);
        QVERIFY(messages.shown.isEmpty());
        QCOMPARE(rows.of(QStringLiteral("FB")).size(), 1);
        QCoreApplication::processEvents();
        QVERIFY(!fx.form.isLoaded());
    }

    // A failed delete is reported and its cleared flag stays, so the next Save deletes again.
    void failedDelete() {
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        Rows rows{db};
        rows.store(QStringLiteral("FB"), filled(Qt::green));
        EditorFixture fx(QStringLiteral("ER"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        fx.form.cmdClear->click();
        QVERIFY(db.run(
            QStringLiteral("ALTER TABLE patient_data.tbpatientimage RENAME TO tbpatientimage_x")));
        {
            MessageRecorder messages;
            fx.form.cmdSave->click();
            QCOMPARE(messages.shown.size(), 1);
            QVERIFY(messages.shown[0].prompt.contains(QStringLiteral("no such table")));
            QCOMPARE(messages.shown[0].buttons, vbOKOnly);
        }
        QCOMPARE(fx.form.blnClearedFB, True);
        QCOMPARE(fx.form.blnDirty, True);
        QVERIFY(db.run(
            QStringLiteral("ALTER TABLE patient_data.tbpatientimage_x RENAME TO tbpatientimage")));
        MessageRecorder messages;
        fx.form.cmdSave->click();
        QVERIFY(messages.shown.isEmpty());
        QCOMPARE(rows.of(QStringLiteral("FB")).size(), 0);
    }

    // The server goes away under a connection the host lent: Exit, Yes says in plain words that
    // the connection was lost, and the window stays with its drawing.
    void serverStoppedWhileOpen() {
        if (TestDatabase::postgresConnectionString().isEmpty()) {
            QVERIFY2(!postgresRequired(), "no PostgreSQL server was started for this run");
            QSKIP("PostgreSQL case SKIPPED: no server was started for this run");
        }
        TestDatabase db(TestDatabase::Kind::Postgres);
        QVERIFY2(db.ok(), qPrintable(db.error));
        EditorFixture fx(QStringLiteral("XX"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        drag(fx.form.Picture1, {{1500, 1500}, {6000, 6000}});
        const QImage drawn = fx.form.Picture1->raster();
        QVERIFY(server("pause"));
        MessageRecorder messages({vbYes});
        fx.form.cmdExit->click();
        const bool resumed = server("resume");
        QCOMPARE(messages.shown.size(), 2);
        QCOMPARE(messages.shown[0].prompt, Question);
        QVERIFY2(messages.shown[1].prompt.startsWith(QStringLiteral(
                     "The connection to the hospital database was lost. The drawing stays")),
                 qPrintable(messages.shown[1].prompt));
        QVERIFY(stillOpen(fx.form));
        QCOMPARE(fx.form.Picture1->raster(), drawn);
        QCOMPARE(fx.form.blnChangedFB, True);
        QCOMPARE(fx.form.blnDirty, True);
        QVERIFY(resumed);
    }
    // Two workstations on one admission: a save finds the stored row changed since the window
    // opened it (saved or deleted by the other) and asks first, naming who and when. No keeps
    // the drawing unsaved and the other's row as it is; Yes stores the drawing, and the next
    // save asks nothing more.
    void conflictWithAnotherWorkstation_data() {
        QTest::addColumn<bool>("storedAtOpening");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("answer");
        addBackendColumn();
        for (const TestDatabase::Kind kind :
             {TestDatabase::Kind::Sqlite, TestDatabase::Kind::Postgres}) {
            const QByteArray suffix = kind == TestDatabase::Kind::Sqlite ? " sqlite" : " postgres";
            QTest::newRow("none, then saved; No" + suffix) << false << "saved" << vbNo << kind;
            QTest::newRow("none, then saved; Yes" + suffix) << false << "saved" << vbYes << kind;
            QTest::newRow("stored, then saved; No" + suffix) << true << "saved" << vbNo << kind;
            QTest::newRow("stored, then saved; Yes" + suffix) << true << "saved" << vbYes << kind;
            QTest::newRow("stored, then deleted; No" + suffix) << true << "deleted" << vbNo << kind;
            QTest::newRow("stored, then deleted; Yes" + suffix)
                << true << "deleted" << vbYes << kind;
            // Escape and the close box answer neither Yes nor No.
            QTest::newRow("stored, then saved; Escape" + suffix)
                << true << "saved" << vbCancel << kind;
            QTest::newRow("stored, then deleted; Escape" + suffix)
                << true << "deleted" << vbCancel << kind;
        }
    }
    void conflictWithAnotherWorkstation() {
        QFETCH(bool, storedAtOpening);
        QFETCH(QString, change);
        QFETCH(int, answer);
        OPEN_BACKEND(db);
        Rows rows{db};
        if (storedAtOpening) {
            rows.store(QStringLiteral("FB"), filled(Qt::green));
        }
        EditorFixture fx(QStringLiteral("ER"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        drag(fx.form.Picture1, {{1500, 1500}, {6000, 6000}});
        const QImage drawn = fx.form.Picture1->raster();
        QVERIFY2(otherWorkstation(db, change), qPrintable(db.error));
        const auto othersRow = rows.of(QStringLiteral("FB"));
        {
            MessageRecorder messages({answer});
            fx.form.cmdSave->click();
            QCOMPARE(messages.shown.size(), 1);
            const QString prompt = messages.shown[0].prompt;
            QCOMPARE(messages.shown[0].buttons, vbYesNo + vbExclamation + vbDefaultButton2);
            if (change == QLatin1String("saved")) {
                QVERIFY2(prompt.contains(QStringLiteral("saved by DR-OTHER at 26 Dec 2026 09:41")),
                         qPrintable(prompt));
            } else {
                QVERIFY2(prompt.contains(QStringLiteral("deleted")), qPrintable(prompt));
            }
            QVERIFY(prompt.contains(QStringLiteral("Front and Back Views")));
        }
        QCOMPARE(fx.form.Picture1->raster(), drawn);
        if (answer != vbYes) {
            QCOMPARE(rows.of(QStringLiteral("FB")), othersRow);
            QCOMPARE(fx.form.blnChangedFB, True);
            QCOMPARE(fx.form.blnDirty, True);
            return;
        }
        const auto stored = rows.of(QStringLiteral("FB"));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0][0].toString(), QStringLiteral("DR-TEST"));
        QCOMPARE(fx.form.blnDirty, False);
        MessageRecorder messages;
        drag(fx.form.Picture1, {{1500, 6000}, {6000, 1500}});
        fx.form.cmdSave->click();
        QCOMPARE(messages.prompts(), QStringList());
        QCOMPARE(fx.form.blnDirty, False);
    }

    // A row saved again on another workstation while the replace question is shown is not the
    // one the physician agreed to replace: the save asks again about the newer one, and No keeps
    // it.
    void rowSavedAgainDuringTheQuestionIsAskedAbout_data() { addBackends(); }
    void rowSavedAgainDuringTheQuestionIsAskedAbout() {
        OPEN_BACKEND(db);
        Rows rows{db};
        rows.store(QStringLiteral("FB"), filled(Qt::green));
        EditorFixture fx(QStringLiteral("ER"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        drag(fx.form.Picture1, {{1500, 1500}, {6000, 6000}});
        QVERIFY2(otherWorkstation(db, QStringLiteral("saved")), qPrintable(db.error));
        const QByteArray thirds = bitmapOf(filled(Qt::yellow));
        QStringList asked;
        const auto previous = setMsgBoxResponder([&](const MsgBoxRequest& request) {
            asked.append(request.prompt);
            if (asked.size() == 1) {
                db.run(QStringLiteral("UPDATE patient_data.tbpatientimage SET DoctorID = "
                                      "'DR-THIRD', TransDate = ?, PatImage = ? WHERE IDNum = ? "
                                      "AND FileName = 'FB'"),
                       {OtherSaveTime.addSecs(240), thirds, IdNum});
                return vbYes;
            }
            return vbNo;
        });
        const auto restore = qScopeGuard([&] { setMsgBoxResponder(previous); });
        fx.form.cmdSave->click();
        QCOMPARE(asked.size(), 2);
        QVERIFY2(asked[0].contains(QStringLiteral("DR-OTHER")), qPrintable(asked[0]));
        QVERIFY2(asked[1].contains(QStringLiteral("DR-THIRD at 26 Dec 2026 09:45")),
                 qPrintable(asked[1]));
        const auto stored = rows.of(QStringLiteral("FB"));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0][0].toString(), QStringLiteral("DR-THIRD"));
        QCOMPARE(stored[0][1].toByteArray(), thirds);
        QCOMPARE(fx.form.blnChangedFB, True);
        QCOMPARE(fx.form.blnDirty, True);
    }

    // A row that another workstation saves again during every question is asked about three
    // times; then the save gives up with a message and stores nothing over it.
    void rowThatKeepsChangingIsAskedAboutThreeTimes() {
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        Rows rows{db};
        rows.store(QStringLiteral("FB"), filled(Qt::green));
        EditorFixture fx(QStringLiteral("ER"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        drag(fx.form.Picture1, {{1500, 1500}, {6000, 6000}});
        QVERIFY2(otherWorkstation(db, QStringLiteral("saved")), qPrintable(db.error));
        QStringList questions;
        QStringList messages;
        const auto previous = setMsgBoxResponder([&](const MsgBoxRequest& request) {
            if (request.buttons == vbOKOnly) {
                messages.append(request.prompt);
                return vbOK;
            }
            questions.append(request.prompt);
            const QString doctor = QStringLiteral("DR-%1").arg(questions.size());
            db.run(QStringLiteral("UPDATE patient_data.tbpatientimage SET DoctorID = ?, "
                                  "PatImage = ? WHERE IDNum = ? AND FileName = 'FB'"),
                   {doctor, bitmapOf(filled(QColor(questions.size() * 40, 0, 0))), IdNum});
            return vbYes;
        });
        const auto restore = qScopeGuard([&] { setMsgBoxResponder(previous); });
        fx.form.cmdSave->click();
        QCOMPARE(questions.size(), 3);
        QVERIFY2(questions[1].contains(QStringLiteral("DR-1")), qPrintable(questions[1]));
        QVERIFY2(questions[2].contains(QStringLiteral("DR-2")), qPrintable(questions[2]));
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(QStringLiteral("keep changing on another workstation")),
                 qPrintable(messages[0]));
        const auto stored = rows.of(QStringLiteral("FB"));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0][0].toString(), QStringLiteral("DR-3"));
        QCOMPARE(fx.form.blnDirty, True);
    }

    // A save made in another window of this workstation (another editor of the same admission,
    // here a second window of the same user) is told as such, not as another workstation's.
    void saveOfAnotherWindowHereIsToldAsSuch() {
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        Rows rows{db};
        rows.store(QStringLiteral("FB"), filled(Qt::green));
        std::optional<EditorFixture> fx;
        fx.emplace(QStringLiteral("ER"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                   db.connectionName());
        drag(fx->form.Picture1, {{1500, 1500}, {6000, 6000}});
        // The other window opened with the same row, drew and saved first.
        {
            frmAnatomicalDiagram other;
            other.Show();
            QVERIFY(QTest::qWaitForWindowExposed(&other));
            drag(other.Picture1, {{1500, 6000}, {6000, 1500}});
            MessageRecorder none;
            other.cmdSave->click();
            QCOMPARE(none.prompts(), QStringList());
            other.Unload();
            QCoreApplication::processEvents();
        }
        MessageRecorder messages({vbNo});
        fx->form.cmdSave->click();
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY2(messages.shown[0].prompt.contains(
                     QStringLiteral("in another window of this workstation")),
                 qPrintable(messages.shown[0].prompt));
        QVERIFY(!messages.shown[0].prompt.contains(QStringLiteral("another workstation")));
        // Another workstation's save after it is told as another workstation's again.
        QVERIFY(otherWorkstation(db, QStringLiteral("saved")));
        MessageRecorder again({vbNo});
        fx->form.cmdSave->click();
        QCOMPARE(again.shown.size(), 1);
        QVERIFY2(again.shown[0].prompt.contains(QStringLiteral("on another workstation")),
                 qPrintable(again.shown[0].prompt));
    }

    // The close box clicked while Save runs (its event pump lets the click in) asks nothing and
    // closes nothing: the save ends, and the window stays open.
    void closeBoxDuringSaveDoesNothing() {
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        Rows rows{db};
        EditorFixture fx(QStringLiteral("XX"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        drag(fx.form.Picture1, {{1500, 1500}, {6000, 6000}});
        MessageRecorder messages({vbYes, vbYes});
        bool closedDuringSave = false;
        QTimer::singleShot(0, &fx.form, [&] {
            closedDuringSave = fx.form.isVisible();
            fx.form.close();
        });
        fx.form.cmdSave->click();
        QVERIFY(closedDuringSave);
        QCOMPARE(messages.prompts(), QStringList());
        QVERIFY(stillOpen(fx.form));
        QCOMPARE(rows.of(QStringLiteral("FB")).size(), 1);
        QCOMPARE(fx.form.blnDirty, False);
    }

    // A save that failed and then one that succeeded: the canvas is stored, so drawing made after
    // it and discarded with Exit's No leaves no draft behind.
    void exitNoAfterAFailedThenASuccessfulSaveLeavesNoDraft() {
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        QVERIFY2(refuseName(db, QStringLiteral("FB")), qPrintable(db.error));
        EditorFixture fx(QStringLiteral("XX"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        const QString drafts = talven::os::systemDirectory() + QStringLiteral("/drafts");
        drag(fx.form.Picture1, {{1500, 1500}, {6000, 6000}});
        {
            MessageRecorder failure;
            fx.form.cmdSave->click();
            QCOMPARE(failure.shown.size(), 1);
        }
        QCOMPARE(fx.form.blnDirty, True);
        QVERIFY(db.run(QStringLiteral("DROP TRIGGER patient_data.refuse_FB")));
        MessageRecorder messages({vbNo});
        fx.form.cmdSave->click();
        QCOMPARE(messages.prompts(), QStringList());
        QCOMPARE(fx.form.blnDirty, False);
        drag(fx.form.Picture1, {{1500, 6000}, {6000, 1500}});
        fx.form.writeDraftsNow();
        // The drafts, not the open window's claim on them.
        const auto draftFiles = [&] { return filesUnder(drafts).filter(QStringLiteral(".draft")); };
        QCOMPARE(draftFiles().size(), 1);
        fx.form.cmdExit->click();
        QCOMPARE(messages.prompts(), QStringList{Question});
        QTRY_VERIFY(!fx.form.isLoaded());
        QCOMPARE(filesUnder(drafts), QStringList());
    }

    // A host that makes the two stored names one while the window is open (here during the
    // save) gets its error, once, before anything is written under them: the side views never
    // land on the front ones' row; the drawing stays unsaved and the window open.
    void namesMadeOneDuringASaveAreRefused() {
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        Rows rows{db};
        EditorFixture fx(QStringLiteral("XX"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        drag(fx.form.Picture1, {{1500, 1500}, {6000, 6000}});
        fx.form.cmdSide->click();
        drag(fx.form.Picture2, {{1500, 6000}, {6000, 1500}});
        const QImage side = rgb(fx.form.Picture2->raster());
        QTimer::singleShot(0, &fx.form, [] { objAD()->setSide(QStringLiteral("fb ")); });
        MessageRecorder messages({vbYes, vbOK, vbOK});
        fx.form.cmdExit->click();
        QCOMPARE(messages.shown.size(), 2);
        QCOMPARE(messages.shown[0].prompt, Question);
        QVERIFY2(messages.shown[1].prompt.contains(QStringLiteral("now name the same image")),
                 qPrintable(messages.shown[1].prompt));
        QVERIFY(stillOpen(fx.form));
        for (const char* name : {"FB", "SIDE", "fb "}) {
            QVERIFY2(rows.of(QLatin1String(name)).isEmpty(), name);
        }
        QCOMPARE(fx.form.blnChangedFB, True);
        QCOMPARE(fx.form.blnChangedSide, True);
        QCOMPARE(rgb(fx.form.Picture2->raster()), side);
        QCOMPARE(fx.form.blnDirty, True);
        objAD()->setSide(QStringLiteral("SIDE"));
    }

    // Exit, Cancel leaves the note being typed as it was: not stamped, still being typed, and
    // keys typed next go on into it.
    void exitCancelKeepsTheNoteBeingTyped_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Alt+X") << "Alt+X";
        QTest::newRow("close box") << "close box";
    }
    void exitCancelKeepsTheNoteBeingTyped() {
        QFETCH(QString, how);
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        EditorFixture fx(QStringLiteral("XX"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        QVERIFY(fx.ok);
        whiten(fx.form.Picture1);
        fx.form.btnRed1->click();
        fx.form.btnText1->click();
        QTest::mouseClick(fx.form.Picture1, Qt::LeftButton, {}, EditorFixture::at(3000, 3000));
        QTest::keyClicks(fx.form.Picture1, QStringLiteral("Abra"));
        const QImage before = rgb(fx.form.Picture1->raster());
        toolkit::Label* note = fx.form.lblText;
        QVERIFY(note);
        MessageRecorder messages({vbCancel});
        if (how == QLatin1String("Alt+X")) {
            accessKey(fx, Qt::Key_X);
        } else {
            fx.form.close();
        }
        QCOMPARE(messages.prompts(), QStringList{Question});
        QVERIFY(stillOpen(fx.form));
        QCOMPARE(fx.form.lblText, note);
        QCOMPARE(rgb(fx.form.Picture1->raster()), before);
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClicks(focus ? focus : &fx.form, QStringLiteral("sion"));
        QVERIFY2(fx.form.lblText &&
                     fx.form.lblText->Caption().startsWith(QStringLiteral("Abrasion")),
                 qPrintable(fx.form.lblText ? fx.form.lblText->Caption() : QString()));
    }

    // Exit's Yes goes through the same question; No to it keeps the window open with the
    // drawing.
    void exitAsksAboutAChangedRow() {
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        Rows rows{db};
        rows.store(QStringLiteral("FB"), filled(Qt::green));
        EditorFixture fx(QStringLiteral("ER"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        drag(fx.form.Picture1, {{1500, 1500}, {6000, 6000}});
        QVERIFY(otherWorkstation(db, QStringLiteral("saved")));
        MessageRecorder messages({vbYes, vbNo});
        fx.form.cmdExit->click();
        QCOMPARE(messages.shown.size(), 2);
        QCOMPARE(messages.shown[0].prompt, Question);
        QVERIFY(messages.shown[1].prompt.contains(QStringLiteral("DR-OTHER")));
        QVERIFY(stillOpen(fx.form));
        QCOMPARE(rows.of(QStringLiteral("FB"))[0][0].toString(), QStringLiteral("DR-OTHER"));
    }

    // A view whose stored image could not be read at opening (damaged, or locked past the time
    // limit) opens as start-up says, but its first save asks before it replaces the image it
    // could not read; No leaves the stored image byte for byte.
    void failedLoadIsNeverOverwrittenUnasked_data() {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<int>("answer");
        addBackendColumn();
        for (const TestDatabase::Kind kind :
             {TestDatabase::Kind::Sqlite, TestDatabase::Kind::Postgres}) {
            const QByteArray suffix = kind == TestDatabase::Kind::Sqlite ? " sqlite" : " postgres";
            QTest::newRow("damaged; No" + suffix) << "damaged" << vbNo << kind;
            QTest::newRow("locked; No" + suffix) << "locked" << vbNo << kind;
            QTest::newRow("locked; Yes" + suffix) << "locked" << vbYes << kind;
        }
    }
    void failedLoadIsNeverOverwrittenUnasked() {
        QFETCH(QString, cause);
        QFETCH(int, answer);
        OPEN_BACKEND(db);
        const bool locked = cause == QLatin1String("locked");
        const QByteArray storedBytes =
            locked ? bitmapOf(filled(Qt::green)) : QByteArray("BM not a picture");
        QVERIFY(db.run(QStringLiteral("INSERT INTO patient_data.tbpatientimage (IDNum, FileName, "
                                      "DoctorID, PatImage) VALUES (?, 'FB', 'DR-1', ?)"),
                       {IdNum, storedBytes}));
        OwnConnection own(OwnConnection::connectionStringOf(db, 1));
        QVERIFY2(own.error.isEmpty(), qPrintable(own.error));
        if (locked) {
            QVERIFY2(holdLock(db, true), qPrintable(db.error));
        }
        std::optional<EditorFixture> fx;
        {
            MessageRecorder messages;
            fx.emplace(QStringLiteral("ER"), QStringLiteral("FB"), QStringLiteral("SIDE"));
            QVERIFY(!messages.shown.isEmpty());
            if (locked) {
                QVERIFY2(messages.shown[0].prompt.contains(
                             db.kind() == TestDatabase::Kind::Sqlite
                                 ? QStringLiteral("busy")
                                 : QStringLiteral("did not answer within the time limit")),
                         qPrintable(messages.shown[0].prompt));
            }
        }
        if (locked) {
            releaseLock(db);
        }
        // The template, as when nothing was stored.
        QVERIFY(fx->form.Picture1->raster().pixelColor(0, 0) != QColor(Qt::black));
        drag(fx->form.Picture1, {{1500, 1500}, {6000, 6000}});
        const QImage drawn = fx->form.Picture1->raster();
        MessageRecorder messages({answer});
        fx->form.cmdSave->click();
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY2(messages.shown[0].prompt.contains(QStringLiteral("could not be read")),
                 qPrintable(messages.shown[0].prompt));
        QCOMPARE(fx->form.Picture1->raster(), drawn);
        const auto stored = db.rows(QStringLiteral("SELECT DoctorID, PatImage FROM "
                                                   "patient_data.tbpatientimage WHERE IDNum = ?"),
                                    {IdNum});
        QCOMPARE(stored.size(), 1);
        if (answer == vbNo) {
            QCOMPARE(stored[0][1].toByteArray(), storedBytes);
            QCOMPARE(fx->form.blnChangedFB, True);
            QCOMPARE(fx->form.blnDirty, True);
        } else {
            QCOMPARE(stored[0][0].toString(), QStringLiteral("DR-TEST"));
            QCOMPARE(fx->form.blnDirty, False);
        }
    }

    // A cleared view's stored image is deleted only as a drawing's save would replace it: when
    // it could not be read at opening, or another workstation saved it after this window opened
    // it, Save asks first. No leaves the stored image byte for byte and the view cleared and
    // unsaved; Yes deletes it, and the next Save asks nothing.
    void clearedViewDeletesOnlyWhatItSaw_data() {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<int>("answer");
        addBackendColumn();
        for (const TestDatabase::Kind kind :
             {TestDatabase::Kind::Sqlite, TestDatabase::Kind::Postgres}) {
            const QByteArray suffix = kind == TestDatabase::Kind::Sqlite ? " sqlite" : " postgres";
            QTest::newRow("locked at opening; No" + suffix) << "unread" << vbNo << kind;
            QTest::newRow("locked at opening; Yes" + suffix) << "unread" << vbYes << kind;
            QTest::newRow("saved by another; No" + suffix) << "saved" << vbNo << kind;
            QTest::newRow("saved by another; Yes" + suffix) << "saved" << vbYes << kind;
        }
    }
    void clearedViewDeletesOnlyWhatItSaw() {
        QFETCH(QString, cause);
        QFETCH(int, answer);
        OPEN_BACKEND(db);
        const bool unread = cause == QLatin1String("unread");
        Rows rows{db};
        rows.store(QStringLiteral("FB"), filled(Qt::green));
        OwnConnection own(OwnConnection::connectionStringOf(db, 1));
        QVERIFY2(own.error.isEmpty(), qPrintable(own.error));
        if (unread) {
            QVERIFY2(holdLock(db, true), qPrintable(db.error));
        }
        std::optional<EditorFixture> fx;
        {
            MessageRecorder messages;
            fx.emplace(QStringLiteral("ER"), QStringLiteral("FB"), QStringLiteral("SIDE"));
            QCOMPARE(messages.shown.isEmpty(), !unread);
        }
        if (unread) {
            releaseLock(db);
        } else {
            QVERIFY2(otherWorkstation(db, QStringLiteral("saved")), qPrintable(db.error));
        }
        const auto stored = rows.of(QStringLiteral("FB"));
        fx->form.cmdClear->click();
        QCOMPARE(fx->form.blnClearedFB, True);
        {
            MessageRecorder messages({answer});
            fx->form.cmdSave->click();
            QCOMPARE(messages.shown.size(), 1);
            const QString prompt = messages.shown[0].prompt;
            QCOMPARE(messages.shown[0].buttons, vbYesNo + vbExclamation + vbDefaultButton2);
            QVERIFY2(prompt.contains(unread ? QStringLiteral("could not be read")
                                            : QStringLiteral("saved by DR-OTHER at 26 Dec 2026 "
                                                             "09:41")),
                     qPrintable(prompt));
            QVERIFY2(prompt.contains(QStringLiteral("delete")), qPrintable(prompt));
        }
        if (answer == vbNo) {
            QCOMPARE(rows.of(QStringLiteral("FB")), stored);
            QCOMPARE(fx->form.blnClearedFB, True);
            QCOMPARE(fx->form.blnDirty, True);
            return;
        }
        QCOMPARE(rows.of(QStringLiteral("FB")).size(), 0);
        MessageRecorder messages;
        fx->form.cmdSave->click();
        QCOMPARE(messages.prompts(), QStringList());
    }

    // One doctor saving one view from two workstations within the TransDate column's precision
    // (a minute on smalldatetime, a second on timestamp(0)) leaves TransDate and DoctorID as
    // this window wrote them: the other save is still told apart by its image, and asked about.
    void sameDoctorWithinTheColumnsPrecision_data() { addBackends(); }
    void sameDoctorWithinTheColumnsPrecision() {
        OPEN_BACKEND(db);
        Rows rows{db};
        EditorFixture fx(QStringLiteral("ER"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        drag(fx.form.Picture1, {{1500, 1500}, {6000, 6000}});
        {
            MessageRecorder messages;
            fx.form.cmdSave->click();
            QCOMPARE(messages.prompts(), QStringList());
        }
        // The other workstation's save as the column keeps it: the same time, the same doctor.
        QVERIFY(db.run(QStringLiteral("UPDATE patient_data.tbpatientimage SET PatImage = ? WHERE "
                                      "IDNum = ? AND FileName = 'FB'"),
                       {bitmapOf(filled(Qt::blue)), IdNum}));
        const auto others = rows.of(QStringLiteral("FB"));
        drag(fx.form.Picture1, {{1500, 6000}, {6000, 1500}});
        MessageRecorder messages({vbNo});
        fx.form.cmdSave->click();
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY2(messages.shown[0].prompt.contains(QStringLiteral("saved by DR-TEST")),
                 qPrintable(messages.shown[0].prompt));
        QCOMPARE(rows.of(QStringLiteral("FB")), others);
        QCOMPARE(fx.form.blnChangedFB, True);
    }

    // The connection goes just after the server committed a save, its answer lost: the window's
    // own write is never taken for another workstation's. The connection class opens again and
    // finds the row it wrote (no message at all); on a host's connection the loss is told, and
    // once the host has reopened it the next Save stores without a question.
    void ownSaveAfterALostCommit_data() {
        QTest::addColumn<bool>("connectionClass");
        QTest::newRow("connection class") << true;
        QTest::newRow("host's connection") << false;
    }
    void ownSaveAfterALostCommit() {
        QFETCH(bool, connectionClass);
        REQUIRE_SERVER();
        TestDatabase db(TestDatabase::Kind::Postgres);
        QVERIFY2(db.ok(), qPrintable(db.error));
        Rows rows{db};
        CuttingProxy proxy(TestDatabase::postgresConnectionString());
        QVERIFY(proxy.ok());
        const QString hostName = QStringLiteral("relayed-host");
        std::optional<OwnConnection> own;
        if (connectionClass) {
            own.emplace(proxy.connectionString() + QStringLiteral(";Command Timeout=10"));
            QVERIFY2(own->error.isEmpty(), qPrintable(own->error));
        } else {
            QSqlDatabase host = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), hostName);
            host.setDatabaseName(proxy.connectionString());
            QVERIFY(host.open());
        }
        {
            EditorFixture fx(QStringLiteral("ER"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                             connectionClass ? QString() : hostName);
            drag(fx.form.Picture1, {{1500, 1500}, {6000, 6000}});
            proxy.cutAfter("COMMIT");
            {
                MessageRecorder messages;
                fx.form.cmdSave->click();
                QCOMPARE(proxy.cuts(), 1);
                if (connectionClass) {
                    QCOMPARE(messages.prompts(), QStringList());
                } else {
                    QCOMPARE(messages.shown.size(), 1);
                    QVERIFY2(messages.shown[0].prompt.startsWith(QStringLiteral(
                                 "The connection to the hospital database was lost.")),
                             qPrintable(messages.shown[0].prompt));
                }
            }
            QCOMPARE(rows.of(QStringLiteral("FB")).size(), 1);
            if (!connectionClass) {
                QSqlDatabase host = QSqlDatabase::database(hostName, false);
                host.close();
                QVERIFY(host.open());
                drag(fx.form.Picture1, {{1500, 6000}, {6000, 1500}});
                MessageRecorder messages;
                fx.form.cmdSave->click();
                QCOMPARE(messages.prompts(), QStringList());
            }
            QCOMPARE(fx.form.blnDirty, False);
            const auto stored = rows.of(QStringLiteral("FB"));
            QCOMPARE(stored.size(), 1);
            QCOMPARE(stored[0][0].toString(), QStringLiteral("DR-TEST"));
        }
        own.reset();
        if (!connectionClass) {
            QSqlDatabase::database(hostName, false).close();
            QSqlDatabase::removeDatabase(hostName);
        }
    }

    // Inside a transaction the host has open on the connection class, a unique key's refusal
    // gets the plain message (the host's transaction is not run again), and a lost connection
    // is reported, never opened again to store the drawing outside the host's transaction.
    void insideTheHostsTransaction_data() {
        QTest::addColumn<QString>("failure");
        addBackendColumn();
        QTest::newRow("unique key postgres") << "unique key" << TestDatabase::Kind::Postgres;
        QTest::newRow("connection lost postgres") << "lost" << TestDatabase::Kind::Postgres;
        QTest::newRow("connection lost sqlite") << "lost" << TestDatabase::Kind::Sqlite;
    }
    void insideTheHostsTransaction() {
        QFETCH(QString, failure);
        OPEN_BACKEND(db);
        const bool postgres = db.kind() == TestDatabase::Kind::Postgres;
        const bool uniqueKey = failure == QLatin1String("unique key");
        if (uniqueKey) {
            QVERIFY2(db.run(QStringLiteral("CREATE UNIQUE INDEX ux_image_pair ON "
                                           "patient_data.tbpatientimage (IDNum, FileName)")),
                     qPrintable(db.error));
        }
        std::optional<OwnConnection> own(std::in_place, OwnConnection::connectionStringOf(db));
        QVERIFY2(own->error.isEmpty(), qPrintable(own->error));
        QSqlDatabase host = QSqlDatabase::database(own->object->ConnectionName(), false);
        std::optional<EditorFixture> fx(std::in_place, QStringLiteral("XX"), QStringLiteral("FB"),
                                        QStringLiteral("SIDE"));
        drag(fx->form.Picture1, {{1500, 1500}, {6000, 6000}});
        QVERIFY(host.transaction());
        QSqlQuery hostQuery(host);
        QString expected = QStringLiteral("The connection to the hospital database was lost.");
        if (uniqueKey) {
            // The host's snapshot is taken before another workstation stores the pair.
            QVERIFY(
                hostQuery.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ")));
            QVERIFY(hostQuery.exec(QStringLiteral("SELECT COUNT(*) FROM "
                                                  "patient_data.tbpatientimage")));
            QVERIFY(otherWorkstation(db, QStringLiteral("saved")));
            expected = QStringLiteral("Another workstation was storing the same records at the "
                                      "same moment.");
        } else if (postgres) {
            QVERIFY(hostQuery.exec(QStringLiteral("SELECT pg_backend_pid()")) && hostQuery.next());
            QVERIFY(db.run(QStringLiteral("SELECT pg_terminate_backend(?)"), {hostQuery.value(0)}));
        } else {
            // The embedded files replaced under the open connection, with a copy of their own.
            const QString file = db.file(QStringLiteral("patient_data"));
            QVERIFY(QFile::rename(file, file + QStringLiteral(".old")));
            QVERIFY(QFile::copy(file + QStringLiteral(".old"), file));
        }
        hostQuery = QSqlQuery();
        {
            MessageRecorder messages;
            fx->form.cmdSave->click();
            QCOMPARE(messages.shown.size(), 1);
            QVERIFY2(messages.shown[0].prompt.startsWith(expected),
                     qPrintable(messages.shown[0].prompt));
        }
        QCOMPARE(fx->form.blnChangedFB, True);
        QCOMPARE(fx->form.blnDirty, True);
        if (uniqueKey) {
            QVERIFY(data::Connection(host).hasOpenTransaction());
            QVERIFY(host.rollback());
        }
        fx.reset();
        host = QSqlDatabase();
        own.reset();
        // Nothing of the window's is stored, wherever the files now are.
        if (postgres) {
            const auto stored = db.rows(QStringLiteral("SELECT DoctorID FROM "
                                                       "patient_data.tbpatientimage WHERE IDNum = "
                                                       "? AND FileName = 'FB'"),
                                        {IdNum});
            QCOMPARE(stored.size(), uniqueKey ? 1 : 0);
            if (uniqueKey) {
                QCOMPARE(stored[0][0].toString(), QStringLiteral("DR-OTHER"));
                QVERIFY(db.run(QStringLiteral("DROP INDEX patient_data.ux_image_pair")));
            }
        } else {
            QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                            QStringLiteral("replaced-reader"));
            reader.setDatabaseName(db.file(QStringLiteral("patient_data")));
            QVERIFY(reader.open());
            QSqlQuery count(reader);
            QVERIFY(count.exec(QStringLiteral("SELECT COUNT(*) FROM tbpatientimage")) &&
                    count.next());
            QCOMPARE(count.value(0).toInt(), 0);
            count = QSqlQuery();
            reader.close();
            reader = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("replaced-reader"));
        }
    }

    // A lock held past the time limit: the save ends with a plain message soon after the
    // limit, the drawing stays, nothing is written; once the lock goes, Save stores it.
    void lockPastTheTimeLimit_data() { addBackends(); }
    void lockPastTheTimeLimit() {
        OPEN_BACKEND(db);
        Rows rows{db};
        OwnConnection own(OwnConnection::connectionStringOf(db, 1));
        QVERIFY2(own.error.isEmpty(), qPrintable(own.error));
        EditorFixture fx(QStringLiteral("XX"), QStringLiteral("FB"), QStringLiteral("SIDE"));
        drag(fx.form.Picture1, {{1500, 1500}, {6000, 6000}});
        const QImage drawn = fx.form.Picture1->raster();
        QVERIFY2(holdLock(db, false), qPrintable(db.error));
        {
            MessageRecorder messages;
            QElapsedTimer waited;
            waited.start();
            fx.form.cmdSave->click();
            qInfo("the save under the lock ended after %lld ms (limit 1 s)", waited.elapsed());
            QCOMPARE(messages.shown.size(), 1);
            const QString prompt = messages.shown[0].prompt;
            QVERIFY2(prompt.startsWith(db.kind() == TestDatabase::Kind::Sqlite
                                           ? QStringLiteral("The hospital database is busy")
                                           : QStringLiteral("The hospital database did not answer "
                                                            "within the time limit")),
                     qPrintable(prompt));
            QVERIFY(prompt.contains(QStringLiteral("The drawing stays in the window")));
            QVERIFY(prompt.contains(QStringLiteral("Details: ")));
        }
        releaseLock(db);
        QCOMPARE(fx.form.Picture1->raster(), drawn);
        QCOMPARE(fx.form.blnChangedFB, True);
        QCOMPARE(rows.of(QStringLiteral("FB")).size(), 0);
        MessageRecorder messages;
        fx.form.cmdSave->click();
        QCOMPARE(messages.prompts(), QStringList());
        QCOMPARE(rows.of(QStringLiteral("FB")).size(), 1);
    }

    // The server restarted or stopped under an open editor with the component's own connection:
    // a restart is bridged by reopening once (the save stores, no message); while it is down the
    // save says in plain words that the connection was lost, the drawing stays, State says
    // closed, and the next Save after the server is back stores it.
    void serverRestartUnderTheOwnConnection_data() {
        QTest::addColumn<bool>("downAtSave");
        QTest::newRow("restarted before Save") << false;
        QTest::newRow("down at Save") << true;
    }
    void serverRestartUnderTheOwnConnection() {
        QFETCH(bool, downAtSave);
        REQUIRE_SERVER();
        TestDatabase db(TestDatabase::Kind::Postgres);
        QVERIFY2(db.ok(), qPrintable(db.error));
        OwnConnection own(OwnConnection::connectionStringOf(db));
        QVERIFY2(own.error.isEmpty(), qPrintable(own.error));
        EditorFixture fx(QStringLiteral("XX"), QStringLiteral("FB"), QStringLiteral("SIDE"));
        drag(fx.form.Picture1, {{1500, 1500}, {6000, 6000}});
        const QImage drawn = fx.form.Picture1->raster();
        QVERIFY(server("pause"));
        if (downAtSave) {
            MessageRecorder messages;
            fx.form.cmdSave->click();
            QCOMPARE(messages.shown.size(), 1);
            QVERIFY2(messages.shown[0].prompt.startsWith(QStringLiteral(
                         "The connection to the hospital database was lost. The drawing stays")),
                     qPrintable(messages.shown[0].prompt));
            QCOMPARE(own.object->State(), 0);
            QCOMPARE(fx.form.Picture1->raster(), drawn);
            QCOMPARE(fx.form.blnChangedFB, True);
        }
        QVERIFY(server("resume"));
        TestDatabase check(TestDatabase::Kind::Postgres);
        QVERIFY2(check.ok(), qPrintable(check.error));
        MessageRecorder messages;
        fx.form.cmdSave->click();
        QCOMPARE(messages.prompts(), QStringList());
        QCOMPARE(fx.form.blnDirty, False);
        QCOMPARE(own.object->State(), 1);
        Rows rows{check};
        QCOMPARE(rows.of(QStringLiteral("FB")).size(), 1);
    }

    // The embedded database's folder removed and made again under an open editor with the
    // component's own connection: the save reopens the new files and stores into them.
    void embeddedFolderReplaced() {
        TestDatabase original;
        QVERIFY2(original.ok(), qPrintable(original.error));
        QTemporaryDir parent;
        const QString folder = parent.filePath(QStringLiteral("hospital"));
        const auto copyFiles = [&] {
            QDir().mkpath(folder);
            for (const char* name : {"patient_data", "station", "Build_File"}) {
                QFile::copy(original.file(QLatin1String(name)),
                            QDir(folder).filePath(QLatin1String(name) + QLatin1String(".sqlite")));
            }
        };
        copyFiles();
        OwnConnection own(QStringLiteral("Provider=SQLite;Data Source=") + folder);
        QVERIFY2(own.error.isEmpty(), qPrintable(own.error));
        EditorFixture fx(QStringLiteral("XX"), QStringLiteral("FB"), QStringLiteral("SIDE"));
        drag(fx.form.Picture1, {{1500, 1500}, {6000, 6000}});
        QVERIFY(QDir(folder).removeRecursively());
        {
            MessageRecorder messages;
            fx.form.cmdSave->click();
            QCOMPARE(messages.shown.size(), 1);
            QVERIFY2(messages.shown[0].prompt.startsWith(
                         QStringLiteral("The connection to the hospital database was lost.")),
                     qPrintable(messages.shown[0].prompt));
            QVERIFY(!QFileInfo::exists(folder));
            QCOMPARE(own.object->State(), 0);
        }
        copyFiles();
        MessageRecorder messages;
        fx.form.cmdSave->click();
        QCOMPARE(messages.prompts(), QStringList());
        QCOMPARE(own.object->State(), 1);
        QSqlDatabase reader =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("replaced-reader"));
        reader.setDatabaseName(QDir(folder).filePath(QStringLiteral("patient_data.sqlite")));
        QVERIFY(reader.open());
        QSqlQuery count(reader);
        QVERIFY(count.exec(QStringLiteral("SELECT COUNT(*) FROM tbpatientimage")) && count.next());
        QCOMPARE(count.value(0).toInt(), 1);
        count = QSqlQuery();
        reader.close();
        reader = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("replaced-reader"));
    }
    // While a statement may wait on the database the busy pointer is shown (seen from inside
    // the database, by a trigger of the save and of the delete), and it goes again afterwards.
    void busyPointerWhileTheDatabaseWorks() {
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        sqlite3* handle = *static_cast<sqlite3* const*>(db.db().driver()->handle().constData());
        QCOMPARE(sqlite3_create_function(
                     handle, "pointer_shape", 0, SQLITE_UTF8, nullptr,
                     [](sqlite3_context* context, int, sqlite3_value**) {
                         const QCursor* shown = QGuiApplication::overrideCursor();
                         sqlite3_result_int(context, shown ? int(shown->shape()) : -1);
                     },
                     nullptr, nullptr),
                 SQLITE_OK);
        QVERIFY(db.run(QStringLiteral("CREATE TABLE patient_data.pointer_log (shape INTEGER)")));
        for (const char* event : {"INSERT", "DELETE"}) {
            QVERIFY(db.run(QStringLiteral("CREATE TRIGGER patient_data.pointer_%1 AFTER %1 ON "
                                          "tbpatientimage BEGIN INSERT INTO pointer_log VALUES "
                                          "(pointer_shape()); END")
                               .arg(QLatin1String(event))));
        }
        EditorFixture fx(QStringLiteral("XX"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        MessageRecorder messages;
        drag(fx.form.Picture1, {{1500, 1500}, {6000, 6000}});
        fx.form.cmdSave->click();
        fx.form.cmdClear->click();
        fx.form.cmdSave->click();
        QCOMPARE(messages.prompts(), QStringList());
        const auto shapes = db.rows(QStringLiteral("SELECT shape FROM patient_data.pointer_log"));
        QCOMPARE(shapes.size(), 2);
        for (const QVariantList& shape : shapes) {
            QCOMPARE(shape[0].toInt(), int(Qt::WaitCursor));
        }
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // A stroke drawn while a save waited on a lock reaches the canvas before the save's failure
    // message shows, which as a modal box would swallow the pointer input still queued.
    void strokeDrawnDuringTheWaitIsKept() {
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        OwnConnection own(OwnConnection::connectionStringOf(db, 1));
        QVERIFY2(own.error.isEmpty(), qPrintable(own.error));
        EditorFixture fx(QStringLiteral("XX"), QStringLiteral("FB"), QStringLiteral("SIDE"));
        whiten(fx.form.Picture2);
        drag(fx.form.Picture1, {{1500, 1500}, {6000, 6000}});
        QVERIFY(holdLock(db, false));
        QWidget* canvas = fx.form.Picture2;
        fx.form.cmdSide->click();
        bool strokeBeforeTheMessage = false;
        const auto previous = setMsgBoxResponder([&](const MsgBoxRequest&) {
            strokeBeforeTheMessage = fx.form.blnChangedSide == True;
            return vbOK;
        });
        // The pointer input arrives while the window waits on the database.
        std::thread person([canvas] {
            QThread::msleep(300);
            const QPointF from(100, 100);
            const QPointF to(300, 200);
            QCoreApplication::postEvent(canvas, new QMouseEvent(QEvent::MouseMove, from, from,
                                                                Qt::NoButton, Qt::NoButton, {}));
            QCoreApplication::postEvent(canvas,
                                        new QMouseEvent(QEvent::MouseButtonPress, from, from,
                                                        Qt::LeftButton, Qt::LeftButton, {}));
            QCoreApplication::postEvent(canvas, new QMouseEvent(QEvent::MouseMove, to, to,
                                                                Qt::NoButton, Qt::LeftButton, {}));
            QCoreApplication::postEvent(canvas, new QMouseEvent(QEvent::MouseButtonRelease, to, to,
                                                                Qt::LeftButton, Qt::NoButton, {}));
        });
        fx.form.cmdSave->click();
        person.join();
        setMsgBoxResponder(previous);
        releaseLock(db);
        QVERIFY(strokeBeforeTheMessage);
        QCOMPARE(fx.form.blnChangedFB, True);
        QCOMPARE(fx.form.blnDirty, True);
        QVERIFY(fx.form.Picture2->raster().pixelColor(200, 150) != QColor(Qt::white));
    }
};

QTEST_MAIN(TestSaveExit)
#include "tst_save_exit.moc"
