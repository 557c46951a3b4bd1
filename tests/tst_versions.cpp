// The earlier versions window: opened with its key on the view shown, the history's entries
// newest first, one chosen shown full size, put back on the canvas as unsaved, undoable drawing
// that Save stores as a new version; a database without the history says so once.
#include "editor/versions/versions_window.h"
#include "platform/data/sqlite_functions.h"
#include "platform/toolkit/picture_files.h"
#include "storage/patient_image_store.h"
#include "support/backends.h"
#include "support/editor_fixture.h"
#include "support/message_recorder.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSqlDriver>
#include <QTimer>

#include <sqlite3.h>

#include <functional>

using namespace talven;
using namespace talven::toolkit;

namespace {

// Each test function its own admission: the server's history outlives a test.
QString admission() {
    return QStringLiteral("A-VERS-%1")
        .arg(qHash(QByteArray(QTest::currentTestFunction())) % 100000);
}

// Installs the history as the sample host's embedded database does (SQLite); on the server it
// is installed already and only this admission's rows are started afresh.
bool installHistory(TestDatabase& db) {
    if (db.kind() != TestDatabase::Kind::Sqlite) {
        return db.run(QStringLiteral("DELETE FROM patient_data.tbpatientimage WHERE IDNum = ?"),
                      {admission()});
    }
    data::registerSqliteFunctions(db.db());
    QFile file(QStringLiteral(TALVEN_SOURCE_DIR "/storage/sql/image_history.sqlite.sql"));
    if (!file.open(QIODevice::ReadOnly)) {
        db.error = file.errorString();
        return false;
    }
    auto* handle = *static_cast<sqlite3* const*>(db.db().driver()->handle().constData());
    char* message = nullptr;
    if (sqlite3_exec(handle, file.readAll().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        db.error = QString::fromUtf8(message ? message : "failed");
        sqlite3_free(message);
        return false;
    }
    return true;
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

// Runs check on the versions window once it is the active modal window, then closes it (if
// check left it open). The window runs its own event loop, so this is scheduled before the key.
void whenVersionsWindowOpens(std::function<void(versions::VersionsWindow*)> check, bool* ran) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, check, ran] {
        auto* window = qobject_cast<versions::VersionsWindow*>(QApplication::activeModalWidget());
        if (!window || !window->isVisible()) {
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
                QTRY_VERIFY_WITH_TIMEOUT(!window->list()->item(0)->icon().isNull(), 5000);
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
                                    "be read.\n\nDetails: The hospital database does not allow "
                                    "this login to do that.\n\nDetails: ")),
                 qPrintable(messages.shown[0].prompt));
        QVERIFY2(messages.shown[0].prompt.contains(QStringLiteral("permission denied")),
                 qPrintable(messages.shown[0].prompt));
        QVERIFY(!QApplication::activeModalWidget());
    }
};

QTEST_MAIN(TestVersions)
#include "tst_versions.moc"
