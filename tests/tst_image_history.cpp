// The image history the database keeps of replaced and deleted stored images: entries written
// by the triggers for the editor and for plain SQL alike, their hash chain, the verifier that
// walks it, and the rights that keep workstations from rewriting it.
#include "platform/data/connection.h"
#include "platform/data/sqlite_functions.h"
#include "storage/image_history/history_chain.h"
#include "storage/patient_image_store.h"
#include "support/backends.h"
#include "support/editor_fixture.h"
#include "support/message_recorder.h"

#include <QProcess>
#include <QSqlDriver>

#include <sqlite3.h>

#include <thread>

using namespace talven;
using namespace talven::toolkit;

namespace {

// Makes changes to the image table through plain SQL, the editor, a second login and parallel
// connections, then checks what the history triggers left behind. The tests open a database, call
// installHistory before the first insert, make their changes, and judge the outcome by reading
// rows back, by the verifier's findings, or by both. On SQLite the history is installed by script
// each time; a PostgreSQL server must already have it and only has its entries emptied. The row
// helpers share this one admission number, so a writer that bypasses them, such as the editor, has
// to be given the same number or its entries will not be found.
const QString IdNum = QStringLiteral("A-HIST-1");

// Qt hands out the native handle as a variant that holds a sqlite3*, so its data is the address of
// that pointer, hence the pointer to a pointer. This holds only for an open connection of the
// SQLite driver. The driver keeps ownership: callers must not close the handle.
sqlite3* sqliteHandle(const QSqlDatabase& db) {
    return *static_cast<sqlite3* const*>(db.driver()->handle().constData());
}

// Runs a script of several statements in one call, which QSqlQuery does not do on SQLite; trigger
// bodies also hold semicolons of their own. An empty result means success, and otherwise it is
// SQLite's error text.
QString runSqliteScript(sqlite3* handle, const QByteArray& script) {
    char* message = nullptr;
    if (sqlite3_exec(handle, script.constData(), nullptr, nullptr, &message) == SQLITE_OK) {
        return {};
    }
    // The fallback word matters because an empty text would read as success to the callers.
    const QString text = QString::fromUtf8(message ? message : "failed");
    // sqlite3_exec allocates the message itself, so it has to go back through sqlite3_free, and
    // only after the text has been copied.
    sqlite3_free(message);
    return text;
}

QByteArray historyScript(const char* dialect) {
    // The source folder macro is a string literal joined to the path at compile time; the dialect
    // fills the %1, so "sqlite" reads storage/sql/image_history.sqlite.sql.
    QFile file(QStringLiteral(TALVEN_SOURCE_DIR "/storage/sql/image_history.%1.sql")
                   .arg(QLatin1String(dialect)));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Installs the history as a DBA would (SQLite), or starts the server's installed one afresh.
bool installHistory(TestDatabase& db) {
    if (db.kind() == TestDatabase::Kind::Sqlite) {
        // SQLite functions belong to a connection, not to the database file, so the connection
        // that will fire the triggers needs them registered on itself. Without them its updates
        // and deletes of images would be refused.
        data::registerSqliteFunctions(db.db());
        db.error = runSqliteScript(sqliteHandle(db.db()), historyScript("sqlite"));
        return db.ok();
    }
    // The server outlives a single test. The tests count entries exactly and expect versions to
    // start at 1, so what an earlier test left has to go first.
    return db.run(QStringLiteral("DELETE FROM patient_data.tbpatientimagehistory"));
}

// On SQLite the entries refuse change by trigger; a tamperer with the file drops those first.
bool allowTampering(TestDatabase& db) {
    // PostgreSQL has no such triggers to drop: there the entries are guarded by the rights of the
    // login, and the test's own login may change them.
    if (db.kind() != TestDatabase::Kind::Sqlite) {
        return true;
    }
    return db.run(QStringLiteral("DROP TRIGGER patient_data.tbpatientimagehistory_no_update")) &&
           db.run(QStringLiteral("DROP TRIGGER patient_data.tbpatientimagehistory_no_delete"));
}

// One history row as the tests compare it. The fields are filled by position in entries(), so
// their order here, the order of the braces there and the columns of its SELECT must change
// together.
struct Entry {
    QString kind, doctor, changedAt, changedBy, replacedBy;
    int version = 0;
    QByteArray image;
};

QList<Entry> entries(TestDatabase& db, const QString& name) {
    QList<Entry> result;
    // The times are compared as text later. On PostgreSQL the fixed-width form from year down to
    // microseconds makes text order equal time order, and keeps two changes within one second
    // apart.
    const QString changedAt =
        db.kind() == TestDatabase::Kind::Sqlite
            ? QStringLiteral("ChangedAt")
            : QStringLiteral("to_char(ChangedAt, 'YYYY-MM-DD HH24:MI:SS.US')");
    // The time expression is put into the statement with arg() because a bound placeholder can
    // stand only for a value, not for a column or a function call. Ordering by version lets
    // callers use list position i for version i + 1.
    for (const QVariantList& row :
         db.rows(QStringLiteral("SELECT ChangeKind, DoctorID, %1, ChangedBy, ReplacedByDoctorID, "
                                "VersionNo, PatImage FROM patient_data.tbpatientimagehistory "
                                "WHERE IDNum = ? AND FileName = ? ORDER BY VersionNo")
                     .arg(changedAt),
                 {IdNum, name})) {
        result.append({row[0].toString(), row[1].toString(), row[2].toString(), row[3].toString(),
                       row[4].toString(), row[5].toInt(), row[6].toByteArray()});
    }
    return result;
}

// Gives the current image of the pair, or an empty array when there is no row. It takes the first
// row without an order, so it suits only tests where the pair has a single row.
QByteArray storedImage(TestDatabase& db, const QString& name) {
    const auto rows = db.rows(QStringLiteral("SELECT PatImage FROM patient_data.tbpatientimage "
                                             "WHERE IDNum = ? AND FileName = ?"),
                              {IdNum, name});
    return rows.isEmpty() ? QByteArray() : rows[0][0].toByteArray();
}

// Writes past the editor, as plain SQL. The other columns are constants, so rows from this helper
// differ only in name, doctor and image. The values are bound in column order, with the doctor
// before the name, unlike the parameters.
bool insertRow(TestDatabase& db, const QString& name, const QString& doctor,
               const QByteArray& image) {
    return db.run(QStringLiteral("INSERT INTO patient_data.tbpatientimage (HospNum, IDNum, "
                                 "DoctorID, TransDate, FileName, FileType, FileSize, imgnote, "
                                 "PatImage) VALUES ('H-9', ?, ?, '2026-12-26 08:00:00', ?, "
                                 "'image/jpg', 100, 'Photo', ?)"),
                  {IdNum, doctor, name, image});
}

// Sets only the doctor and the image and leaves TransDate alone. That is why a second call with
// the same arguments is an update that changes nothing at all, which plainSqlChangesAreKept relies
// on.
bool replaceRow(TestDatabase& db, const QString& name, const QString& doctor,
                const QByteArray& image) {
    return db.run(QStringLiteral("UPDATE patient_data.tbpatientimage SET DoctorID = ?, "
                                 "PatImage = ? WHERE IDNum = ? AND FileName = ?"),
                  {doctor, image, IdNum, name});
}

// Images of a size and content a real diagram has, each different in one spot.
QByteArray image(char fill) {
    // The images share their length and differ only at offset 1000, so image('a') and image('b')
    // can be told apart only by a comparison that reaches that byte.
    QByteArray bytes(2256054, '\x10');
    bytes[1000] = fill;
    return bytes;
}

// Turns findings into lines such as "FB v2: version 1 is missing". verifierFindsTampering matches
// the start of these lines, so its expected texts depend on this exact layout.
QStringList problemTexts(const storage::HistoryCheck& check) {
    QStringList texts;
    for (const storage::HistoryProblem& problem : check.problems) {
        texts.append(QStringLiteral("%1 v%2: %3")
                         .arg(problem.fileName)
                         .arg(problem.versionNo)
                         .arg(problem.what));
    }
    return texts;
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot named with _data first to fill the
// table of rows for its namesake. Tests with such a table mostly run once per backend; the others
// choose their database themselves.
class TestImageHistory : public QObject {
    Q_OBJECT

private slots:
    // Replacing and deleting with plain SQL, as any other program of the hospital might, keeps
    // each old row byte for byte, numbered and linked in order with the server's increasing
    // times, the login and the replacing row's doctor; an update that changes nothing is no
    // new version.
    void plainSqlChangesAreKept_data() { addBackends(); }
    void plainSqlChangesAreKept() {
        OPEN_BACKEND(db);
        QVERIFY2(installHistory(db), qPrintable(db.error));
        const QString name = QStringLiteral("FB");
        QVERIFY2(insertRow(db, name, QStringLiteral("DR-1"), image('a')), qPrintable(db.error));
        QVERIFY(replaceRow(db, name, QStringLiteral("DR-2"), image('b')));
        QVERIFY(replaceRow(db, name, QStringLiteral("DR-2"), image('b'))); // changes nothing
        QVERIFY(replaceRow(db, name, QStringLiteral("DR-3"), image('c')));
        QVERIFY(db.run(QStringLiteral("DELETE FROM patient_data.tbpatientimage WHERE IDNum = ?"),
                       {IdNum}));

        const QList<Entry> kept = entries(db, name);
        // Four updates and deletes that touch the row give three entries: DR-1 with image a
        // replaced by DR-2, DR-2 with image b replaced by DR-3, and DR-3 with image c deleted. The
        // repeated DR-2 update adds none.
        QCOMPARE(kept.size(), 3);
        const QStringList kinds = {QStringLiteral("replaced"), QStringLiteral("replaced"),
                                   QStringLiteral("deleted")};
        const QStringList doctors = {QStringLiteral("DR-1"), QStringLiteral("DR-2"),
                                     QStringLiteral("DR-3")};
        // The last replacer is empty because a deletion has no new row to take a doctor from.
        const QStringList replacers = {QStringLiteral("DR-2"), QStringLiteral("DR-3"), QString()};
        const QByteArray images[] = {image('a'), image('b'), image('c')};
        for (int i = 0; i < kept.size(); ++i) {
            QCOMPARE(kept[i].version, i + 1);
            QCOMPARE(kept[i].kind, kinds[i]);
            QCOMPARE(kept[i].doctor, doctors[i]);
            QCOMPARE(kept[i].replacedBy, replacers[i]);
            // The recorded login depends on the backend, so only its presence is checked here;
            // workstationCannotRewriteHistory checks an actual name.
            QVERIFY(!kept[i].changedBy.isEmpty());
            QVERIFY(kept[i].image == images[i]);
            if (i > 0) {
                // The comparison is strict: two changes made in quick succession must still get
                // different times, not merely times in order.
                QVERIFY2(kept[i].changedAt > kept[i - 1].changedAt,
                         qPrintable(kept[i].changedAt + " after " + kept[i - 1].changedAt));
            }
        }
        const storage::HistoryCheck check = storage::checkImageHistory(data::Connection(db.db()));
        QVERIFY2(check.intact(), qPrintable(problemTexts(check).join('\n')));
        // The verifier counts entries and images separately: three versions of one admission and
        // name are three entries but one image.
        QCOMPARE(check.entries, 3);
        QCOMPARE(check.images, 1);
    }

    // The editor's own saves and deletion are recorded like any other writer's: three saves and
    // a deletion leave the first two drawings replaced and the third deleted, each exactly as
    // it was stored.
    void editorSavesAreKept_data() { addBackends(); }
    void editorSavesAreKept() {
        OPEN_BACKEND(db);
        QVERIFY2(installHistory(db), qPrintable(db.error));
        EditorFixture fx(QStringLiteral("XX"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        // entries() and storedImage() look only under IdNum, so the editor has to save under that
        // admission instead of the fixture's own.
        objAD()->mvarIdNum = IdNum;
        objAD()->mvarHospNum = QStringLiteral("H-9");
        MessageRecorder messages;
        const QString name = QStringLiteral("FB");
        QList<QByteArray> stored;
        for (int save = 0; save < 3; ++save) {
            fx.form.Picture1->setForeColor(vbRed);
            fx.form.Picture1->setDrawWidth(5);
            // Each round moves the stroke 2000 to the right, from x 1500 to 3500 to 5500, so the
            // three saves store three different drawings.
            fx.form.Picture1->Line(1500 + save * 2000, 1500, 3000 + save * 2000, 4500);
            // A successful save sets blnDirty back to False, so each round marks the drawing as
            // changed again.
            fx.form.blnDirty = True;
            SaveImage(fx.form, fx.form.Picture1, name, QStringLiteral("DR-%1").arg(save + 1));
            QCOMPARE(fx.form.blnSaveOK, True);
            // The bytes must be taken now, because the next save overwrites this row. Afterwards
            // they exist only in the history, which is what the comparison below tests.
            stored.append(storedImage(db, name));
        }
        QVERIFY(DeleteStoredImage(fx.form, name));
        // The editor reports a failed save or deletion in a message, so an empty recorder shows
        // that none of the steps complained.
        QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.prompts().join('\n')));

        const QList<Entry> kept = entries(db, name);
        QCOMPARE(kept.size(), 3);
        QCOMPARE(kept[0].kind, QStringLiteral("replaced"));
        QCOMPARE(kept[1].kind, QStringLiteral("replaced"));
        QCOMPARE(kept[2].kind, QStringLiteral("deleted"));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(kept[i].image == stored[i]);
            QCOMPARE(kept[i].doctor, QStringLiteral("DR-%1").arg(i + 1));
        }
        QCOMPARE(kept[0].replacedBy, QStringLiteral("DR-2"));
        QVERIFY(storage::checkImageHistory(data::Connection(db.db())).intact());
    }

    // The verifier passes a real chain and names what was done to a tampered one; the other
    // pair's chain stays intact and is not blamed.
    void verifierFindsTampering_data() {
        QTest::addColumn<TestDatabase::Kind>("backend");
        QTest::addColumn<QStringList>("tampering");
        QTest::addColumn<QString>("finding");
        // Each case holds the statements that tamper and the start of the finding they must cause;
        // an empty finding means the chain must pass. The swap parks version 1 at 99 first: moved
        // straight to 2, it would be caught together with the old version 2 by the next WHERE.
        // After the swap the old second entry stands first, still linked to a hash with no entry
        // before it.
        const QList<std::tuple<const char*, QStringList, QString>> cases = {
            {"untouched", {}, QString()},
            {"one byte of an image changed",
             {QStringLiteral("UPDATE patient_data.tbpatientimagehistory SET PatImage = ? "
                             "WHERE FileName = 'FB' AND VersionNo = 2")},
             QStringLiteral("FB v2: its content does not match its hash")},
            {"a note changed",
             {QStringLiteral("UPDATE patient_data.tbpatientimagehistory SET imgnote = 'x' "
                             "WHERE FileName = 'FB' AND VersionNo = 1")},
             QStringLiteral("FB v1: its content does not match its hash")},
            {"the middle entry removed",
             {QStringLiteral("DELETE FROM patient_data.tbpatientimagehistory "
                             "WHERE FileName = 'FB' AND VersionNo = 2")},
             QStringLiteral("FB v3: version 2 is missing")},
            {"the first entry removed",
             {QStringLiteral("DELETE FROM patient_data.tbpatientimagehistory "
                             "WHERE FileName = 'FB' AND VersionNo = 1")},
             QStringLiteral("FB v2: version 1 is missing")},
            {"two entries swapped",
             {QStringLiteral("UPDATE patient_data.tbpatientimagehistory SET VersionNo = 99 "
                             "WHERE FileName = 'FB' AND VersionNo = 1"),
              QStringLiteral("UPDATE patient_data.tbpatientimagehistory SET VersionNo = 1 "
                             "WHERE FileName = 'FB' AND VersionNo = 2"),
              QStringLiteral("UPDATE patient_data.tbpatientimagehistory SET VersionNo = 2 "
                             "WHERE FileName = 'FB' AND VersionNo = 99")},
             QStringLiteral("FB v1: it is linked to an entry that is not there")},
        };
        // Every case is entered once per backend, so six cases give twelve rows.
        for (const auto& [name, tampering, finding] : cases) {
            QTest::newRow(QByteArray(name) + " sqlite")
                << TestDatabase::Kind::Sqlite << tampering << finding;
            QTest::newRow(QByteArray(name) + " postgres")
                << TestDatabase::Kind::Postgres << tampering << finding;
        }
    }
    void verifierFindsTampering() {
        QFETCH(QStringList, tampering);
        QFETCH(QString, finding);
        OPEN_BACKEND(db);
        QVERIFY2(installHistory(db), qPrintable(db.error));
        for (const QString& name : {QStringLiteral("FB"), QStringLiteral("SIDE")}) {
            QVERIFY2(insertRow(db, name, QStringLiteral("DR-1"), image('a')), qPrintable(db.error));
            // An insert and three replacements leave three entries per name: versions 1 to 3 hold
            // images a, b and c, while d stays in the image table. Version 2 is therefore a true
            // middle entry, with a version 3 after it to show the gap.
            for (char fill : {'b', 'c', 'd'}) {
                QVERIFY(replaceRow(db, name, QStringLiteral("DR-2"), image(fill)));
            }
        }
        // The refusing triggers can go only now, after the history has been written; on SQLite the
        // statements below would otherwise fail.
        QVERIFY2(allowTampering(db), qPrintable(db.error));
        // The bytes put into version 2, whose real image is image('b'). They differ from it at
        // offsets 1000 and 2000 and have the same length, so the length gives nothing away.
        QByteArray changed = image('a');
        changed[2000] = '\x11';
        for (const QString& statement : tampering) {
            // Only the image statement has a placeholder. The others get an empty list, so that
            // the number of bound values matches the statement.
            QVERIFY2(db.run(statement,
                            statement.contains(u'?') ? QVariantList{changed} : QVariantList{}),
                     qPrintable(db.error));
        }
        const storage::HistoryCheck check = storage::checkImageHistory(data::Connection(db.db()));
        const QStringList found = problemTexts(check);
        if (finding.isEmpty()) {
            QVERIFY2(check.intact(), qPrintable(found.join('\n')));
            return;
        }
        QVERIFY2(!check.intact(), "the tampering went unnoticed");
        // One act of tampering may lead to several findings, so the expected one only has to be
        // among them. Matching the start leaves the verifier free to add details after it.
        QVERIFY2(std::any_of(found.begin(), found.end(),
                             [&](const QString& text) { return text.startsWith(finding); }),
                 qPrintable(found.join('\n')));
        // SIDE has a history of the same shape that was left alone, so a finding that names it
        // would be a false accusation. The space after FB makes the whole name match.
        for (const QString& text : found) {
            QVERIFY2(text.startsWith(QStringLiteral("FB ")), qPrintable(text));
        }
        // One admission's check reads only its entries.
        QVERIFY(storage::checkImageHistory(data::Connection(db.db()), QStringLiteral("other"))
                    .intact());
    }

    // The command a DBA runs: exit status 0 for an intact history, 1 for a tampered one, 2 when
    // it cannot check at all.
    void verifierCommandExitStatus() {
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        QVERIFY2(installHistory(db), qPrintable(db.error));
        QVERIFY(insertRow(db, QStringLiteral("FB"), QStringLiteral("DR-1"), image('a')));
        QVERIFY(replaceRow(db, QStringLiteral("FB"), QStringLiteral("DR-2"), image('b')));
        // Runs the verifier as a process of its own, waits up to a minute and returns its exit
        // status. Both output channels are joined, so the checks need not know which one a message
        // went to. The text is replaced on each call, so a later check cannot pass on earlier
        // output.
        const auto verify = [&](const QStringList& arguments, QString* output = nullptr) {
            QProcess process;
            process.start(QStringLiteral(TALVEN_VERIFY_HISTORY), arguments);
            process.waitForFinished(60000);
            if (output) {
                *output = QString::fromUtf8(process.readAllStandardOutput() +
                                            process.readAllStandardError());
            }
            return process.exitCode();
        };
        // The data source is the test database's folder rather than a single file.
        const QString connection = QStringLiteral("Provider=SQLite;Data Source=") + db.folder();
        QString output;
        QCOMPARE(verify({connection}, &output), 0);
        QVERIFY2(output.contains(QStringLiteral("intact")), qPrintable(output));
        QVERIFY(allowTampering(db));
        // Changes a recorded doctor without renewing the entry's hash. There is just one entry,
        // from the single replacement above, so no WHERE is needed.
        QVERIFY(db.run(QStringLiteral("UPDATE patient_data.tbpatientimagehistory SET DoctorID = "
                                      "'DR-9'")));
        QCOMPARE(verify({QStringLiteral("--idnum"), IdNum, connection}, &output), 1);
        QVERIFY2(output.contains(QStringLiteral("does not match its hash")), qPrintable(output));
        // A folder that does not exist must give 2 rather than 0 or 1, so that a script cannot
        // take a failed check for a verdict on the history.
        QCOMPARE(verify({QStringLiteral("Provider=SQLite;Data Source=/nonexistent/history")}), 2);
    }

    // A program that writes the embedded database without the two functions cannot change an
    // image unrecorded: SQLite refuses the statement and the row stays.
    void sqliteWriterWithoutTheFunctionsIsRefused() {
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        QVERIFY2(installHistory(db), qPrintable(db.error));
        QVERIFY(insertRow(db, QStringLiteral("FB"), QStringLiteral("DR-1"), image('a')));
        // A second connection straight through SQLite, on which registerSqliteFunctions is not
        // called. The database file is attached under the same schema name, so the triggers stored
        // in it apply here too.
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(":memory:", &other), SQLITE_OK);
        const QString attach = QStringLiteral("ATTACH DATABASE '%1' AS patient_data;")
                                   .arg(db.file(QStringLiteral("patient_data")));
        QCOMPARE(runSqliteScript(other, attach.toUtf8()), QString());
        for (const char* statement : {"UPDATE patient_data.tbpatientimage SET PatImage = x'00';",
                                      "DELETE FROM patient_data.tbpatientimage;"}) {
            const QString failure = runSqliteScript(other, statement);
            // SQLite compiles the triggers together with the statement that fires them, so the
            // unknown function stops the statement before a row is touched.
            QVERIFY2(failure.contains(QStringLiteral("no such function")), qPrintable(failure));
        }
        sqlite3_close(other);
        // Read back through the test's own connection, which shows what the file really holds
        // after both attempts.
        QVERIFY(storedImage(db, QStringLiteral("FB")) == image('a'));
    }

    // A workstation login writes the image table, and its changes are recorded under its name,
    // but it may neither change nor remove history entries.
    void workstationCannotRewriteHistory() {
        const QString server = TestDatabase::postgresConnectionString();
        if (server.isEmpty()) {
            // In a run that requires PostgreSQL, a missing server is a failure; elsewhere the test
            // is only skipped.
            QVERIFY2(!postgresRequired(), "no PostgreSQL server was started for this run");
            QSKIP("PostgreSQL case SKIPPED: no server was started for this run");
        }
        TestDatabase db(TestDatabase::Kind::Postgres);
        QVERIFY2(db.ok(), qPrintable(db.error));
        QVERIFY2(installHistory(db), qPrintable(db.error));
        QVERIFY(insertRow(db, QStringLiteral("FB"), QStringLiteral("DR-1"), image('a')));
        {
            // The inner block ends the lives of the connection and its query before removeDatabase
            // below. Qt warns that a connection is still in use if copies of it remain at that
            // point.
            QSqlDatabase workstation =
                QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("workstation"));
            // Changes only the login in a copy of the server's connection string, so the
            // workstation reaches the same database as the test.
            workstation.setDatabaseName(QString(server).replace(QStringLiteral("UID=talven"),
                                                                QStringLiteral("UID=workstation")));
            QVERIFY2(workstation.open(), qPrintable(workstation.lastError().text()));
            QSqlQuery query(workstation);
            // This update must succeed although the same login may not insert history entries
            // itself, as the loop below shows. The trigger therefore records with rights the
            // workstation lacks.
            QVERIFY2(query.exec(QStringLiteral("UPDATE patient_data.tbpatientimage SET DoctorID = "
                                               "'DR-2' WHERE IDNum = '%1'")
                                    .arg(IdNum)),
                     qPrintable(query.lastError().text()));
            // The connection is in autocommit, so a refused statement does not make PostgreSQL
            // reject the ones after it, as it would inside an open transaction.
            for (const QString& statement :
                 {QStringLiteral("UPDATE patient_data.tbpatientimagehistory SET DoctorID = 'x'"),
                  QStringLiteral("DELETE FROM patient_data.tbpatientimagehistory"),
                  QStringLiteral("INSERT INTO patient_data.tbpatientimagehistory (ChangeKind, "
                                 "ChangedAt, ChangedBy, VersionNo, EntryHash) VALUES ("
                                 "'deleted', now(), 'x', 9, 'x')")}) {
                QVERIFY2(!query.exec(statement), qPrintable(statement));
                // The reason is checked as well, because a misspelt column or a violated
                // constraint would also make the statement fail and hide a right granted by
                // mistake.
                QVERIFY2(query.lastError().text().contains(QStringLiteral("permission denied")),
                         qPrintable(query.lastError().text()));
            }
            QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*) FROM "
                                              "patient_data.tbpatientimagehistory")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("workstation"));
        const QList<Entry> kept = entries(db, QStringLiteral("FB"));
        // One entry means that the permitted update was recorded and the workstation's own insert
        // was not stored. It holds the doctor from before the update and the workstation's login.
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept[0].changedBy, QStringLiteral("workstation"));
        QCOMPARE(kept[0].doctor, QStringLiteral("DR-1"));
    }

    // Two workstations replacing the same admission's image at the same time leave one chain:
    // every version once, each linked to the one before.
    void twoWorkstationsLeaveOneChain() {
        const QString server = TestDatabase::postgresConnectionString();
        if (server.isEmpty()) {
            QVERIFY2(!postgresRequired(), "no PostgreSQL server was started for this run");
            QSKIP("PostgreSQL case SKIPPED: no server was started for this run");
        }
        TestDatabase db(TestDatabase::Kind::Postgres);
        QVERIFY2(db.ok(), qPrintable(db.error));
        QVERIFY2(installHistory(db), qPrintable(db.error));
        // Each workstation writes a row of its own of the same pair (a table without the
        // unique key may hold two), so only the history itself makes them take turns.
        for (const QString& hospNum : {QStringLiteral("H-0"), QStringLiteral("H-1")}) {
            // Two rows with the same admission and name that differ only in HospNum. Each station
            // updates only its own row, while both feed the history of the one pair.
            QVERIFY(
                db.run(QStringLiteral("INSERT INTO patient_data.tbpatientimage (HospNum, IDNum, "
                                      "FileName, PatImage) VALUES (?, ?, 'FB', ?)"),
                       {hospNum, IdNum, QByteArray("first")}));
        }
        constexpr int SavesEach = 15;
        // One list per thread: a station writes only to its own, and the main thread reads them
        // after both joins, so no lock is needed.
        QStringList failures[2];
        const auto workstation = [&](int number) {
            const QString name = QStringLiteral("station-%1").arg(number);
            {
                // A Qt database connection may be used only on the thread that opened it, so each
                // station opens one here under a name of its own.
                QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
                connection.setDatabaseName(server);
                if (!connection.open()) {
                    failures[number].append(connection.lastError().text());
                    return;
                }
                for (int save = 0; save < SavesEach; ++save) {
                    QSqlQuery query(connection);
                    query.prepare(QStringLiteral("UPDATE patient_data.tbpatientimage SET "
                                                 "DoctorID = ?, PatImage = ? WHERE IDNum = ? AND "
                                                 "HospNum = ?"));
                    query.addBindValue(QStringLiteral("DR-%1").arg(number));
                    // Station 0 stores 0 to 14 and station 1 stores 100 to 114, so each update
                    // changes its row's image and none is passed over as a change of nothing.
                    query.addBindValue(QByteArray::number(number * 100 + save));
                    query.addBindValue(IdNum);
                    query.addBindValue(QStringLiteral("H-%1").arg(number));
                    // Failures are collected rather than checked on the spot, because a QVERIFY
                    // here would only return from the lambda. The loop goes on, so the list shows
                    // each save that failed.
                    if (!query.exec()) {
                        failures[number].append(query.lastError().text());
                    }
                }
            }
            QSqlDatabase::removeDatabase(name);
        };
        std::thread first(workstation, 0);
        std::thread second(workstation, 1);
        // Both threads must have ended before the failures and entries are read; they also hold
        // references to this function's local variables.
        first.join();
        second.join();
        QVERIFY2(failures[0].isEmpty() && failures[1].isEmpty(),
                 qPrintable((failures[0] + failures[1]).join('\n')));
        const QList<Entry> kept = entries(db, QStringLiteral("FB"));
        // Two stations with 15 saves each must leave 30 entries for the one name. A lost entry
        // would show in this count, and a broken link or a gap in the check below.
        QCOMPARE(kept.size(), 2 * SavesEach);
        const storage::HistoryCheck check = storage::checkImageHistory(data::Connection(db.db()));
        QVERIFY2(check.intact(), qPrintable(problemTexts(check).join('\n')));
    }
};

// The class is declared in this source file rather than in a header, so the generated moc code has
// to be included after it.
QTEST_MAIN(TestImageHistory)
#include "tst_image_history.moc"
