// The data access layer on real databases: names rewritten for SQL Server, values bound
// exactly, updatable recordsets, transactions only where the host has none, and the
// connection a host hands over through its user object.
#include "host/host_connection.h"
#include "platform/data/connection.h"
#include "platform/data/connection_string.h"
#include "platform/data/recordset.h"
#include "platform/data/sha256.h"
#include "platform/data/sql_dialect.h"
#include "platform/data/stream.h"
#include "platform/toolkit/toolkit_error.h"
#include "prjTalvenDLL/host_user.h"
#include "support/backends.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

using namespace talven;

namespace {

// Runs the work and gives the Description of the ToolkitError it throws, or an empty string when
// it throws nothing, so an empty result stands for success. An exception of another type is not
// caught here and ends the test function.
QString failureOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const toolkit::ToolkitError& failure) {
        return failure.Description();
    }
    return {};
}

// The pointer leads into the string's own buffer, so it is good only while that string lives
// unchanged. A temporary passed straight into a call, as with db.connectionName() below, lives
// until the call has returned; keeping the pointer in a variable would leave it dangling.
const OLECHAR* olestr(const QString& text) {
    return reinterpret_cast<const OLECHAR*>(text.utf16());
}

// The placeholders take the IDNum first and the FileName second; callers bind their list in that
// order.
const QString ImageRows =
    QStringLiteral("SELECT * FROM patient_data.tbpatientimage WHERE IDNum = ? AND FileName = ?");

} // namespace

class TestData : public QObject {
    Q_OBJECT
private slots:
    void sqlServerNames_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("rewritten");
        // SQL Server reads a two-part name as owner and table, so the database needs a second dot.
        // The empty part between the dots leaves the owner to the server's default.
        QTest::newRow("one table") << "DELETE FROM patient_data.tbpatientimage WHERE IDNum = ?"
                                   << "DELETE FROM patient_data..tbpatientimage WHERE IDNum = ?";
        // The match ignores case but the spelling stays: Patient_Data.tbpatient becomes
        // Patient_Data..tbpatient. The aliases in a.idnum and b.idnum are not database names and
        // keep their single dot.
        QTest::newRow("any case, every database")
            << "SELECT * FROM station.tbNurseVitalSigns a, Patient_Data.tbpatient b, "
               "build_file.tbCoAddress c WHERE a.idnum = b.idnum"
            << "SELECT * FROM station..tbNurseVitalSigns a, Patient_Data..tbpatient b, "
               "build_file..tbCoAddress c WHERE a.idnum = b.idnum";
        // Rewriting a statement twice must do no harm: a name that already has two dots gets no
        // third.
        QTest::newRow("already in the server's form")
            << "SELECT * FROM patient_data..tbpatientimage"
            << "SELECT * FROM patient_data..tbpatientimage";
        QTest::newRow("owner given") << "SELECT * FROM patient_data.dbo.tbpatientimage"
                                     << "SELECT * FROM patient_data..dbo.tbpatientimage";
        // Names are matched whole: mystation ends with station and station_x begins with it, yet
        // neither changes. Text in single quotes and names in square brackets are passed over.
        QTest::newRow("quoted text and other names untouched")
            << "SELECT 'patient_data.x', [station.y], mystation.t, station_x.t FROM t"
            << "SELECT 'patient_data.x', [station.y], mystation.t, station_x.t FROM t";
    }
    void sqlServerNames() {
        QFETCH(QString, statement);
        QFETCH(QString, rewritten);
        QCOMPARE(data::toSqlServerNames(statement), rewritten);
    }

    // Values that would break a statement pasted together are stored and found exactly.
    void valuesAreBound_data() { addBackends(); }
    // Three rows with the same IDNum go in, then each is looked up by its FileName, so the name
    // alone tells them apart and has to survive both as a stored value and as a search value.
    void valuesAreBound() {
        OPEN_BACKEND(db);
        const data::Connection connection(db.db());
        // The first name holds both kinds of quote, a semicolon and a comment mark, the second
        // letters outside ASCII, the third a tab.
        const QStringList names = {QStringLiteral("O'Brien \"front\"; DROP TABLE x; --"),
                                   QStringLiteral("Ñandú säge ×2"), QStringLiteral("a b\tc")};
        for (const QString& name : names) {
            // The length 3 is given because the bytes begin with a zero; taken as a C string they
            // would be an empty array, and a loss of the bytes after a zero would go unseen.
            connection.Execute(
                QStringLiteral("INSERT INTO patient_data.tbpatientimage (IDNum, FileName, "
                               "PatImage) VALUES (?, ?, ?)"),
                {QStringLiteral("A-1"), name, QByteArray("\0\1\2", 3)});
        }
        for (const QString& name : names) {
            data::Recordset rows;
            rows.Open(ImageRows, connection, data::adOpenForwardOnly, data::adLockReadOnly,
                      {QStringLiteral("A-1"), name});
            // Exactly one row: none would mean the bound name no longer equals the stored one,
            // more would mean the comparison is too loose.
            QCOMPARE(rows.RecordCount(), 1L);
            QCOMPARE(rows.Fields(QStringLiteral("FileName")).Value().toString(), name);
            QCOMPARE(rows.Fields(QStringLiteral("PatImage")).Value().toByteArray(),
                     QByteArray("\0\1\2", 3));
        }
        // Counting without a condition also catches a row stored under a changed IDNum or
        // FileName, which the lookups above would not find.
        QCOMPARE(db.rows(QStringLiteral("SELECT COUNT(*) FROM patient_data.tbpatientimage"))
                     .value(0)
                     .value(0)
                     .toInt(),
                 3);
    }

    // AddNew then Update inserts; changing the found row updates it in place.
    void updatableRecordset_data() { addBackends(); }
    // The loop runs the same steps twice for one IDNum and FileName. With DR-1 the query finds
    // nothing and AddNew starts a row; with DR-2 it finds that row, and the same setValue calls
    // change it.
    void updatableRecordset() {
        OPEN_BACKEND(db);
        const data::Connection connection(db.db());
        const QVariantList pair = {QStringLiteral("A-1"), QStringLiteral("FB")};
        for (const char* doctor : {"DR-1", "DR-2"}) {
            data::Recordset rows;
            // The optimistic lock type makes the recordset updatable; one opened with
            // adLockReadOnly refuses AddNew, as recordsetMisuse shows.
            rows.Open(ImageRows, connection, data::adOpenDynamic, data::adLockOptimistic, pair);
            // At EOF straight after Open the query matched no row. Calling AddNew without this
            // test would insert a second row on the DR-2 pass, and the count below would be 2.
            if (rows.IsEOF()) {
                rows.AddNew();
            }
            rows.Fields(QStringLiteral("IDNum")).setValue(pair[0]);
            rows.Fields(QStringLiteral("FileName")).setValue(pair[1]);
            rows.Fields(QStringLiteral("DoctorID")).setValue(QString::fromLatin1(doctor));
            rows.Fields(QStringLiteral("PatImage")).setValue(QByteArray(doctor));
            rows.Update();
            rows.Close();
        }
        const auto stored =
            db.rows(QStringLiteral("SELECT DoctorID, PatImage FROM patient_data.tbpatientimage"));
        // One row holding DR-2 in both columns shows that the second Update replaced the values
        // instead of adding a row.
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0][0].toString(), QStringLiteral("DR-2"));
        QCOMPARE(stored[0][1].toByteArray(), QByteArray("DR-2"));
    }

    // Walks one recordset through four refused uses: a value read with no current row, a column
    // that does not exist, AddNew on a read-only recordset, and a use after Close. The closed case
    // has to come last, since nothing else could be asked of the recordset after it.
    void recordsetMisuse() {
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        const data::Connection connection(db.db());
        data::Recordset rows;
        // No row has this FileName, so the recordset opens without error but stands at EOF from
        // the start.
        rows.Open(ImageRows, connection, data::adOpenForwardOnly, data::adLockReadOnly,
                  {QStringLiteral("A-1"), QStringLiteral("none")});
        QVERIFY(rows.IsEOF());
        QVERIFY(failureOf([&] {
                    rows.Fields(QStringLiteral("PatImage")).Value();
                }).startsWith(QStringLiteral("Either BOF or EOF is True")));
        // The column is looked up even though there is no row, and the message has to carry the
        // name asked for.
        QVERIFY(failureOf([&] {
                    rows.Fields(QStringLiteral("NoSuchColumn"));
                }).contains(QStringLiteral("NoSuchColumn")));
        QVERIFY(failureOf([&] { rows.AddNew(); }).startsWith(QStringLiteral("Current Recordset")));
        rows.Close();
        // After Close even the question whether the end is reached is an error, not a quiet True.
        QVERIFY(failureOf([&] { rows.IsEOF(); }).startsWith(QStringLiteral("Operation is not")));
    }

    // What the servers' SQLSTATEs and native error numbers mean for the person at the window:
    // a unique key's refusal is a concurrent writer on every server (SQL Server says 23000 with
    // its own number), while SQL Server's other integrity violations are not.
    void failuresAreClassified_data() {
        QTest::addColumn<QString>("sqlState");
        QTest::addColumn<int>("nativeError");
        QTest::addColumn<int>("kind");
        // The kinds go through the table as plain ints, and the test casts the function's result
        // the same way before comparing.
        const int serialization = int(data::FailureKind::Serialization);
        const int other = int(data::FailureKind::Other);
        // The SQLSTATE settles the PostgreSQL rows: 23505 is its unique violation and 40P01 its
        // deadlock, while the native number is 7 in both.
        QTest::newRow("PostgreSQL unique key") << "23505" << 7 << serialization;
        // State 23000 covers integrity violations of several sorts, so the native number decides:
        // 2627 and 2601 give Serialization, while 547 and 515 stay Other.
        QTest::newRow("SQL Server unique constraint") << "23000" << 2627 << serialization;
        QTest::newRow("SQL Server unique index") << "23000" << 2601 << serialization;
        QTest::newRow("SQL Server foreign key") << "23000" << 547 << other;
        QTest::newRow("SQL Server NULL refused") << "23000" << 515 << other;
        // With no native number a 23000 cannot be told to be a unique key's refusal, so it is not
        // reported as a concurrent writer.
        QTest::newRow("integrity, no number") << "23000" << 0 << other;
        QTest::newRow("SQL Server deadlock victim") << "40001" << 1205 << serialization;
        QTest::newRow("PostgreSQL deadlock") << "40P01" << 7 << serialization;
        QTest::newRow("link failure") << "08S01" << 0 << int(data::FailureKind::ConnectionLost);
        QTest::newRow("query timeout") << "HYT00" << 0 << int(data::FailureKind::TimedOut);
        QTest::newRow("no diagnostic") << "" << 2627 << other;
    }
    void failuresAreClassified() {
        QFETCH(QString, sqlState);
        QFETCH(int, nativeError);
        QFETCH(int, kind);
        QCOMPARE(int(data::kindOfSqlState(sqlState, nativeError)), kind);
    }

    // The database's failures come back as its description, for a closed connection and for
    // a table that is not there.
    void failuresCarryTheDescription() {
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        const data::Connection connection(db.db());
        // Renaming the table makes the DELETE below fail inside the database, with the connection
        // itself still in order.
        QVERIFY(db.run(
            QStringLiteral("ALTER TABLE patient_data.tbpatientimage RENAME TO tbpatientimage_x")));
        // The wording is SQLite's own, which is why this test keeps to the default database and
        // does not run on each backend.
        QVERIFY(failureOf([&] {
                    connection.Execute(QStringLiteral("DELETE FROM patient_data.tbpatientimage"));
                }).contains(QStringLiteral("no such table")));
        // The table is still missing here, yet the message compared below is the one for a closed
        // connection, so that state has to be noticed before the statement reaches the database.
        db.db().close();
        QCOMPARE(failureOf([&] {
                     connection.Execute(QStringLiteral("DELETE FROM patient_data.tbpatientimage"));
                 }),
                 QStringLiteral("Operation is not allowed when the object is closed."));
    }

    // The component opens a transaction only when the host has none, and never ends the
    // host's.
    void ownTransactionOnlyWithoutTheHosts_data() { addBackends(); }
    // Three inserts, each under an OwnTransaction: one committed, one left without commit, and one
    // inside a transaction the host began. Only the first row may be there at the end.
    void ownTransactionOnlyWithoutTheHosts() {
        OPEN_BACKEND(db);
        const data::Connection connection(db.db());
        QVERIFY(!connection.hasOpenTransaction());
        {
            // With no transaction open the object begins one itself, and isOwn tells so.
            data::OwnTransaction transaction(connection);
            QVERIFY(transaction.isOwn());
            QVERIFY(connection.hasOpenTransaction());
            connection.Execute(
                QStringLiteral("INSERT INTO patient_data.tbpatientimage (IDNum) VALUES ('kept')"));
            transaction.commit();
        }
        {
            data::OwnTransaction transaction(connection);
            connection.Execute(QStringLiteral(
                "INSERT INTO patient_data.tbpatientimage (IDNum) VALUES ('dropped')"));
        } // not committed: rolled back
        QVERIFY(!connection.hasOpenTransaction());

        // The host begins its transaction on the Qt connection, past the component, and
        // hasOpenTransaction must still see it.
        QVERIFY(db.db().transaction());
        QVERIFY(connection.hasOpenTransaction());
        {
            data::OwnTransaction transaction(connection);
            QVERIFY(!transaction.isOwn());
            connection.Execute(
                QStringLiteral("INSERT INTO patient_data.tbpatientimage (IDNum) VALUES ('host')"));
            // For a transaction that is not its own, commit leaves the host's work pending: the
            // transaction is still open afterwards, and the host's rollback takes the row away.
            transaction.commit();
        }
        QVERIFY(connection.hasOpenTransaction());
        QVERIFY(db.db().rollback());
        const auto rows = db.rows(QStringLiteral("SELECT IDNum FROM patient_data.tbpatientimage"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][0].toString(), QStringLiteral("kept"));
    }

    void connectionFromTheHostsDispatch() {
        TestDatabase db;
        QVERIFY2(db.ok(), qPrintable(db.error));
        // The object is counted by reference, so the test gives it up with Release and not with
        // delete.
        auto* lent = new prjTalvenDLL::NamedProperties();
        lent->setText(u"ConnectionName", olestr(db.connectionName()));
        const data::Connection connection = connectionFromDispatch(lent);
        // The result stands for the very connection the host opened, found by its name, and not
        // for a second one to the same database.
        QCOMPARE(connection.database().connectionName(), db.connectionName());
        connection.Execute(QStringLiteral("DELETE FROM patient_data.tbpatientimage"));
        // Using the lent connection must not close it, since it still belongs to the host.
        QVERIFY(db.db().isOpen());

        // The same object now gives another name, so the lookup has to read the property afresh on
        // each call. A name under which no connection was opened is an error that quotes the name.
        lent->setText(u"ConnectionName", u"nobody-opened-this");
        QVERIFY(failureOf([&] {
                    connectionFromDispatch(lent);
                }).contains(QStringLiteral("nobody-opened-this")));
        lent->Release();

        // An object without the property is refused with a message that names the property, and a
        // null pointer below with an error instead of a crash.
        auto* other = new prjTalvenDLL::NamedProperties();
        QVERIFY(failureOf([&] {
                    connectionFromDispatch(other);
                }).contains(QStringLiteral("ConnectionName")));
        other->Release();
        QVERIFY(failureOf([&] {
                    connectionFromDispatch(nullptr);
                }).startsWith(QStringLiteral("Object variable")));
    }

    void streamFiles() {
        QTemporaryDir dir;
        data::Stream stream;
        stream.Type = data::adTypeBinary;
        stream.Open();
        stream.Write(QByteArray("BM\0\1", 4));
        // The path is given with a backslash, as a Windows host would; the failure text at the end
        // of this test shows such paths turned into forward slashes.
        const QString path = dir.path() + QStringLiteral("\\image.bmp");
        stream.SaveToFile(path, data::adSaveCreateOverWrite);
        // The second Write goes on after the first 4 bytes, also after a save, and SaveToFile
        // writes the whole stream over the earlier file: 4 + 4 = 8 bytes.
        stream.Write(QByteArray("more"));
        stream.SaveToFile(path, data::adSaveCreateOverWrite);
        // A second stream reads the file, so the comparison sees what reached the disk and not
        // what the first stream still holds.
        data::Stream back;
        back.Open();
        back.LoadFromFile(path);
        QCOMPARE(back.Read(data::adReadAll), QByteArray("BM\0\1more", 8));
        QCOMPARE(failureOf([&] { back.LoadFromFile(dir.path() + QStringLiteral("\\none")); }),
                 QStringLiteral("File could not be opened."));
        // The failure names the file and the reason the system gave.
        QCOMPARE(failureOf([&] {
                     // The reason is taken from strerror at run time, so the comparison does not
                     // depend on the system's language.
                     stream.SaveToFile(dir.path() + QStringLiteral("\\no\\such\\folder\\x"));
                 }),
                 QStringLiteral("Write to file failed. %1/no/such/folder/x cannot be written: %2")
                     .arg(dir.path(), QString::fromLocal8Bit(std::strerror(ENOENT))));
    }
    // A Data Source folder that does not hold the three database files is refused with a clear
    // message and nothing is made there, unless the connection string asks for a new database;
    // the statement time limit of a connection string must be a number of seconds.
    void embeddedConnectionStrings_data() {
        // The folder column steers the set-up: "missing" is not created, "empty" holds no file,
        // "partial" the first two files and "complete" all three. The extra text is appended to
        // the connection string, and refusal is a part of the expected message.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("no such folder") << "missing"
                                        << ""
                                        << "does not hold the database";
        QTest::newRow("empty folder") << "empty"
                                      << ""
                                      << "does not hold the database";
        QTest::newRow("one file short") << "partial"
                                        << ""
                                        << "Build_File.sqlite missing";
        // The empty folder would be refused as well, so this row also settles that an unknown mode
        // is reported before the folder's contents.
        QTest::newRow("unknown mode") << "empty"
                                      << ";Mode=Create"
                                      << "Mode=Create is not known";
        // The folder is complete, which leaves the time limit as the one thing to refuse.
        QTest::newRow("time limit not a number") << "complete"
                                                 << ";Command Timeout=soon"
                                                 << "Command Timeout=soon";
        QTest::newRow("time limit zero") << "complete"
                                         << ";Command Timeout=0"
                                         << "Command Timeout=0";
        QTest::newRow("complete") << "complete"
                                  << ""
                                  << "";
        QTest::newRow("made when asked") << "missing"
                                         << ";Mode=ReadWriteCreate"
                                         << "";
    }
    // The image digest the editor compares with the database's SHA-256: the standard's values,
    // and Qt's own digest for lengths around the block size and an image's size.
    void sha256Digests_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("hex");
        QTest::addRow("empty") << QByteArray()
                               << QByteArray(
                                      "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca49599"
                                      "1b7852b855");
        QTest::addRow("abc") << QByteArray("abc")
                             << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff"
                                           "61f20015ad");
        // SHA-256 works on blocks of 64 bytes, and its padding takes at least 9 more. With 55
        // bytes the padding just fits (55 + 9 = 64), with 56 it spills into a second block; 63, 64
        // and 65 lie around the block's own edge.
        for (const int length : {55, 56, 63, 64, 65, 2256056}) {
            QByteArray bytes(length, Qt::Uninitialized);
            for (int i = 0; i < length; ++i) {
                // The multiplication alone would repeat after 256 bytes, that is after four
                // blocks; the slowly growing i / 7 breaks this, so that mixed-up blocks change the
                // digest. For i = 7 the sum is 918, which leaves the low byte 150.
                bytes[i] = char(i * 131 + i / 7);
            }
            QTest::addRow("%d bytes", length)
                << bytes << QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        }
    }
    void sha256Digests() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, hex);
        QCOMPARE(data::sha256(bytes).toHex(), hex);
    }

    void embeddedConnectionStrings() {
        QFETCH(QString, folder);
        QFETCH(QString, extra);
        QFETCH(QString, refusal);
        QTemporaryDir parent;
        const QString path = parent.filePath(folder);
        // The order matters: a partial folder gets the first two, so Build_File.sqlite is the one
        // its message must name.
        const QStringList files = {QStringLiteral("patient_data.sqlite"),
                                   QStringLiteral("station.sqlite"),
                                   QStringLiteral("Build_File.sqlite")};
        if (folder != QLatin1String("missing")) {
            QVERIFY(QDir().mkpath(path));
        }
        const int present = folder == QLatin1String("complete")  ? 3
                            : folder == QLatin1String("partial") ? 2
                                                                 : 0;
        // The files are empty. SQLite takes an empty file as a database without tables, so their
        // presence is enough for the connection to open.
        for (int i = 0; i < present; ++i) {
            QFile file(QDir(path).filePath(files[i]));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The row's tag makes the connection name its own, so one row cannot find a connection of
        // another.
        const QString name =
            QStringLiteral("embedded-") + QString::fromLatin1(QTest::currentDataTag());
        const QString failure = failureOf([&] {
            data::openConnectionString(
                QStringLiteral("Provider=SQLite;Data Source=") + path + extra, name);
        });
        if (refusal.isEmpty()) {
            QCOMPARE(failure, QString());
            // The false keeps Qt from opening the connection in this very call, which would make
            // the check pass by itself.
            QVERIFY(QSqlDatabase::database(name, false).isOpen());
            for (const QString& file : files) {
                QVERIFY(QFileInfo::exists(QDir(path).filePath(file)));
            }
            QSqlDatabase::database(name, false).close();
        } else {
            QVERIFY2(failure.contains(refusal), qPrintable(failure));
            // A refusal leaves nothing behind: no registered connection, no new file (a partial
            // folder still has 2) and no new folder.
            QVERIFY(!QSqlDatabase::contains(name));
            QCOMPARE(QDir(path).entryList(QDir::Files).size(), present);
            QCOMPARE(QFileInfo::exists(path), folder != QLatin1String("missing"));
        }
        // Qt wants no QSqlDatabase object of this name alive when the connection is removed; the
        // ones above were temporaries that ended with their statements.
        QSqlDatabase::removeDatabase(name);
    }
};

QTEST_GUILESS_MAIN(TestData)
#include "tst_data.moc"
