// A Save cut short by the end of the editor's process: a child process draws and saves, and is
// killed (SIGKILL) at many moments from the click on, on SQLite and on the PostgreSQL server.
// After each kill the stored image is the old one or the new one, whole, and the next opening
// offers the drawing exactly when the old one stayed.
#include "support/admissions.h"
#include "support/backends.h"
#include "support/canvas_input.h"
#include "support/editor_fixture.h"
#include "support/message_recorder.h"
#include "support/test_database.h"

#include "platform/toolkit/msg_box.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace talven;
using namespace talven::toolkit;

namespace {

const QString AdmissionId = QStringLiteral("A-TEST-1");
const QString FrontName = QStringLiteral("FB_test");
// What the child is to open: "sqlite:FOLDER" (the files of a test database) or "postgres".
const char* ChildVariable = "TALVEN_SAVE_CRASH_CHILD";
// Set: the child's drawing has its draft on disk before the click, as a second after drawing.
const char* DraftFirstVariable = "TALVEN_SAVE_CRASH_DRAFT_FIRST";

// The scratch file a save of the front and back views writes before it reaches the database.
QByteArray saveScratchFile() {
    return QFile::encodeName(os::systemDirectory() + QStringLiteral("/temp/") + FrontName +
                             QStringLiteral(".jpg"));
}

QImage filled(QColor colour) {
    QImage image(1000, 752, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

void tell(const char* line) {
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The child: opens the admission's diagrams on the parent's database, draws a red stroke and
// saves, saying "GO" just before the click and "DONE" when the save and its draft work are over;
// then waits to be killed. Unless told to write the draft first, it saves at once, within the
// second after which drafts are written anyway.
int runChild(const QString& what) {
    const QString name = QStringLiteral("crash-child");
    QSqlDatabase db;
    if (what.startsWith(QLatin1String("sqlite:"))) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open()) {
            return 2;
        }
        for (const QString& schema : {QStringLiteral("patient_data"), QStringLiteral("station"),
                                      QStringLiteral("Build_File")}) {
            QSqlQuery attach(db);
            attach.prepare(QStringLiteral("ATTACH DATABASE ? AS %1").arg(schema));
            attach.addBindValue(QDir(what.mid(7)).filePath(schema + QStringLiteral(".sqlite")));
            if (!attach.exec()) {
                return 2;
            }
        }
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        db.setDatabaseName(TestDatabase::postgresConnectionString());
        if (!db.open()) {
            return 2;
        }
    }
    // Nothing is to be asked; a message would be a failure the parent sees in the stored image.
    setMsgBoxResponder([](const MsgBoxRequest& request) {
        std::fprintf(stderr, "message: %s\n", qPrintable(request.prompt));
        return vbOK;
    });
    LentConnection lent(name, QStringLiteral("DR-7"));
    objAD()->mvarDepartment = QStringLiteral("ER");
    objAD()->mvarIdNum = AdmissionId;
    objAD()->setFrontBack(FrontName);
    objAD()->setSide(QStringLiteral("SIDE_test"));
    frmAnatomicalDiagram form;
    form.Show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        return 3;
    }
    QCoreApplication::processEvents();
    QTest::mouseClick(form.btnRed1, Qt::LeftButton);
    drag(form.Picture1, {{1500, 1500}, {6000, 3000}, {9000, 1500}});
    if (!qEnvironmentVariableIsEmpty(DraftFirstVariable)) {
        form.writeDraftsNow();
    }
    tell("GO");
    QTest::mouseClick(form.cmdSave, Qt::LeftButton);
    form.writeDraftsNow();
    tell(form.blnChangedFB == False ? "DONE" : "FAILED");
    for (;;) {
        QThread::msleep(50);
    }
}

// A child run, killed that many microseconds after it said "GO" (or, fromScratchFile, after the
// save's scratch file appeared), or after "DONE" when negative.
struct ChildRun {
    bool started = false;
    bool done = false;
    qint64 saveMicroseconds = 0; // from "GO" to "DONE", when it got there
    QString error;
};

ChildRun runAndKill(const QString& what, bool draftFirst, qint64 killAfterMicroseconds,
                    bool fromScratchFile = false) {
    ChildRun run;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ChildVariable), what);
    if (draftFirst) {
        environment.insert(QString::fromLatin1(DraftFirstVariable), QStringLiteral("1"));
    }
    const QByteArray scratch = saveScratchFile();
    ::unlink(scratch.constData());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForStarted(30000)) {
        run.error = QStringLiteral("the child did not start");
        return run;
    }
    const auto readLine = [&child](int timeout) {
        QDeadlineTimer deadline(timeout);
        while (!child.canReadLine()) {
            if (deadline.hasExpired() || child.state() != QProcess::Running ||
                !child.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
                if (!child.canReadLine()) {
                    return QByteArray();
                }
            }
        }
        return child.readLine().trimmed();
    };
    if (readLine(60000) != "GO") {
        run.error = QStringLiteral("the child did not get to its save");
        child.kill();
        child.waitForFinished();
        return run;
    }
    run.started = true;
    QElapsedTimer sinceGo;
    sinceGo.start();
    if (killAfterMicroseconds >= 0) {
        if (fromScratchFile) {
            struct stat info {};
            while (::stat(scratch.constData(), &info) != 0) {
                if (sinceGo.elapsed() > 60000) {
                    run.error = QStringLiteral("the child's save wrote no scratch file");
                    child.kill();
                    child.waitForFinished();
                    return run;
                }
            }
            sinceGo.start();
        }
        while (sinceGo.nsecsElapsed() / 1000 < killAfterMicroseconds) {
        }
    } else {
        const QByteArray last = readLine(60000);
        run.saveMicroseconds = sinceGo.nsecsElapsed() / 1000;
        run.done = last == "DONE";
        if (!run.done) {
            run.error =
                QStringLiteral("the child's save did not succeed: ") + QString::fromLatin1(last);
        }
    }
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished(30000);
    return run;
}

// The server ends the killed child's session when it sees the connection gone; what that
// session had begun is rolled back or committed by then.
bool waitForSessionsToEnd(TestDatabase& db, qint64 sessionsBefore) {
    if (db.kind() != TestDatabase::Kind::Postgres) {
        return true;
    }
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        const auto rows = db.rows(QStringLiteral(
            "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"));
        if (!rows.isEmpty() && rows.first().first().toLongLong() <= sessionsBefore) {
            return true;
        }
        QThread::msleep(20);
    }
    return false;
}

qint64 sessionsNow(TestDatabase& db) {
    if (db.kind() != TestDatabase::Kind::Postgres) {
        return 0;
    }
    return db
        .rows(QStringLiteral(
            "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"))
        .value(0)
        .value(0)
        .toLongLong();
}

// The stored images of the pair, as pictures (a null one for bytes that are no picture).
QList<QImage> storedImages(TestDatabase& db) {
    QList<QImage> images;
    for (const QVariantList& row :
         db.rows(QStringLiteral("SELECT PatImage FROM patient_data.tbpatientimage WHERE IDNum = "
                                "? AND FileName = ?"),
                 {AdmissionId, FrontName})) {
        images
            << QImage::fromData(row.value(0).toByteArray()).convertToFormat(QImage::Format_RGB32);
    }
    return images;
}

bool resetStoredImage(TestDatabase& db, bool stored) {
    return db.run(QStringLiteral("DELETE FROM patient_data.tbpatientimage")) &&
           (!stored || storeImage(db, AdmissionId, FrontName, filled(Qt::blue)));
}

} // namespace

class TstSaveCrash : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        objAD()->setUser(nullptr);
        EditorFixture::removeDrafts();
    }

    // Each case is killed from one moment on: the click, its drawing's draft on disk before
    // (the draft of a drawing made a second before), or the save's scratch file written, with
    // the drawing made just before the click (the save itself must then keep the draft).
    void killedDuringSave_data() {
        addBackendColumn();
        QTest::addColumn<bool>("imageStored"); // an image is stored before the save
        QTest::addColumn<bool>("draftFirst");
        for (const auto& [kind, name] : {std::pair{TestDatabase::Kind::Sqlite, "sqlite"},
                                         std::pair{TestDatabase::Kind::Postgres, "postgres"}}) {
            const QByteArray db(name);
            QTest::newRow(db + ", replacing, draft written before") << kind << true << true;
            QTest::newRow(db + ", replacing, drawn just before") << kind << true << false;
            QTest::newRow(db + ", first image, drawn just before") << kind << false << false;
        }
    }
    void killedDuringSave() {
        OPEN_BACKEND(db);
        QFETCH(bool, imageStored);
        QFETCH(bool, draftFirst);
        const QString what = db.kind() == TestDatabase::Kind::Sqlite
                                 ? QStringLiteral("sqlite:") + db.folder()
                                 : QStringLiteral("postgres");
        const QImage old = imageStored ? filled(Qt::blue) : QImage();

        // A whole save first: how long it takes, and the image it stores.
        QVERIFY2(resetStoredImage(db, imageStored), qPrintable(db.error));
        EditorFixture::removeDrafts();
        const qint64 before = sessionsNow(db);
        const ChildRun whole = runAndKill(what, draftFirst, -1);
        QVERIFY2(whole.done, qPrintable(whole.error));
        QVERIFY(waitForSessionsToEnd(db, before));
        const QList<QImage> saved = storedImages(db);
        QCOMPARE(saved.size(), 1);
        const QImage drawn = saved.first();
        QVERIFY(!drawn.isNull() && drawn != old);

        // Kills spread over the save and a little past it, each at its own moment.
        constexpr int Kills = 16;
        int oldStayed = 0;
        int newStored = 0;
        for (int kill = 0; kill <= Kills; ++kill) {
            const qint64 at = whole.saveMicroseconds * 11 * kill / (10 * Kills) + kill * 37 % 500;
            QVERIFY2(resetStoredImage(db, imageStored), qPrintable(db.error));
            EditorFixture::removeDrafts();
            const qint64 sessions = sessionsNow(db);
            // The last kill comes once the save is over, whatever the machine's load did to
            // the moments before it.
            const ChildRun run = kill == Kills ? runAndKill(what, draftFirst, -1)
                                               : runAndKill(what, draftFirst, at, !draftFirst);
            QVERIFY2(run.started, qPrintable(run.error));
            QVERIFY(waitForSessionsToEnd(db, sessions));
            const QString where =
                QStringLiteral("killed %1 ms after %2")
                    .arg(at / 1000.0)
                    .arg(draftFirst ? "the click" : "the scratch file was written");

            if (db.kind() == TestDatabase::Kind::Sqlite) {
                const auto check = db.rows(QStringLiteral("PRAGMA patient_data.integrity_check"));
                QCOMPARE(check.value(0).value(0).toString(), QStringLiteral("ok"));
            }
            const QList<QImage> images = storedImages(db);
            QVERIFY2(images.size() <= 1, qPrintable(where));
            const bool stayed =
                imageStored ? images.size() == 1 && images.first() == old : images.isEmpty();
            const bool replaced = images.size() == 1 && images.first() == drawn;
            QVERIFY2(stayed || replaced,
                     qPrintable(where + QStringLiteral(": the stored image is neither the old "
                                                       "one nor the new one")));
            (stayed ? oldStayed : newStored) += 1;

            // The next opening offers the drawing when the old image stayed, and nothing when
            // the new one is stored.
            lendDatabase(db);
            objAD()->mvarDepartment = QStringLiteral("ER");
            objAD()->mvarIdNum = AdmissionId;
            objAD()->setFrontBack(FrontName);
            objAD()->setSide(QStringLiteral("SIDE_test"));
            Answering yes(vbYes);
            frmAnatomicalDiagram form;
            form.Show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QCoreApplication::processEvents();
            QVERIFY2(yes.asked.size() == (stayed ? 1 : 0),
                     qPrintable(where + QStringLiteral(": %1 restore question(s) with the %2 "
                                                       "image stored")
                                            .arg(yes.asked.size())
                                            .arg(stayed ? "old" : "new")));
            QVERIFY2(form.Picture1->raster() == drawn, qPrintable(where));
            form.blnDirty = False;
            form.Unload();
            QCoreApplication::processEvents();
            objAD()->setUser(nullptr);
        }
        qInfo("a whole save took %.1f ms; %d kills: the old image stayed %d times, the new one "
              "was stored %d times",
              whole.saveMicroseconds / 1000.0, Kills + 1, oldStayed, newStored);
        QVERIFY(oldStayed > 0);
        QVERIFY(newStored > 0);
    }
};

int main(int argc, char** argv) {
    const QByteArray child = qgetenv(ChildVariable);
    if (!child.isEmpty()) {
        QApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(child));
    }
    QApplication app(argc, argv);
    TstSaveCrash tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_save_crash.moc"
