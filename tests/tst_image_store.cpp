// The patient image store on real databases: rows written and found by admission and name,
// the bitmap they hold, the scratch files, and the messages of every failure.
#include "platform/data/connection.h"
#include "platform/data/data_error.h"
#include "platform/data/transaction_state.h"
#include "platform/toolkit/colors.h"
#include "storage/database_failure_words.h"
#include "storage/failure_message.h"
#include "storage/image_rows.h"
#include "storage/patient_image_store.h"
#include "storage/scratch_names.h"
#include "support/admissions.h"
#include "support/backends.h"
#include "support/editor_fixture.h"
#include "support/message_recorder.h"

#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QRegularExpression>
#include <QSqlDriver>

#include <sys/resource.h>

#include <barrier>
#include <thread>

using namespace talven;
using namespace talven::toolkit;

namespace {

const QString IdNum = QStringLiteral("A-TEST-1");

// An editor window on the department that loads nothing, with the test's database lent.
struct Store {
    explicit Store(TestDatabase& database)
        : db(database), fx(QStringLiteral("XX"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                           database.connectionName()) {
        objAD()->mvarHospNum = QStringLiteral("H-77");
    }
    PictureBox* canvas() { return fx.form.Picture1; }
    // A red diagonal stroke on black.
    void draw(int offset = 0) {
        canvas()->setForeColor(vbRed);
        canvas()->setDrawWidth(5);
        canvas()->Line(1500 + offset, 1500, 6000 + offset, 4500);
    }
    QList<QVariantList> rows(const QString& name) {
        return db.rows(QStringLiteral("SELECT HospNum, IDNum, DoctorID, TransDate, FileName, "
                                      "FileType, FileSize, imgnote, PatImage FROM "
                                      "patient_data.tbpatientimage WHERE IDNum = ? AND "
                                      "FileName = ? "),
                       {IdNum, name});
    }
    void insert(const QString& name, const QVariant& image, const QString& idNum = IdNum) {
        QVERIFY2(db.run(QStringLiteral("INSERT INTO patient_data.tbpatientimage (IDNum, "
                                       "FileName, PatImage) VALUES (?, ?, ?)"),
                        {idNum, name, image}),
                 qPrintable(db.error));
    }
    QString drive() const { return fx.form.strDrive; }

    TestDatabase& db;
    EditorFixture fx;
};

// Every file under a folder, as paths relative to it.
QStringList filesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(QDir(folder).relativeFilePath(it.next()));
    }
    files.sort();
    return files;
}

QByteArray fixture(const QString& name) {
    QFile file(QStringLiteral(TALVEN_TEST_DATA_DIR "/images/") + name);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Every row of the image table, every column, in a fixed order.
QList<QVariantList> wholeTable(TestDatabase& db) {
    return db.rows(
        QStringLiteral("SELECT IDNum, FileName, HospNum, DoctorID, TransDate, "
                       "FileType, FileSize, imgnote, PatImage FROM "
                       "patient_data.tbpatientimage ORDER BY IDNum, FileName, DoctorID"));
}

// A stored image of this many zero bytes, made by the database itself.
bool storeZeros(TestDatabase& db, const QString& idNum, const QString& name, qint64 bytes) {
    return db.run(db.kind() == TestDatabase::Kind::Sqlite
                      ? QStringLiteral("INSERT INTO patient_data.tbpatientimage (IDNum, FileName, "
                                       "PatImage) VALUES (?, ?, zeroblob(?))")
                      : QStringLiteral("INSERT INTO patient_data.tbpatientimage (IDNum, FileName, "
                                       "PatImage) VALUES (?, ?, convert_to(repeat(' ', ?), "
                                       "'UTF8'))"),
                  {idNum, name, bytes});
}

// The largest resident size the process has had, in bytes.
qint64 peakResidentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:")) {
                return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
            }
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

// Starts the peak resident size afresh from the resident size now, so that what the test set up
// before (the large rows it stored) does not count.
void resetPeakResidentBytes() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
    }
}

// The resident size now, in bytes.
qint64 residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * 4096;
}

// Makes the next commit on the connection fail, as a deferred constraint of the hospital's
// would; undone by allowCommits.
bool refuseCommits(TestDatabase& db) {
    if (db.kind() == TestDatabase::Kind::Sqlite) {
        return db.run(QStringLiteral("PRAGMA foreign_keys = ON")) &&
               db.run(QStringLiteral("CREATE TABLE patient_data.commit_parent (id TEXT PRIMARY "
                                     "KEY)")) &&
               db.run(QStringLiteral("CREATE TABLE patient_data.commit_guard (id TEXT REFERENCES "
                                     "commit_parent (id) DEFERRABLE INITIALLY DEFERRED)")) &&
               db.run(QStringLiteral("CREATE TRIGGER patient_data.guard_insert AFTER INSERT ON "
                                     "tbpatientimage BEGIN INSERT INTO commit_guard VALUES "
                                     "('none'); END")) &&
               db.run(QStringLiteral("CREATE TRIGGER patient_data.guard_update AFTER UPDATE ON "
                                     "tbpatientimage BEGIN INSERT INTO commit_guard VALUES "
                                     "('none'); END"));
    }
    return db.run(QStringLiteral("CREATE OR REPLACE FUNCTION patient_data.refuse_commit() "
                                 "RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'commit refused'; "
                                 "END $$ LANGUAGE plpgsql")) &&
           db.run(QStringLiteral("DROP TRIGGER IF EXISTS refuse_commit ON "
                                 "patient_data.tbpatientimage")) &&
           db.run(QStringLiteral("CREATE CONSTRAINT TRIGGER refuse_commit AFTER INSERT OR UPDATE "
                                 "ON patient_data.tbpatientimage DEFERRABLE INITIALLY DEFERRED "
                                 "FOR EACH ROW EXECUTE FUNCTION patient_data.refuse_commit()"));
}

bool allowCommits(TestDatabase& db) {
    if (db.kind() == TestDatabase::Kind::Sqlite) {
        return db.run(QStringLiteral("DROP TRIGGER patient_data.guard_insert")) &&
               db.run(QStringLiteral("DROP TRIGGER patient_data.guard_update"));
    }
    return db.run(QStringLiteral("DROP TRIGGER refuse_commit ON patient_data.tbpatientimage"));
}

// A connection of its own to the same database, opened on the calling thread.
QSqlDatabase openSecondConnection(const TestDatabase& db, const QString& name) {
    if (db.kind() == TestDatabase::Kind::Postgres) {
        QSqlDatabase second = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        second.setDatabaseName(TestDatabase::postgresConnectionString());
        second.open();
        return second;
    }
    QSqlDatabase second = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    second.setDatabaseName(QStringLiteral(":memory:"));
    second.open();
    QSqlQuery attach(second);
    attach.prepare(QStringLiteral("ATTACH DATABASE ? AS patient_data"));
    attach.addBindValue(db.file(QStringLiteral("patient_data")));
    attach.exec();
    return second;
}

bool sameImage(const QImage& a, const QImage& b) {
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestImageStore : public QObject {
    Q_OBJECT
private slots:
    // The first save inserts a row, the second updates the same one with the new employee,
    // time and image; the row holds the bitmap the scratch file holds, which stays.
    void saveInsertsThenUpdates_data() { addBackends(); }
    void saveInsertsThenUpdates() {
        OPEN_BACKEND(db);
        Store store(db);
        MessageRecorder messages;
        store.fx.form.blnDirty = True;
        store.draw();
        SaveImage(store.fx.form, store.canvas(), QStringLiteral("FB"), QStringLiteral("DR-1"));
        QCOMPARE(store.fx.form.blnSaveOK, True);
        QCOMPARE(store.fx.form.blnDirty, False);
        auto rows = store.rows(QStringLiteral("FB"));
        QCOMPARE(rows.size(), 1);
        const QVariantList first = rows[0];
        QCOMPARE(first[0].toString(), QStringLiteral("H-77"));
        QCOMPARE(first[1].toString(), IdNum);
        QCOMPARE(first[2].toString(), QStringLiteral("DR-1"));
        QVERIFY(first[3].toDateTime().isValid());
        QCOMPARE(first[4].toString(), QStringLiteral("FB"));
        QCOMPARE(first[5].toString(), QStringLiteral("image/jpg"));
        QCOMPARE(first[6].toInt(), 100);
        QCOMPARE(first[7].toString(), QStringLiteral("Photo"));

        const QString scratch = store.drive() + QStringLiteral("/temp/FB.jpg");
        QFile file(scratch);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bitmap = file.readAll();
        QCOMPARE(first[8].toByteArray(), bitmap);
        QVERIFY(bitmap.startsWith("BM"));
        QImage stored;
        QVERIFY(stored.loadFromData(bitmap, "BMP"));
        QVERIFY(sameImage(stored, store.canvas()->raster()));

        store.draw(3000);
        SaveImage(store.fx.form, store.canvas(), QStringLiteral("FB"), QStringLiteral("DR-2"));
        rows = store.rows(QStringLiteral("FB"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][2].toString(), QStringLiteral("DR-2"));
        QVERIFY(rows[0][3].toDateTime() >= first[3].toDateTime());
        QVERIFY(rows[0][8].toByteArray() != first[8].toByteArray());
        QVERIFY(stored.loadFromData(rows[0][8].toByteArray(), "BMP"));
        QVERIFY(sameImage(stored, store.canvas()->raster()));
        QVERIFY(messages.shown.isEmpty());
    }

    // The stored image goes into the canvas's Picture at its own size; the load file in the
    // drive root is gone afterwards. A name with no row gives false, no message, and leaves the
    // canvas alone.
    void loadPutsTheStoredImageIntoTheCanvas_data() { addBackends(); }
    void loadPutsTheStoredImageIntoTheCanvas() {
        OPEN_BACKEND(db);
        Store store(db);
        MessageRecorder messages;
        QImage drawn(200, 100, QImage::Format_RGB32);
        drawn.fill(Qt::white);
        drawn.setPixelColor(10, 10, Qt::red);
        QByteArray bitmap;
        QBuffer buffer(&bitmap);
        buffer.open(QIODevice::WriteOnly);
        drawn.save(&buffer, "BMP");
        store.insert(QStringLiteral("FB"), bitmap);
        store.insert(QStringLiteral("FB"), QByteArray("other admission"), QStringLiteral("A-2"));
        const QStringList before = filesUnder(store.drive());

        QVERIFY(LoadStoredImage(store.fx.form, store.canvas(), QStringLiteral("FB")));
        QVERIFY(sameImage(store.canvas()->Picture().image(), drawn));
        QCOMPARE(store.canvas()->raster().pixelColor(10, 10), QColor(Qt::red));
        QCOMPARE(store.canvas()->raster().pixelColor(300, 300), QColor(Qt::black));
        QCOMPARE(filesUnder(store.drive()), before);

        const QImage shown = store.canvas()->raster();
        QVERIFY(!LoadStoredImage(store.fx.form, store.canvas(), QStringLiteral("none")));
        QCOMPARE(store.canvas()->raster(), shown);
        QVERIFY(messages.shown.isEmpty());
    }

    // Whatever the picture reader takes loads, whichever program wrote it; damaged data gives
    // the failure message and leaves the canvas as it was, with no file left behind.
    void storedImagesOfOtherPrograms_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("loads");
        for (const char* good : {"bmp1.bmp", "bmp4.bmp", "bmp8_rle.bmp", "bmp16_565.bmp",
                                 "bmp24.bmp", "bmp24_os2.bmp", "bmp24_top_down.bmp", "bmp32_v5.bmp",
                                 "jpeg_progressive.jpg", "jpeg_grey.jpg", "png.png", "gif.gif"}) {
            QTest::newRow(good) << QString::fromLatin1(good) << true;
        }
        for (const char* bad : {"damaged_truncated.bmp", "damaged_huge.bmp", "damaged_garbage.bmp",
                                "damaged_truncated.png", ""}) {
            QTest::newRow(*bad ? bad : "empty") << QString::fromLatin1(bad) << false;
        }
    }
    void storedImagesOfOtherPrograms() {
        QFETCH(QString, file);
        QFETCH(bool, loads);
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        Store store(db);
        MessageRecorder messages;
        store.insert(QStringLiteral("FB"), file.isEmpty() ? QByteArray("") : fixture(file));
        store.draw();
        const QImage before = store.canvas()->raster();
        const QStringList files = filesUnder(store.drive());

        QCOMPARE(LoadStoredImage(store.fx.form, store.canvas(), QStringLiteral("FB")), loads);
        QCOMPARE(filesUnder(store.drive()), files);
        if (loads) {
            QVERIFY(messages.shown.isEmpty());
            QCOMPARE(store.canvas()->Picture().image().size(), QSize(40, 30));
            // Black on the left half, white on the right.
            QVERIFY(qGray(store.canvas()->raster().pixel(5, 20)) < 60);
            QVERIFY(qGray(store.canvas()->raster().pixel(35, 20)) > 200);
        } else {
            QCOMPARE(messages.shown.size(), 1);
            QCOMPARE(messages.shown[0].buttons, vbOKOnly);
            QVERIFY(messages.shown[0].title.isEmpty());
            // It says which stored view could not be opened, and the reader's reason.
            QVERIFY2(messages.shown[0].prompt.startsWith(
                         QStringLiteral("The stored %1 could not be opened")
                             .arg(store.fx.form.viewNameOf(store.canvas()))),
                     qPrintable(messages.shown[0].prompt));
            QVERIFY2(messages.shown[0].prompt.contains(QStringLiteral("Invalid picture")),
                     qPrintable(messages.shown[0].prompt));
            QCOMPARE(store.canvas()->raster(), before);
        }
    }

    // Names from the host or the database never put a scratch file outside the scratch root,
    // and every name is stored and found exactly as given.
    void hostileNames_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent folders") << "../../escaped";
        QTest::newRow("backslashes") << "..\\..\\escaped";
        QTest::newRow("absolute") << "/tmp/escaped";
        QTest::newRow("dots only") << "..";
        QTest::newRow("NUL") << QStringLiteral("front") + QChar(0) + QStringLiteral("/x");
        QTest::newRow("very long") << QString(250, u'n');
        QTest::newRow("quotes and semicolons") << "O'Neil \"FB\"; DROP TABLE x; --";
        QTest::newRow("spaces and letters") << "Ñoño straße 前后";
        QTest::newRow("drive letter") << "C:\\WINDOWS\\escaped";
    }
    void hostileNames() {
        QFETCH(QString, name);
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        Store store(db);
        MessageRecorder messages;
        const QString root = QFileInfo(store.drive()).absolutePath();
        const QStringList outside = filesUnder(root);
        store.draw();
        SaveImage(store.fx.form, store.canvas(), name, QStringLiteral("DR-1"));
        QCOMPARE(messages.prompts(), QStringList());
        QCOMPARE(store.fx.form.blnSaveOK, True);
        QCOMPARE(store.rows(name).size(), 1);
        QCOMPARE(store.rows(name)[0][4].toString(), name);

        QVERIFY(LoadStoredImage(store.fx.form, store.fx.form.Picture2, name));
        QVERIFY(sameImage(store.fx.form.Picture2->Picture().image(), store.canvas()->raster()));
        QCOMPARE(messages.prompts(), QStringList());

        // One new file directly in the temp folder, and the record of the save made here directly
        // in its own folder; nothing anywhere else.
        QStringList added = filesUnder(root);
        for (const QString& file : outside) {
            added.removeOne(file);
        }
        QCOMPARE(added.size(), 2);
        const qsizetype recorded =
            added.indexOf(QRegularExpression(QStringLiteral(".*/saved-here/.*")));
        QVERIFY(recorded >= 0);
        const QFileInfo record(root + u'/' + added.takeAt(recorded));
        QCOMPARE(record.absolutePath(), QDir(store.drive()).filePath(QStringLiteral("saved-here")));
        QVERIFY(record.fileName().endsWith(QStringLiteral(".row")));
        QFile::remove(record.filePath());
        const QFileInfo scratch(root + u'/' + added[0]);
        QCOMPARE(scratch.absolutePath(), QDir(store.drive()).filePath(QStringLiteral("temp")));
        QVERIFY(scratch.fileName().endsWith(QStringLiteral(".jpg")));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/escaped.jpg")));
        QFile::remove(scratch.filePath());
    }

    // A scratch name never holds "..", whatever the run of dots, also where a long name is
    // cut; two long names that differ only past the cut get different scratch files.
    void scratchNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("other"); // a name whose scratch file must differ, if any
        QTest::newRow("two dots") << ".."
                                  << "";
        QTest::newRow("runs of dots") << "a...b....c"
                                      << "a..b";
        QTest::newRow("dots around separators") << "./../.\\.."
                                                << "";
        QTest::newRow("long, differing at the end") << QString(300, u'x') + QStringLiteral("FB")
                                                    << QString(300, u'x') + QStringLiteral("SD");
        QTest::newRow("long dots, differing at the end")
            << QString(400, u'.') + QStringLiteral("1") << QString(400, u'.') + QStringLiteral("2");
        QTest::newRow("long, wide letters") << QString(150, QChar(0x524D)) + QStringLiteral("a")
                                            << QString(150, QChar(0x524D)) + QStringLiteral("b");
    }
    void scratchNames() {
        QFETCH(QString, name);
        QFETCH(QString, other);
        const QString scratch = scratchFileName(name);
        QVERIFY2(!scratch.contains(QStringLiteral("..")), qPrintable(scratch));
        QVERIFY(!scratch.contains(u'/') && !scratch.contains(u'\\'));
        QVERIFY(scratch.toUtf8().size() + 4 < 255);
        if (!other.isEmpty()) {
            QVERIFY(scratchFileName(other) != scratch);
            QVERIFY(!scratchFileName(other).contains(QStringLiteral("..")));
        }
    }

    // Deleting removes every row of the pair and nothing else; no row is no failure.
    void deleteRemovesThePair_data() { addBackends(); }
    void deleteRemovesThePair() {
        OPEN_BACKEND(db);
        Store store(db);
        MessageRecorder messages;
        store.insert(QStringLiteral("SIDE"), QByteArray("1"));
        store.insert(QStringLiteral("SIDE"), QByteArray("2"));
        store.insert(QStringLiteral("FB"), QByteArray("3"));
        store.insert(QStringLiteral("SIDE"), QByteArray("4"), QStringLiteral("A-2"));
        QVERIFY(DeleteStoredImage(store.fx.form, QStringLiteral("SIDE")));
        QVERIFY(DeleteStoredImage(store.fx.form, QStringLiteral("no such")));
        QCOMPARE(store.rows(QStringLiteral("SIDE")).size(), 0);
        QCOMPARE(store.rows(QStringLiteral("FB")).size(), 1);
        QCOMPARE(db.rows(QStringLiteral("SELECT COUNT(*) FROM patient_data.tbpatientimage"))[0][0]
                     .toInt(),
                 2);
        QVERIFY(messages.shown.isEmpty());
    }

    // Each kind of database failure is told to the physician in its own sentence with the
    // driver's text below it; the data layer's own description is the driver's text alone, and
    // a failure of no known kind, or not of the database, is told by its own text.
    void failuresInThePhysiciansWords_data() {
        using data::FailureKind;
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("told");
        const QString details = QStringLiteral("\n\nDetails: server said no");
        QTest::newRow("lost") << int(FailureKind::ConnectionLost)
                              << "The connection to the hospital database was lost." + details;
        QTest::newRow("timed out")
            << int(FailureKind::TimedOut)
            << "The hospital database did not answer within the time limit." + details;
        QTest::newRow("busy") << int(FailureKind::Busy)
                              << "The hospital database is busy: another workstation is holding "
                                 "these records. Try again in a moment." +
                                     details;
        QTest::newRow("read-only") << int(FailureKind::ReadOnly)
                                   << "The hospital database can only be read from here, so "
                                      "nothing can be stored." +
                                          details;
        QTest::newRow("table missing")
            << int(FailureKind::TableMissing)
            << "A table the editor needs is missing from the hospital database." + details;
        QTest::newRow("refused") << int(FailureKind::PermissionDenied)
                                 << "The hospital database does not allow this login to do that." +
                                        details;
        QTest::newRow("serialization")
            << int(FailureKind::Serialization)
            << "Another workstation was storing the same records at the same moment." + details;
        QTest::newRow("disk full") << int(FailureKind::DiskFull)
                                   << "The hospital database's disk is full, so nothing could be "
                                      "stored there." +
                                          details;
        QTest::newRow("other") << int(FailureKind::Other) << QStringLiteral("server said no");
        QTest::newRow("not the database") << -1 << QStringLiteral("server said no");
    }
    void failuresInThePhysiciansWords() {
        QFETCH(int, kind);
        QFETCH(QString, told);
        const QString driverText = QStringLiteral("server said no");
        try {
            if (kind < 0) {
                throw toolkit::ToolkitError(data::adErrProvider, driverText);
            }
            throw data::DatabaseError(data::FailureKind(kind), driverText);
        } catch (const toolkit::ToolkitError& failure) {
            QCOMPARE(failure.Description(), driverText);
            QCOMPARE(failureDescription(failure), told);
            MessageRecorder messages;
            showCurrentFailure();
            QCOMPARE(messages.shown.size(), 1);
            QCOMPARE(messages.shown[0].prompt, told);
        }
    }

    // The database made to fail for real: each procedure shows the failure's description with
    // only an OK button, a save keeps blnDirty and writes nothing, a load leaves the canvas.
    void databaseFailures_data() {
        QTest::addColumn<QString>("failure");
        addBackendColumn();
        for (const char* failure : {"connection closed", "table renamed", "no user object"}) {
            QTest::newRow(QByteArray(failure) + " sqlite")
                << QString::fromLatin1(failure) << TestDatabase::Kind::Sqlite;
            QTest::newRow(QByteArray(failure) + " postgres")
                << QString::fromLatin1(failure) << TestDatabase::Kind::Postgres;
        }
        QTest::newRow("permission denied postgres")
            << QStringLiteral("permission denied") << TestDatabase::Kind::Postgres;
    }
    void databaseFailures() {
        QFETCH(QString, failure);
        OPEN_BACKEND(db);
        Store store(db);
        store.insert(QStringLiteral("FB"), fixture(QStringLiteral("bmp24.bmp")));
        store.draw();
        const QImage before = store.canvas()->raster();
        store.fx.form.blnDirty = True;
        QString expected;
        if (failure == QLatin1String("connection closed")) {
            db.db().close();
            expected = QStringLiteral("Operation is not allowed when the object is closed.");
        } else if (failure == QLatin1String("table renamed")) {
            QVERIFY(db.run(QStringLiteral(
                "ALTER TABLE patient_data.tbpatientimage RENAME TO tbpatientimage_gone")));
            expected = QStringLiteral("A table the editor needs is missing from the hospital "
                                      "database.");
        } else if (failure == QLatin1String("permission denied")) {
            // A login that may use the schemas but not the image table.
            db.run(QStringLiteral("CREATE ROLE talven_no_images NOLOGIN"));
            QVERIFY(db.run(QStringLiteral("GRANT USAGE ON SCHEMA patient_data TO "
                                          "talven_no_images")));
            QVERIFY(db.run(QStringLiteral("SET ROLE talven_no_images")));
            expected =
                QStringLiteral("The hospital database does not allow this login to do that.");
        } else {
            objAD()->setUser(nullptr);
            expected = QStringLiteral("Object variable or With block variable not set");
        }
        MessageRecorder messages;
        QVERIFY(!LoadStoredImage(store.fx.form, store.canvas(), QStringLiteral("FB")));
        SaveImage(store.fx.form, store.canvas(), QStringLiteral("FB"), QStringLiteral("DR-1"));
        QVERIFY(!DeleteStoredImage(store.fx.form, QStringLiteral("FB")));
        if (failure == QLatin1String("table renamed")) {
            QVERIFY(db.run(QStringLiteral(
                "ALTER TABLE patient_data.tbpatientimage_gone RENAME TO tbpatientimage")));
        }
        if (failure == QLatin1String("permission denied")) {
            QVERIFY(db.run(QStringLiteral("RESET ROLE")));
        }
        QCOMPARE(messages.shown.size(), 3);
        for (const auto& shown : messages.shown) {
            QCOMPARE(shown.buttons, vbOKOnly);
            QVERIFY(shown.title.isEmpty());
            QVERIFY2(shown.prompt.startsWith(expected), qPrintable(shown.prompt));
        }
        QCOMPARE(store.canvas()->raster(), before);
        QCOMPARE(store.fx.form.blnSaveOK, False);
        QCOMPARE(store.fx.form.blnDirty, True);
        if (db.db().isOpen()) {
            QCOMPARE(store.rows(QStringLiteral("FB")).size(), 1);
            QVERIFY(store.rows(QStringLiteral("FB"))[0][2].isNull());
        }
    }

    // A database whose disk is full (the file may grow no further): the save is told in plain
    // words with the drawing's fate and the driver's text, and nothing changes.
    void fullDatabaseDisk() {
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        const auto pages = db.rows(QStringLiteral("PRAGMA patient_data.page_count"));
        QVERIFY(!pages.isEmpty());
        QVERIFY(db.run(
            QStringLiteral("PRAGMA patient_data.max_page_count = %1").arg(pages[0][0].toInt())));
        Store store(db);
        MessageRecorder messages;
        store.draw();
        store.fx.form.blnDirty = True;
        SaveImage(store.fx.form, store.canvas(), QStringLiteral("FB"), QStringLiteral("DR"));
        QCOMPARE(messages.shown.size(), 1);
        const QString prompt = messages.shown[0].prompt;
        QVERIFY2(prompt.startsWith(QStringLiteral("The hospital database's disk is full")),
                 qPrintable(prompt));
        QVERIFY2(prompt.contains(QStringLiteral("The drawing stays in the window")),
                 qPrintable(prompt));
        QVERIFY2(prompt.contains(QStringLiteral("database or disk is full")), qPrintable(prompt));
        QCOMPARE(store.fx.form.blnSaveOK, False);
        QCOMPARE(store.fx.form.blnDirty, True);
        QVERIFY(store.rows(QStringLiteral("FB")).isEmpty());
    }

    // A database that can only be read: the save fails with its message and nothing changes.
    void readOnlyDatabase() {
        TestDatabase writable;
        QVERIFY2(writable.ok(), qPrintable(writable.error));
        QVERIFY(writable.run(QStringLiteral("INSERT INTO patient_data.tbpatientimage (IDNum, "
                                            "FileName) VALUES (?, 'FB')"),
                             {IdNum}));
        const QString name = QStringLiteral("read-only");
        {
            QSqlDatabase readOnly = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            readOnly.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            readOnly.setDatabaseName(writable.file(QStringLiteral("station")));
            QVERIFY(readOnly.open());
            QSqlQuery attach(readOnly);
            QVERIFY(attach.prepare(QStringLiteral("ATTACH DATABASE ? AS patient_data")));
            attach.addBindValue(writable.file(QStringLiteral("patient_data")));
            QVERIFY(attach.exec());
        }
        {
            Store store(writable);
            LentConnection lent(name);
            MessageRecorder messages;
            store.draw();
            store.fx.form.blnDirty = True;
            SaveImage(store.fx.form, store.canvas(), QStringLiteral("FB"), QStringLiteral("DR"));
            QCOMPARE(messages.shown.size(), 1);
            QVERIFY2(messages.shown[0].prompt.startsWith(
                         QStringLiteral("The hospital database can only be read from here")) &&
                         messages.shown[0].prompt.contains(QStringLiteral("readonly")),
                     qPrintable(messages.shown[0].prompt));
            QCOMPARE(store.fx.form.blnSaveOK, False);
            QCOMPARE(store.fx.form.blnDirty, True);
            QVERIFY(store.rows(QStringLiteral("FB"))[0][2].isNull());
        }
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }

    // Two workstations saving the same admission and name at once leave one row: the second
    // finder waits for the first writer or fails with a message, it never adds a second row.
    void concurrentSavesLeaveOneRow_data() { addBackends(); }
    void concurrentSavesLeaveOneRow() {
        OPEN_BACKEND(db);
        const QString other = QStringLiteral("other-workstation");
        {
            QSqlDatabase second = QSqlDatabase::cloneDatabase(db.db(), other);
            if (backend == TestDatabase::Kind::Sqlite) {
                second.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=100"));
            }
            QVERIFY(second.open());
            if (backend == TestDatabase::Kind::Sqlite) {
                QSqlQuery attach(second);
                QVERIFY(attach.prepare(QStringLiteral("ATTACH DATABASE ? AS patient_data")));
                attach.addBindValue(db.file(QStringLiteral("patient_data")));
                QVERIFY(attach.exec());
            }
        }
        {
            Store store(db);
            LentConnection lent(other);
            MessageRecorder messages;
            // The first workstation has looked for the row, found none, and added its own,
            // but not yet committed.
            QSqlDatabase first = db.db();
            if (backend == TestDatabase::Kind::Postgres) {
                QVERIFY(db.run(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION "
                                              "ISOLATION LEVEL SERIALIZABLE")));
                QVERIFY(first.transaction());
            } else {
                QVERIFY(db.run(QStringLiteral("BEGIN IMMEDIATE")));
            }
            QCOMPARE(store.rows(QStringLiteral("FB")).size(), 0);
            QVERIFY(db.run(QStringLiteral("INSERT INTO patient_data.tbpatientimage (IDNum, "
                                          "FileName, DoctorID) VALUES (?, 'FB', 'first')"),
                           {IdNum}));
            store.draw();
            SaveImage(store.fx.form, store.canvas(), QStringLiteral("FB"),
                      QStringLiteral("second"));
            const bool firstCommitted = first.commit();
            if (!firstCommitted) {
                first.rollback();
            }
            // Exactly one of the two got its row in.
            QVERIFY((store.fx.form.blnSaveOK == True) != firstCommitted);
            QCOMPARE(messages.shown.size(), firstCommitted ? 1 : 0);
        }
        QSqlDatabase::database(other, false).close();
        QSqlDatabase::removeDatabase(other);
        QCOMPARE(db.rows(QStringLiteral("SELECT COUNT(*) FROM patient_data.tbpatientimage "
                                        "WHERE FileName = 'FB'"))[0][0]
                     .toInt(),
                 1);
    }
    // A load learns the image's length first: an image over the limit is refused with the load
    // failure message before anything is read or written to a file, and of several rows of
    // the pair only the first is read.
    void loadReadsOneBoundedRow_data() {
        QTest::addColumn<QString>("rows");
        addBackendColumn();
        QTest::newRow("over the limit sqlite") << "over" << TestDatabase::Kind::Sqlite;
        QTest::newRow("over the limit postgres") << "over" << TestDatabase::Kind::Postgres;
        QTest::newRow("duplicates sqlite") << "duplicates" << TestDatabase::Kind::Sqlite;
    }
    void loadReadsOneBoundedRow() {
        QFETCH(QString, rows);
        OPEN_BACKEND(db);
        Store store(db);
        const qint64 large = StoredImageByteLimit + 1;
        if (rows == QLatin1String("over")) {
            QVERIFY2(storeZeros(db, IdNum, QStringLiteral("FB"), large), qPrintable(db.error));
        } else {
            store.insert(QStringLiteral("FB"), fixture(QStringLiteral("bmp24.bmp")));
            for (int i = 0; i < 4; ++i) {
                QVERIFY2(storeZeros(db, IdNum, QStringLiteral("FB"), StoredImageByteLimit - 1),
                         qPrintable(db.error));
            }
        }
        store.draw();
        const QImage before = store.canvas()->raster();
        const QStringList files = filesUnder(store.drive());
        MessageRecorder messages;
        resetPeakResidentBytes();
        const qint64 residentBefore = residentBytes();

        const bool loaded = LoadStoredImage(store.fx.form, store.canvas(), QStringLiteral("FB"));

        const qint64 grown = peakResidentBytes() - residentBefore;
        QCOMPARE(filesUnder(store.drive()), files);
        if (rows == QLatin1String("over")) {
            QVERIFY(!loaded);
            QCOMPARE(messages.shown.size(), 1);
            QCOMPARE(messages.shown[0].buttons, vbOKOnly);
            QVERIFY2(messages.shown[0].prompt.contains(QStringLiteral("too large")),
                     qPrintable(messages.shown[0].prompt));
            QCOMPARE(store.canvas()->raster(), before);
        } else {
            QVERIFY(loaded);
            QVERIFY(messages.shown.isEmpty());
            QCOMPARE(store.canvas()->Picture().image().size(), QSize(40, 30));
        }
        // Reading the large rows would have taken more than their size at least once.
        QVERIFY2(grown < StoredImageByteLimit / 2,
                 qPrintable(QStringLiteral("the load grew by %1 bytes").arg(grown)));
    }

    // A save touches its own row and nothing else: every other admission's rows and the other
    // view's row stay byte for byte as they were, through an insert and an update.
    void saveLeavesOtherRowsAsTheyWere_data() { addBackends(); }
    void saveLeavesOtherRowsAsTheyWere() {
        OPEN_BACKEND(db);
        Store store(db);
        MessageRecorder messages;
        store.insert(QStringLiteral("SIDE"), fixture(QStringLiteral("bmp24.bmp")));
        store.insert(QStringLiteral("FB"), fixture(QStringLiteral("png.png")),
                     QStringLiteral("A-TEST-10"));
        store.insert(QStringLiteral("FB"), QByteArray("neighbour"), QStringLiteral("A-TEST-2"));
        store.insert(QStringLiteral("fb"), QByteArray("other name"));
        const QList<QVariantList> others = wholeTable(db);
        for (int offset : {0, 3000}) {
            store.draw(offset);
            SaveImage(store.fx.form, store.canvas(), QStringLiteral("FB"), QStringLiteral("DR-1"));
            QCOMPARE(store.fx.form.blnSaveOK, True);
            QList<QVariantList> now = wholeTable(db);
            QList<QVariantList> ours;
            for (const QVariantList& row : now) {
                if (row[0].toString() == IdNum && row[1].toString() == QLatin1String("FB")) {
                    ours.append(row);
                }
            }
            QCOMPARE(ours.size(), 1);
            now.removeOne(ours[0]);
            QCOMPARE(now, others);
        }
        QVERIFY(messages.shown.isEmpty());
    }

    // A save whose commit the database refuses shows the failure, writes nothing and leaves no
    // transaction open, so the next save works.
    void failedCommitLeavesNothing_data() { addBackends(); }
    void failedCommitLeavesNothing() {
        OPEN_BACKEND(db);
        Store store(db);
        QVERIFY2(refuseCommits(db), qPrintable(db.error));
        store.draw();
        store.fx.form.blnDirty = True;
        {
            MessageRecorder messages;
            SaveImage(store.fx.form, store.canvas(), QStringLiteral("FB"), QStringLiteral("DR-1"));
            QCOMPARE(messages.shown.size(), 1);
            QCOMPARE(store.fx.form.blnSaveOK, False);
            QCOMPARE(store.fx.form.blnDirty, True);
        }
        QVERIFY(!data::Connection(db.db()).hasOpenTransaction());
        QVERIFY2(allowCommits(db), qPrintable(db.error));
        QCOMPARE(store.rows(QStringLiteral("FB")).size(), 0);
        MessageRecorder messages;
        SaveImage(store.fx.form, store.canvas(), QStringLiteral("FB"), QStringLiteral("DR-1"));
        QCOMPARE(messages.prompts(), QStringList());
        QCOMPARE(store.rows(QStringLiteral("FB")).size(), 1);
    }

    // After a save the host's connection is as the host left it: its isolation level, its
    // autocommit or its own open transaction (which the save worked inside and did not end),
    // and on SQLite its busy timeout.
    void hostConnectionLeftAsItWas_data() {
        QTest::addColumn<bool>("hostTransaction");
        addBackendColumn();
        QTest::newRow("autocommit sqlite") << false << TestDatabase::Kind::Sqlite;
        QTest::newRow("autocommit postgres") << false << TestDatabase::Kind::Postgres;
        QTest::newRow("host transaction sqlite") << true << TestDatabase::Kind::Sqlite;
        QTest::newRow("host transaction postgres") << true << TestDatabase::Kind::Postgres;
    }
    void hostConnectionLeftAsItWas() {
        QFETCH(bool, hostTransaction);
        OPEN_BACKEND(db);
        Store store(db);
        MessageRecorder messages;
        const bool postgres = backend == TestDatabase::Kind::Postgres;
        const QString setting = postgres ? QStringLiteral("SHOW transaction_isolation")
                                         : QStringLiteral("PRAGMA busy_timeout");
        if (postgres) {
            QVERIFY(db.run(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION "
                                          "LEVEL REPEATABLE READ")));
        } else {
            QVERIFY(db.run(QStringLiteral("PRAGMA busy_timeout = 1234")));
        }
        if (hostTransaction) {
            QVERIFY(db.db().transaction());
        }
        const QVariant before = db.rows(setting).value(0).value(0);
        store.draw();
        SaveImage(store.fx.form, store.canvas(), QStringLiteral("FB"), QStringLiteral("DR-1"));
        QCOMPARE(store.fx.form.blnSaveOK, True);
        QCOMPARE(data::Connection(db.db()).hasOpenTransaction(), hostTransaction);
        QCOMPARE(db.rows(setting).value(0).value(0), before);
        if (hostTransaction) {
            QVERIFY(db.db().rollback());
            QCOMPARE(store.rows(QStringLiteral("FB")).size(), 0);
        } else {
            QCOMPARE(store.rows(QStringLiteral("FB")).size(), 1);
        }
        if (postgres) {
            QVERIFY(db.run(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION "
                                          "LEVEL READ COMMITTED")));
        }
        QVERIFY(messages.shown.isEmpty());
    }

    // A row that differs from the one expected only in its image (another save by the same
    // doctor within the TransDate column's precision) is not written over: in the component's
    // own transaction, which the write rolls back, and in the host's, which it must not touch.
    void rowWithAnotherImageIsNotWrittenOver_data() { hostConnectionLeftAsItWas_data(); }
    void rowWithAnotherImageIsNotWrittenOver() {
        QFETCH(bool, hostTransaction);
        OPEN_BACKEND(db);
        const data::Connection connection(db.db());
        const auto bitmap = [](const QColor& color) {
            QImage image(40, 30, QImage::Format_RGB32);
            image.fill(color);
            return bitmapFile(image);
        };
        const QString idNum = QStringLiteral("A-1");
        const ImageRowValues first{QStringLiteral("H-1"), idNum, QStringLiteral("DR-1"),
                                   QStringLiteral("FB"), bitmap(Qt::green)};
        QVERIFY(storeImageRow(connection, first).written);
        const StoredRow read = findStoredRow(connection, idNum, QStringLiteral("FB"));
        const QByteArray others = bitmap(Qt::blue);
        QVERIFY(db.run(QStringLiteral("UPDATE patient_data.tbpatientimage SET PatImage = ? WHERE "
                                      "IDNum = ? AND FileName = 'FB'"),
                       {others, idNum}));
        if (hostTransaction) {
            QVERIFY(db.db().transaction());
        }
        const ImageRowValues mine{QStringLiteral("H-1"), idNum, QStringLiteral("DR-1"),
                                  QStringLiteral("FB"), bitmap(Qt::red)};
        const StoreOutcome outcome = storeImageRow(connection, mine, read);
        QVERIFY(!outcome.written);
        QCOMPARE(outcome.row.doctorId.toString(), QStringLiteral("DR-1"));
        const auto stored = [&] {
            return db.rows(QStringLiteral("SELECT PatImage FROM patient_data.tbpatientimage WHERE "
                                          "IDNum = 'A-1'"));
        };
        QCOMPARE(stored().size(), 1);
        QCOMPARE(stored()[0][0].toByteArray(), others);
        QCOMPARE(connection.hasOpenTransaction(), hostTransaction);
        if (hostTransaction) {
            QVERIFY(db.db().commit());
            QCOMPARE(stored()[0][0].toByteArray(), others);
        }
    }

    // Two workstations storing at the same time, on the same admission or on neighbouring ones,
    // each end with their row stored and no failure: a serialization failure or deadlock is
    // run again, a lock is waited for.
    // Eight workstations on eight neighbouring admissions (a ward saving at once) are never
    // told that another was storing the same records: the contention serializable isolation
    // causes between different admissions is outlasted.
    void concurrentWritersBothSucceed_data() {
        QTest::addColumn<bool>("sameAdmission");
        QTest::addColumn<bool>("uniqueKey");
        QTest::addColumn<int>("workstations");
        addBackendColumn();
        QTest::newRow("same admission sqlite") << true << false << 2 << TestDatabase::Kind::Sqlite;
        QTest::newRow("same admission postgres")
            << true << false << 2 << TestDatabase::Kind::Postgres;
        QTest::newRow("neighbours sqlite") << false << false << 2 << TestDatabase::Kind::Sqlite;
        QTest::newRow("neighbours postgres") << false << false << 2 << TestDatabase::Kind::Postgres;
        QTest::newRow("unique key sqlite") << true << true << 2 << TestDatabase::Kind::Sqlite;
        QTest::newRow("unique key postgres") << true << true << 2 << TestDatabase::Kind::Postgres;
        QTest::newRow("eight neighbours sqlite")
            << false << false << 8 << TestDatabase::Kind::Sqlite;
        QTest::newRow("eight neighbours postgres")
            << false << false << 8 << TestDatabase::Kind::Postgres;
        QTest::newRow("eight neighbours, unique key postgres")
            << false << true << 8 << TestDatabase::Kind::Postgres;
    }
    void concurrentWritersBothSucceed() {
        QFETCH(bool, sameAdmission);
        QFETCH(bool, uniqueKey);
        QFETCH(int, workstations);
        OPEN_BACKEND(db);
        if (uniqueKey) {
            QVERIFY2(
                db.run(db.kind() == TestDatabase::Kind::Sqlite
                           ? QStringLiteral("CREATE UNIQUE INDEX patient_data.ux_image_pair ON "
                                            "tbpatientimage (IDNum, FileName)")
                           : QStringLiteral("CREATE UNIQUE INDEX ux_image_pair ON "
                                            "patient_data.tbpatientimage (IDNum, FileName)")),
                qPrintable(db.error));
        }
        // Without the index on the pair (a hospital's older table) every writer of the table
        // refuses every other at first; the next test's schema makes the index again.
        if (workstations > 2 && db.kind() == TestDatabase::Kind::Postgres) {
            QVERIFY(db.run(QStringLiteral("DROP INDEX patient_data.ix_tbpatientimage_idnum_file")));
        }
        constexpr int Rounds = 10;
        // A canvas's whole bitmap, so each write takes as long as a physician's save.
        QImage canvas(1000, 752, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QByteArray image;
        QBuffer bitmap(&image);
        bitmap.open(QIODevice::WriteOnly);
        canvas.save(&bitmap, "BMP");
        std::vector<QStringList> failures(workstations);
        // Every round starts on all workstations at once, so their transactions overlap.
        std::barrier round(workstations);
        auto workstation = [&](int which) {
            const QString name = QStringLiteral("workstation-%1").arg(which);
            {
                const QSqlDatabase own = openSecondConnection(db, name);
                const data::Connection connection(own);
                const QString idNum =
                    sameAdmission ? QStringLiteral("A-100") : QStringLiteral("A-10%1").arg(which);
                for (int rounds = 0; rounds < Rounds; ++rounds) {
                    round.arrive_and_wait();
                    try {
                        storeImageRow(connection, {QStringLiteral("H-1"), idNum,
                                                   QStringLiteral("DR-%1").arg(which),
                                                   QStringLiteral("FB"), image});
                    } catch (const toolkit::ToolkitError& failure) {
                        failures[which].append(failure.Description());
                    }
                }
            }
            QSqlDatabase::removeDatabase(name);
        };
        std::vector<std::thread> running;
        for (int which = 0; which < workstations; ++which) {
            running.emplace_back(workstation, which);
        }
        for (std::thread& each : running) {
            each.join();
        }
        for (const QStringList& failed : failures) {
            QCOMPARE(failed, QStringList());
        }
        const auto counts = db.rows(QStringLiteral("SELECT IDNum, COUNT(*) FROM "
                                                   "patient_data.tbpatientimage GROUP BY IDNum "
                                                   "ORDER BY IDNum"));
        QCOMPARE(counts.size(), sameAdmission ? 1 : workstations);
        for (const QVariantList& count : counts) {
            QCOMPARE(count[1].toInt(), 1);
        }
        if (uniqueKey) {
            QVERIFY(db.run(QStringLiteral("DROP INDEX patient_data.ux_image_pair")));
        }
    }
};

QTEST_MAIN(TestImageStore)
#include "tst_image_store.moc"
