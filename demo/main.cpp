// Sample host: opens the anatomical diagram editor for the demo patient of an embedded
// database, the way a hospital information system embeds the component.
#include "demo_database.h"

#include "host/clsAnatomicalDiagram.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>

namespace {

bool displayAvailable() {
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY") ||
           qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

void fail(const QString& message) {
    std::fprintf(stderr, "talven-demo: %s\n", qPrintable(message));
}

} // namespace

int main(int argc, char* argv[]) {
    if (!displayAvailable()) {
        fail(QStringLiteral("cannot show the editor window: no display (set DISPLAY, or run under "
                            "xvfb-run)"));
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("talven-demo"));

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
    const QCommandLineOption frontback(QStringLiteral("frontback"),
                                       QStringLiteral("Stored name of the front/back image."),
                                       QStringLiteral("NAME"), QStringLiteral("ER_frontback"));
    const QCommandLineOption side(QStringLiteral("side"),
                                  QStringLiteral("Stored name of the side image."),
                                  QStringLiteral("NAME"), QStringLiteral("ER_side"));
    const QCommandLineOption employeeCode(QStringLiteral("employee-code"),
                                          QStringLiteral("Code of the logged-in employee."),
                                          QStringLiteral("CODE"), QStringLiteral("DR-0042"));
    const QCommandLineOption employeeName(QStringLiteral("employee-name"),
                                          QStringLiteral("Name of the logged-in employee."),
                                          QStringLiteral("NAME"),
                                          QStringLiteral("DR. ELENA MARSH"));
    const QCommandLineOption data(QStringLiteral("data"),
                                  QStringLiteral("Folder of the embedded database."),
                                  QStringLiteral("DIR"), defaultData);
    parser.addOptions({hospnum, idnum, gender, department, frontback, side, employeeCode,
                       employeeName, data});
    parser.process(app);

    QString error;
    QSqlDatabase db = demo::openDemoDatabase(parser.value(data), &error);
    if (!db.isValid() || !db.isOpen()) {
        fail(QStringLiteral("cannot open the demo database: %1").arg(error));
        return 1;
    }

    talven::clsAnatomicalDiagram diagram;
    diagram.mvarHospNum = parser.value(hospnum);
    diagram.mvarIdNum = parser.value(idnum);
    diagram.mvarGender = parser.value(gender);
    diagram.mvarDepartment = parser.value(department);
    diagram.setFrontBack(parser.value(frontback));
    diagram.setSide(parser.value(side));
    if (!diagram.ShowForm(&error)) {
        fail(QStringLiteral("cannot show the editor window: %1").arg(error));
        return 1;
    }
    return EXIT_SUCCESS;
}
