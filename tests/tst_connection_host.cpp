// A host with no database connection of its own: it creates the component's connection class by
// its registered name, opens it with a connection string and lends it through its user object,
// using only the public headers and the dispatch interface.
#include "prjTalvenDLL/host_user.h"
#include "prjTalvenDLL/prjTalvenDLL.h"
#include "support/cutting_proxy.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

namespace {

// Borrows the string's own UTF-16 buffer without copying, so the pointer holds only while that
// QString lives unchanged. In call() it goes straight into SysAllocString, which makes the copy.
const OLECHAR* olestr(const QString& text) {
    return reinterpret_cast<const OLECHAR*>(text.utf16());
}

// The VARIANT is raw and has no destructor: whoever reads a result that owns memory, such as a
// BSTR, must call VariantClear on it. The description is filled only when the status is
// DISP_E_EXCEPTION.
struct Outcome {
    HRESULT status = S_OK;
    QString description;
    VARIANT result;
};

// A late-bound call by name with at most one text argument, as a scripting host makes it.
Outcome call(IDispatch* object, const QString& name, WORD flags,
             const QString* argument = nullptr) {
    Outcome outcome;
    // Done before the name lookup, so that the early return for an unknown name still hands back a
    // valid VT_EMPTY result.
    VariantInit(&outcome.result);
    // GetIDsOfNames takes pointers to non-const text. The copy gives it a writable buffer and
    // leaves the caller's string alone.
    QString spelled = name;
    LPOLESTR names[] = {reinterpret_cast<LPOLESTR>(spelled.data())};
    DISPID id = DISPID_UNKNOWN;
    outcome.status = object->GetIDsOfNames(IID_NULL, names, 1, 1033, &id);
    if (FAILED(outcome.status)) {
        return outcome;
    }
    VARIANT value;
    VariantInit(&value);
    // Without an argument this stays a call with zero arguments, as property reads and Close need.
    // One text argument makes cArgs 1 and points rgvarg at the local VARIANT, which outlives the
    // Invoke.
    DISPPARAMS params{nullptr, nullptr, 0, 0};
    if (argument) {
        value.vt = VT_BSTR;
        value.bstrVal = SysAllocString(olestr(*argument));
        params.rgvarg = &value;
        params.cArgs = 1;
    }
    EXCEPINFO exception{};
    outcome.status =
        object->Invoke(id, IID_NULL, 1033, flags, &params, &outcome.result, &exception, nullptr);
    // Frees the BSTR allocated for the argument; the callee does not take it over. With no
    // argument the VARIANT is still VT_EMPTY and nothing happens.
    VariantClear(&value);
    // On this status the three EXCEPINFO strings belong to the caller. The description is copied
    // into a QString first and then all are freed; a null one is harmless, since SysStringLen
    // gives 0 and SysFreeString ignores it.
    if (outcome.status == DISP_E_EXCEPTION) {
        outcome.description =
            QString::fromUtf16(exception.bstrDescription, SysStringLen(exception.bstrDescription));
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrHelpFile);
    }
    return outcome;
}

Outcome method(IDispatch* object, const QString& name, const QString& argument) {
    return call(object, name, DISPATCH_METHOD, &argument);
}

// Gives -1 when the read fails or is not a VT_I4, a value that cannot be mistaken for the 0
// (closed) and 1 (open) the tests compare with.
int state(IDispatch* connection) {
    const Outcome read = call(connection, QStringLiteral("State"), DISPATCH_PROPERTYGET);
    return read.status == S_OK && read.result.vt == VT_I4 ? int(read.result.lVal) : -1;
}

// Texts of message boxes met while the editor is open. The watch timer appends to it, and
// theEditorStoresThroughIt clears it before ShowForm and expects it empty afterwards.
QStringList shownMessages;

// A red stroke across the shown editor's front canvas, then Save, then Exit.
void drawSaveAndExitWhenShown() {
    // The caller is blocked in ShowForm while the editor is up, so the user's actions have to come
    // from a timer that fires inside the modal event loop. Each tick returns without effect until
    // a visible modal window with a Picture1 child exists.
    auto* poll = new QTimer();
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window || !window->isVisible() ||
            !window->findChild<QWidget*>(QStringLiteral("Picture1"))) {
            return;
        }
        // Ends the polling once the editor is found, so that the stroke, Save and Exit are done a
        // single time.
        poll->deleteLater();
        window->findChild<QAbstractButton*>(QStringLiteral("btnRed1"))->click();
        auto* canvas = window->findChild<QWidget*>(QStringLiteral("Picture1"));
        QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(100, 100));
        // Twenty moves, x = 110 to 300 in steps of 10 at y = 100, continue the press at (100,
        // 100). Each event has no changed button but lists the left one as held, which is how Qt
        // describes a drag.
        for (int x = 110; x <= 300; x += 10) {
            QMouseEvent move(QEvent::MouseMove, QPointF(x, 100),
                             canvas->mapToGlobal(QPointF(x, 100)), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(canvas, &move);
        }
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(300, 100));
        // A message box would mean a failure: note its text and answer it.
        auto* watch = new QTimer(window);
        // Must be running before the clicks below: a message box opened by Save would block inside
        // click() and hold up the test. It keeps ticking, so several boxes in a row are each noted
        // and answered, and it goes away with the window, its parent.
        QObject::connect(watch, &QTimer::timeout, window, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shownMessages << box->text();
                box->done(QMessageBox::No);
            }
        });
        watch->start(50);
        window->findChild<QAbstractButton*>(QStringLiteral("cmdSave"))->click();
        window->findChild<QAbstractButton*>(QStringLiteral("cmdExit"))->click();
    });
    poll->start(20);
}

// Returns an empty string when the file cannot be opened, which includes the variable being unset;
// callers take that as "no server". Trimming removes a line end that would otherwise become part
// of the connection string.
QString postgresConnectionString() {
    QFile in(QString::fromLocal8Bit(qgetenv("TALVEN_PG_CONNECTION_FILE")));
    return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()).trimmed() : QString();
}

} // namespace

class TstConnectionHost : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    // Shared by the tests that use embedded(), so they work on the same database folder and one
    // may find what another left there.
    QTemporaryDir data_;

    // The caller owns the returned reference and must Release it. A null return means that the
    // name is not registered or the object could not be created, so each caller checks it first.
    IDispatch* createConnection() {
        CLSID clsid{};
        if (CLSIDFromProgID(u"prjTalvenDLL.Connection", &clsid) != S_OK) {
            return nullptr;
        }
        IDispatch* connection = nullptr;
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                         reinterpret_cast<void**>(&connection));
        return connection;
    }
    // The data source is a folder, not a file: each schema has its own file in it, so
    // station.probe ends up in hospital/station.sqlite.
    QString embedded() const {
        return QStringLiteral("Provider=SQLite;Mode=ReadWriteCreate;Data Source=") + data_.path() +
               QStringLiteral("/hospital");
    }

private slots:
    void initTestCase() {
        // The registry, scratch files and drafts of this run only.
        qputenv("XDG_CONFIG_HOME", home_.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", home_.path().toLocal8Bit());
        // Registration has to follow both variables, so that it writes to the temporary home, and
        // come before the tests, because createConnection looks the class up by its registered
        // name.
        QCOMPARE(DllRegisterServer(), S_OK);
    }

    // Follows State from 0 through 1 back to 0, with a good statement, a faulty one and one after
    // Close. A failed statement must leave the connection able to close normally.
    void openExecuteClose() {
        IDispatch* connection = createConnection();
        QVERIFY(connection);
        QCOMPARE(state(connection), 0);
        QCOMPARE(method(connection, QStringLiteral("Open"), embedded()).status, S_OK);
        QCOMPARE(state(connection), 1);
        const Outcome name =
            call(connection, QStringLiteral("ConnectionName"), DISPATCH_PROPERTYGET);
        QCOMPARE(name.result.vt, VARTYPE(VT_BSTR));
        // A BSTR result belongs to the caller. The cast is needed only because the Outcome is held
        // as const.
        VariantClear(const_cast<VARIANT*>(&name.result));
        QCOMPARE(method(connection, QStringLiteral("Execute"),
                        QStringLiteral("CREATE TABLE station.probe (x TEXT)"))
                     .status,
                 S_OK);
        const Outcome wrong =
            method(connection, QStringLiteral("Execute"), QStringLiteral("SELECT FROM nowhere"));
        QCOMPARE(wrong.status, DISP_E_EXCEPTION);
        QVERIFY(wrong.description.contains(QStringLiteral("syntax error")));
        QVERIFY(QFile::exists(data_.path() + QStringLiteral("/hospital/station.sqlite")));
        QCOMPARE(call(connection, QStringLiteral("Close"), DISPATCH_METHOD).status, S_OK);
        QCOMPARE(state(connection), 0);
        // Close ends the session but not the object: it stays callable until Release and answers
        // with this fixed text.
        const Outcome closed =
            method(connection, QStringLiteral("Execute"), QStringLiteral("SELECT 1"));
        QCOMPARE(closed.status, DISP_E_EXCEPTION);
        QCOMPARE(closed.description,
                 QStringLiteral("Operation is not allowed when the object is closed."));
        connection->Release();
    }

    // A new embedded database holds patients' drawings from its first row on: the folders made
    // for it are the user's alone (0700), and so are its files (0600), journals included.
    void aNewEmbeddedDatabaseIsPrivate() {
        // Neither folder exists yet, so Open has to make two levels, and both are checked for
        // their mode below.
        const QString parent = data_.filePath(QStringLiteral("new"));
        const QString folder = parent + QStringLiteral("/hospital");
        IDispatch* connection = createConnection();
        QVERIFY(connection);
        const Outcome opened =
            method(connection, QStringLiteral("Open"),
                   QStringLiteral("Provider=SQLite;Mode=ReadWriteCreate;Data Source=") + folder);
        QVERIFY2(opened.status == S_OK, qPrintable(opened.description));
        QCOMPARE(method(connection, QStringLiteral("Execute"),
                        QStringLiteral("CREATE TABLE patient_data.probe (x TEXT)"))
                     .status,
                 S_OK);
        // The mask drops the file type and keeps the permission and special bits: a regular file's
        // 0100600 becomes 0600. A failed lstat gives -1, which matches no expected mode.
        const auto modeOf = [](const QString& path) {
            struct stat info {};
            return ::lstat(QFile::encodeName(path).constData(), &info) == 0
                       ? int(info.st_mode & 07777)
                       : -1;
        };
        QCOMPARE(modeOf(parent), 0700);
        QCOMPARE(modeOf(folder), 0700);
        // Listed while the connection is still open and compared as a whole, so a journal left
        // beside the databases would show as an extra name. All three files are expected although
        // the statement touched only patient_data.
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(files, QStringList({QStringLiteral("Build_File.sqlite"),
                                     QStringLiteral("patient_data.sqlite"),
                                     QStringLiteral("station.sqlite")}));
        for (const QString& file : files) {
            QCOMPARE(modeOf(QDir(folder).filePath(file)), 0600);
        }
        call(connection, QStringLiteral("Close"), DISPATCH_METHOD);
        connection->Release();
    }

    // Three ways to fail: a string without a data source, a server address where no answer is
    // expected, and an ODBC source name that is not configured.
    void openFailuresAreDescribed_data() {
        QTest::addColumn<QString>("connectionString");
        QTest::newRow("no folder") << "Provider=SQLite";
        QTest::newRow("no server") << "DRIVER={FreeTDS};SERVER=127.0.0.1;PORT=1;DATABASE=x;"
                                      "UID=u;PWD=p;TDS_Version=7.4";
        QTest::newRow("no such data source") << "DSN=no-such-data-source";
    }
    void openFailuresAreDescribed() {
        QFETCH(QString, connectionString);
        IDispatch* connection = createConnection();
        QVERIFY(connection);
        const Outcome opened = method(connection, QStringLiteral("Open"), connectionString);
        QCOMPARE(opened.status, DISP_E_EXCEPTION);
        QVERIFY(!opened.description.isEmpty());
        // A failed Open must leave the object closed, not half open.
        QCOMPARE(state(connection), 0);
        connection->Release();
    }

    // A host's statement reaches the server once. When the connection is cut after the server
    // ran it (its answer lost), the loss is reported and the statement is not sent again; when
    // the connection went while idle, that is found before the statement is sent, which then
    // runs once on the connection opened again. Either way the next statement works.
    void executeSendsAStatementOnce_data() {
        QTest::addColumn<bool>("answerLost");
        QTest::newRow("answer lost") << true;
        QTest::newRow("lost while idle") << false;
    }
    void executeSendsAStatementOnce() {
        QFETCH(bool, answerLost);
        const QString server = postgresConnectionString();
        if (server.isEmpty()) {
            // With TALVEN_REQUIRE_POSTGRES set to 1 a missing server fails the test; otherwise the
            // case is skipped.
            QVERIFY2(qgetenv("TALVEN_REQUIRE_POSTGRES") != "1", "no PostgreSQL server");
            QSKIP("PostgreSQL case SKIPPED: no server was started for this run");
        }
        // The tested connection goes through this proxy, which can break it on demand. The count
        // at the end uses the server's own string and is not affected by the cuts.
        CuttingProxy proxy(server);
        QVERIFY(proxy.ok());
        IDispatch* connection = createConnection();
        QVERIFY(connection);
        const Outcome opened = method(connection, QStringLiteral("Open"), proxy.connectionString());
        QVERIFY2(opened.status == S_OK, qPrintable(opened.description));
        QCOMPARE(method(connection, QStringLiteral("Execute"),
                        QStringLiteral("CREATE TABLE IF NOT EXISTS station.execute_once (n "
                                       "INTEGER)"))
                     .status,
                 S_OK);
        // The table outlives a run on the server. Rows from an earlier one would spoil the count
        // below.
        QCOMPARE(method(connection, QStringLiteral("Execute"),
                        QStringLiteral("DELETE FROM station.execute_once"))
                     .status,
                 S_OK);
        // Set up only after the preparing statements, so that they pass undisturbed. cutAfter
        // waits for the INSERT's text, while dropAll breaks the idle connection at once.
        if (answerLost) {
            proxy.cutAfter("INSERT INTO station.execute_once");
        } else {
            proxy.dropAll();
        }
        const Outcome inserted = method(connection, QStringLiteral("Execute"),
                                        QStringLiteral("INSERT INTO station.execute_once VALUES "
                                                       "(1)"));
        if (answerLost) {
            // Shows that the cut really took place; without it the case would prove nothing about
            // a lost answer.
            QCOMPARE(proxy.cuts(), 1);
            QCOMPARE(inserted.status, DISP_E_EXCEPTION);
            QVERIFY2(inserted.description.startsWith(
                         QStringLiteral("The connection to the hospital database was lost.")),
                     qPrintable(inserted.description));
        } else {
            QVERIFY2(inserted.status == S_OK, qPrintable(inserted.description));
        }
        // Works as the next statement and as a counter. One INSERT of 1 and one UPDATE leave a
        // single row with 2; a repeated INSERT would leave two rows, a lost one none, and a
        // repeated UPDATE a 3.
        QCOMPARE(method(connection, QStringLiteral("Execute"),
                        QStringLiteral("UPDATE station.execute_once SET n = n + 1"))
                     .status,
                 S_OK);
        QCOMPARE(state(connection), 1);
        {
            // The inner block destroys the query and the database handle before removeDatabase,
            // which Qt requires to come after the last use of the connection.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("count"));
            db.setDatabaseName(server);
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("SELECT n FROM station.execute_once")));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toInt(), 2);
            QVERIFY(!query.next());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("count"));
        QCOMPARE(call(connection, QStringLiteral("Close"), DISPATCH_METHOD).status, S_OK);
        connection->Release();
    }

    // The whole way: the editor opened by the host stores what was drawn through the lent
    // connection, in the embedded database or on the server.
    void theEditorStoresThroughIt_data() {
        QTest::addColumn<bool>("server");
        QTest::newRow("embedded") << false;
        QTest::newRow("postgres") << true;
    }
    void theEditorStoresThroughIt() {
        QFETCH(bool, server);
        QString connectionString = embedded();
        if (server) {
            connectionString = postgresConnectionString();
            if (connectionString.isEmpty()) {
                QVERIFY2(qgetenv("TALVEN_REQUIRE_POSTGRES") != "1", "no PostgreSQL server");
                QSKIP("PostgreSQL case SKIPPED: no server was started for this run");
            }
        }
        IDispatch* connection = createConnection();
        QVERIFY(connection);
        const Outcome opened = method(connection, QStringLiteral("Open"), connectionString);
        QVERIFY2(opened.status == S_OK, qPrintable(opened.description));
        // Only the embedded database gets its table here. On the server it must exist already, or
        // the DELETE that follows fails.
        if (!server) {
            QCOMPARE(method(connection, QStringLiteral("Execute"),
                            QStringLiteral("CREATE TABLE IF NOT EXISTS "
                                           "patient_data.tbpatientimage (HospNum TEXT, IDNum "
                                           "TEXT, DoctorID TEXT, TransDate DATETIME, FileName "
                                           "TEXT, FileType TEXT, FileSize INTEGER, imgnote TEXT, "
                                           "PatImage BLOB)"))
                         .status,
                     S_OK);
        }
        // Clears rows of earlier runs, since the read-back below accepts exactly one row for this
        // IDNum.
        QCOMPARE(method(connection, QStringLiteral("Execute"),
                        QStringLiteral("DELETE FROM patient_data.tbpatientimage WHERE IDNum = "
                                       "'A-HOST-1'"))
                     .status,
                 S_OK);

        auto* user = new prjTalvenDLL::HostUser();
        user->setSqlConnection(connection);
        user->setEmployeeCode(u"DR-HOST");
        // Asks the component for its class factory directly, so the diagram, unlike the
        // connection, is created without a lookup by registered name.
        IClassFactory* factory = nullptr;
        QCOMPARE(DllGetClassObject(CLSID_clsAnatomicalDiagram, IID_IClassFactory,
                                   reinterpret_cast<void**>(&factory)),
                 S_OK);
        _clsAnatomicalDiagram* diagram = nullptr;
        factory->CreateInstance(nullptr, IID__clsAnatomicalDiagram,
                                reinterpret_cast<void**>(&diagram));
        factory->Release();
        BSTR idNum = SysAllocString(u"A-HOST-1");
        BSTR department = SysAllocString(u"XX");
        BSTR frontBack = SysAllocString(u"FB_HOST");
        diagram->put_mvarIdNum(idNum);
        diagram->put_mvarDepartment(department);
        diagram->put_FrontBack(frontBack);
        // Strings passed to a property put remain the caller's under COM's rules, so they are
        // freed here once the puts are done.
        SysFreeString(idNum);
        SysFreeString(department);
        SysFreeString(frontBack);
        diagram->putref_User(user);
        // Gives up the test's own reference; from here the diagram's reference keeps the user
        // object, and with it the lent connection, available to the editor.
        user->Release();

        // Has to come before ShowForm, which does not return until the editor is closed. The timer
        // cannot fire before an event loop runs, so clearing the messages after it loses none.
        drawSaveAndExitWhenShown();
        shownMessages.clear();
        QCOMPARE(diagram->ShowForm(), S_OK);
        diagram->Release();
        QCOMPARE(shownMessages, QStringList());

        // Read back with a connection of the test's own.
        QByteArray stored;
        {
            // The ODBC driver takes the whole connection string as its database name. SQLite opens
            // the schema's file directly, which is why its query names the table without the
            // patient_data prefix.
            QSqlDatabase db = QSqlDatabase::addDatabase(server ? QStringLiteral("QODBC")
                                                               : QStringLiteral("QSQLITE"),
                                                        QStringLiteral("check"));
            db.setDatabaseName(server ? connectionString
                                      : data_.path() +
                                            QStringLiteral("/hospital/patient_data.sqlite"));
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(server ? QStringLiteral("SELECT DoctorID, PatImage FROM "
                                                       "patient_data.tbpatientimage WHERE IDNum = "
                                                       "'A-HOST-1'")
                                      : QStringLiteral("SELECT DoctorID, PatImage FROM "
                                                       "tbpatientimage WHERE IDNum = 'A-HOST-1'")));
            QVERIFY(query.next());
            // The code given to the host's user object with setEmployeeCode must arrive in the
            // stored row.
            QCOMPARE(query.value(0).toString(), QStringLiteral("DR-HOST"));
            stored = query.value(1).toByteArray();
            QVERIFY(!query.next());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        QImage image;
        QVERIFY(image.loadFromData(stored, "BMP"));
        QCOMPARE(image.size(), QSize(1000, 752));
        // (200, 100) lies on the stroke drawn from x = 100 to 300 at y = 100, and (200, 300) lies
        // well below it. Together they show that the stroke was stored at its place and did not
        // fill the picture.
        QCOMPARE(image.pixelColor(200, 100), QColor(Qt::red));
        QCOMPARE(image.pixelColor(200, 300), QColor(Qt::black));
        QCOMPARE(call(connection, QStringLiteral("Close"), DISPATCH_METHOD).status, S_OK);
        connection->Release();
    }
};

// Creates a QApplication before running the tests, which the editor's widgets and the modal window
// lookup need.
QTEST_MAIN(TstConnectionHost)
#include "tst_connection_host.moc"
