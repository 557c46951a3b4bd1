// Opening stored diagrams by department, and the Save and Exit commands, on the shown editor
// with real pointer and key events and real databases made to fail for real.
#include "platform/toolkit/colors.h"
#include "support/backends.h"
#include "support/canvas_input.h"
#include "support/editor_fixture.h"
#include "support/message_recorder.h"

#include <QApplication>
#include <QBuffer>
#include <QDirIterator>
#include <QFileInfo>
#include <QMouseEvent>
#include <QProcess>
#include <QTimer>

using namespace talven;
using namespace talven::toolkit;

namespace {

const QString IdNum = QStringLiteral("A-TEST-1");
const QString Question =
    QStringLiteral("Do you want to save the changes before closing the application?");

// A freehand stroke with the left button, as the pointer makes it.
void stroke(QWidget* canvas, const QList<QPointF>& points) {
    moveTo(canvas, points.first(), Qt::NoButton);
    QTest::mousePress(canvas, Qt::LeftButton, {},
                      EditorFixture::at(points.first().x(), points.first().y()));
    for (const QPointF& point : points.mid(1)) {
        moveTo(canvas, point, Qt::LeftButton);
    }
    QTest::mouseRelease(canvas, Qt::LeftButton, {},
                        EditorFixture::at(points.last().x(), points.last().y()));
}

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
            stroke(fx.form.Picture1, {{1500, 1500}, {4500, 3000}, {7500, 1500}});
            stroke(fx.form.Picture1, {{1500, 6000}, {9000, 6000}});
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
        MessageRecorder messages({answer});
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
        QCOMPARE(messages.prompts(), QStringList{Question});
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
        stroke(fx.form.Picture1, {{1500, 1500}, {6000, 6000}});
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
        stroke(fx.form.Picture1, {{1500, 1500}, {6000, 6000}});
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
        stroke(fx.form.Picture1, {{1500, 1500}, {6000, 6000}});
        fx.form.cmdSide->click();
        stroke(fx.form.Picture2, {{1500, 1500}, {6000, 6000}});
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
        stroke(fx.form.Picture1, {{1500, 1500}, {6000, 6000}});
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
        stroke(fx.form.Picture1, {{1500, 1500}, {6000, 6000}});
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

    // The server goes away while the editor is open: Exit, Yes shows the failure and the window
    // stays with its drawing.
    void serverStoppedWhileOpen() {
        if (TestDatabase::postgresConnectionString().isEmpty()) {
            QVERIFY2(!postgresRequired(), "no PostgreSQL server was started for this run");
            QSKIP("PostgreSQL case SKIPPED: no server was started for this run");
        }
        TestDatabase db(TestDatabase::Kind::Postgres);
        QVERIFY2(db.ok(), qPrintable(db.error));
        EditorFixture fx(QStringLiteral("XX"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        stroke(fx.form.Picture1, {{1500, 1500}, {6000, 6000}});
        const QImage drawn = fx.form.Picture1->raster();
        QVERIFY(server("pause"));
        MessageRecorder messages({vbYes});
        fx.form.cmdExit->click();
        const bool resumed = server("resume");
        QCOMPARE(messages.shown.size(), 2);
        QCOMPARE(messages.shown[0].prompt, Question);
        QVERIFY(!messages.shown[1].prompt.isEmpty());
        QVERIFY(stillOpen(fx.form));
        QCOMPARE(fx.form.Picture1->raster(), drawn);
        QCOMPARE(fx.form.blnChangedFB, True);
        QCOMPARE(fx.form.blnDirty, True);
        QVERIFY(resumed);
    }
};

QTEST_MAIN(TestSaveExit)
#include "tst_save_exit.moc"
