// Sample host: opens the anatomical diagram editor for the demo patient of an embedded
// database, the way a hospital information system embeds the component.
#include "connection_class.h"
#include "demo_database.h"

#include "platform/os/display.h"

#include "prjTalvenDLL/host_user.h"
#include "prjTalvenDLL/printing.h"
#include "prjTalvenDLL/prjTalvenDLL.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QPrinterInfo>
#include <QSqlDatabase>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void fail(const QString& message) {
    std::fprintf(stderr, "talven-demo: %s\n", qPrintable(message));
}

const OLECHAR* olestr(const QString& text) {
    return reinterpret_cast<const OLECHAR*>(text.utf16());
}

void inform(const QString& message) {
    std::printf("talven-demo: %s\n", qPrintable(message));
    std::fflush(stdout);
}

// A text argument for the diagram object, which copies it.
class Text {
public:
    explicit Text(const QString& text) : value_(SysAllocString(olestr(text))) {}
    ~Text() { SysFreeString(value_); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    operator BSTR() const { return value_; }

private:
    BSTR value_;
};

// What the library reported about its last failure.
QString failureText(HRESULT status) {
    QString text = QStringLiteral("status 0x%1").arg(quint32(status), 8, 16, QLatin1Char('0'));
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) == S_OK && info) {
        BSTR description = nullptr;
        if (SUCCEEDED(info->GetDescription(&description)) && description) {
            text = QString::fromUtf16(description, SysStringLen(description)) +
                   QStringLiteral(" (") + text + QLatin1Char(')');
        }
        SysFreeString(description);
        info->Release();
    }
    return text;
}

// A new diagram object through the library's class factory.
_clsAnatomicalDiagram* createDiagram(HRESULT* status) {
    IClassFactory* factory = nullptr;
    *status = DllGetClassObject(CLSID_clsAnatomicalDiagram, IID_IClassFactory,
                                reinterpret_cast<void**>(&factory));
    if (FAILED(*status)) {
        return nullptr;
    }
    _clsAnatomicalDiagram* diagram = nullptr;
    *status = factory->CreateInstance(nullptr, IID__clsAnatomicalDiagram,
                                      reinterpret_cast<void**>(&diagram));
    factory->Release();
    return diagram;
}

// Makes and seeds the embedded demo database in dataDir on first use. The sample host's own
// connection to it is closed again: the editor gets the database through the connection class.
bool prepareDemoDatabase(const QString& dataDir, QString* error) {
    QString name;
    bool ready = false;
    {
        const QSqlDatabase db = demo::openDemoDatabase(dataDir, error);
        ready = db.isValid() && db.isOpen();
        name = db.connectionName();
    }
    if (!name.isEmpty()) {
        QSqlDatabase::removeDatabase(name);
    }
    return ready;
}

// The logged-in user: the connection it lends (taken over) and the employee.
IDispatch* createUser(IDispatch* connection, const QString& employeeCode,
                      const QString& employeeName) {
    auto* user = new prjTalvenDLL::HostUser();
    user->setSqlConnection(connection);
    connection->Release();
    user->setEmployeeCode(olestr(employeeCode));
    user->setEmployeeName(olestr(employeeName));
    return user;
}

} // namespace

int main(int argc, char* argv[]) {
    // Without a display only the options can be read (--help works anywhere); the window toolkit
    // would end the process instead of failing.
    QString noDisplay;
    const bool display = talven::os::displayReachable(&noDisplay);
    std::unique_ptr<QCoreApplication> app;
    if (display) {
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("talven-demo"));

    const demo::DemoPatient patient = demo::demoPatient();
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Opens the anatomical diagram editor for one admitted patient."));
    parser.addHelpOption();
    const QString defaultData =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
        QStringLiteral("/talven-demo");
    const QCommandLineOption hospnum(QStringLiteral("hospnum"), QStringLiteral("Hospital number."),
                                     QStringLiteral("NUMBER"), patient.hospNum);
    const QCommandLineOption idnum(QStringLiteral("idnum"), QStringLiteral("Admission number."),
                                   QStringLiteral("NUMBER"), patient.idNum);
    const QCommandLineOption gender(QStringLiteral("gender"), QStringLiteral("Patient's gender."),
                                    QStringLiteral("TEXT"), patient.gender);
    const QCommandLineOption department(QStringLiteral("department"),
                                        QStringLiteral("Department code (ER, OR, ...)."),
                                        QStringLiteral("CODE"), QStringLiteral("ER"));
    // The default stored names follow the department: an OR editor opens OR_frontback and OR_side,
    // and must store under the names it opens.
    const QCommandLineOption frontback(
        QStringLiteral("frontback"),
        QStringLiteral("Stored name of the front/back image (default: DEPARTMENT_frontback)."),
        QStringLiteral("NAME"));
    const QCommandLineOption side(
        QStringLiteral("side"),
        QStringLiteral("Stored name of the side image (default: DEPARTMENT_side)."),
        QStringLiteral("NAME"));
    const QCommandLineOption employeeCode(QStringLiteral("employee-code"),
                                          QStringLiteral("Code of the logged-in employee."),
                                          QStringLiteral("CODE"), QStringLiteral("DR-0042"));
    const QCommandLineOption employeeName(
        QStringLiteral("employee-name"), QStringLiteral("Name of the logged-in employee."),
        QStringLiteral("NAME"), QStringLiteral("DR. ELENA MARSH"));
    const QCommandLineOption data(QStringLiteral("data"),
                                  QStringLiteral("Folder of the embedded database."),
                                  QStringLiteral("DIR"), defaultData);
    const QCommandLineOption odbc(
        QStringLiteral("odbc"),
        QStringLiteral("Use the hospital database behind this ODBC connection string (for "
                       "instance DRIVER={FreeTDS};SERVER=...;PORT=1433;UID=...;PWD=...) instead "
                       "of the embedded one; its tables must exist (docs/database.md)."),
        QStringLiteral("CONNECTION-STRING"));
    const QCommandLineOption printTo(
        QStringLiteral("print-to"),
        QStringLiteral("Print the report pages into PDF files in this folder instead of on the "
                       "default printer. On a machine without any printer queue they go into "
                       "the folder reports of the --data folder."),
        QStringLiteral("DIR"));
    parser.addOptions({hospnum, idnum, gender, department, frontback, side, employeeCode,
                       employeeName, data, odbc, printTo});
    parser.process(*app);
    if (!display) {
        fail(QStringLiteral("cannot show the editor window: %1; set DISPLAY, or run under xvfb-run")
                 .arg(noDisplay));
        return 2;
    }

    // The database is lent through the component's connection class, which opens a lost
    // connection again by itself: a hospital server restarted under an open editor, or the
    // embedded database's files replaced (restored from a copy) under it.
    QString error;
    IDispatch* connection = nullptr;
    if (parser.isSet(odbc)) {
        connection = demo::openConnectionClass(parser.value(odbc), &error);
    } else if (prepareDemoDatabase(parser.value(data), &error)) {
        connection = demo::openConnectionClass(
            demo::embeddedConnectionString(QDir(parser.value(data)).absolutePath()), &error);
    }
    if (!connection) {
        fail(QStringLiteral("cannot open the database: %1").arg(error));
        return 1;
    }

    // Without any printer queue the pages could go nowhere; they become PDF files in the data
    // folder instead, so that the report can still be seen.
    QString reports;
    if (parser.isSet(printTo)) {
        reports = parser.value(printTo);
    } else if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        reports = QDir(parser.value(data)).filePath(QStringLiteral("reports"));
        inform(QStringLiteral("this machine has no printer queue: report pages are printed "
                              "into PDF files in %1")
                   .arg(QDir(reports).absolutePath()));
    }
    if (!reports.isEmpty()) {
        const QString folder = QDir(reports).absolutePath();
        if (FAILED(prjTalvenDLL_PrintToFolder(olestr(folder)))) {
            fail(QStringLiteral("cannot print into %1").arg(folder));
            return 1;
        }
    }

    HRESULT status = S_OK;
    _clsAnatomicalDiagram* diagram = createDiagram(&status);
    if (!diagram) {
        fail(QStringLiteral("cannot create the diagram object: %1").arg(failureText(status)));
        return 1;
    }
    diagram->put_mvarHospNum(Text(parser.value(hospnum)));
    diagram->put_mvarIdNum(Text(parser.value(idnum)));
    diagram->put_mvarGender(Text(parser.value(gender)));
    diagram->put_mvarDepartment(Text(parser.value(department)));
    const QString departmentCode = parser.value(department);
    diagram->put_FrontBack(Text(parser.isSet(frontback)
                                    ? parser.value(frontback)
                                    : departmentCode + QStringLiteral("_frontback")));
    diagram->put_Side(
        Text(parser.isSet(side) ? parser.value(side) : departmentCode + QStringLiteral("_side")));
    IDispatch* user =
        createUser(connection, parser.value(employeeCode), parser.value(employeeName));
    diagram->putref_User(user);
    user->Release();
    status = diagram->ShowForm();
    const QString failure = FAILED(status) ? failureText(status) : QString();
    diagram->Release();
    if (FAILED(status)) {
        fail(QStringLiteral("cannot show the editor window: %1").arg(failure));
        return 1;
    }
    return EXIT_SUCCESS;
}
