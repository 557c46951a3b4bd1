#pragma once

#include "editor/frmAnatomicalDiagram.h"
#include "host/clsAnatomicalDiagram.h"
#include "host/modAD.h"
#include "platform/os/system_directory.h"
#include "prjTalvenDLL/host_user.h"
#include "support/test_database.h"

#include <QDir>

#include <QColor>
#include <QTest>

#include <optional>

// Lends a database's connection to the module-wide diagram object through a host user
// object (its ConnectionName names the QSqlDatabase), with an employee; takes the user away
// again at the end.
class LentConnection {
public:
    explicit LentConnection(const QString& connectionName,
                            const QString& employeeCode = QStringLiteral("DR-TEST")) {
        auto* connection = new prjTalvenDLL::NamedProperties();
        connection->setText(u"ConnectionName", olestr(connectionName));
        user = new prjTalvenDLL::HostUser();
        user->setSqlConnection(connection);
        connection->Release();
        user->setEmployeeCode(olestr(employeeCode));
        user->setEmployeeName(u"DR. TEST");
        talven::objAD()->setUser(user);
    }
    ~LentConnection() {
        talven::objAD()->setUser(nullptr);
        user->Release();
    }
    LentConnection(const LentConnection&) = delete;
    LentConnection& operator=(const LentConnection&) = delete;

    static const OLECHAR* olestr(const QString& text) {
        return reinterpret_cast<const OLECHAR*>(text.utf16());
    }

    prjTalvenDLL::HostUser* user = nullptr;
};

// Opens a fresh editor window, shown without waiting, for a test to drive with real events.
// The diagram object is the module-wide one, filled in for the test, with an empty embedded
// database lent through its user object (so "OR" and "ER" find no stored image), or the
// connection named; a user object the test has set already stays.
class EditorFixture {
public:
    explicit EditorFixture(const QString& department = QStringLiteral("ER"),
                           const QString& frontBack = QStringLiteral("FB_test"),
                           const QString& side = QStringLiteral("SIDE_test"),
                           const QString& connectionName = QString()) {
        if (!connectionName.isEmpty()) {
            lent.emplace(connectionName);
        } else if (!talven::objAD()->User()) {
            lent.emplace(database.connectionName());
        }
        talven::objAD()->mvarDepartment = department;
        talven::objAD()->mvarIdNum = QStringLiteral("A-TEST-1");
        talven::objAD()->setFrontBack(frontBack);
        talven::objAD()->setSide(side);
        removeDrafts();
        form.Show();
        form.activateWindow();
        ok = QTest::qWaitForWindowExposed(&form);
    }
    ~EditorFixture() {
        form.Unload();
        QCoreApplication::processEvents();
        removeDrafts();
    }
    // A window closed with unsaved drawing keeps drafts of it, which the next window opened for
    // the same admission would offer; each test starts and ends without any.
    static void removeDrafts() {
        const QString root = talven::os::systemDirectory();
        if (!root.isEmpty()) {
            QDir(root + QStringLiteral("/drafts")).removeRecursively();
        }
    }
    EditorFixture(const EditorFixture&) = delete;
    EditorFixture& operator=(const EditorFixture&) = delete;

    // Pixel of a canvas raster at a point given in twips.
    static QColor pixelAt(const talven::toolkit::PictureBox* canvas, double x, double y) {
        return canvas->raster().pixelColor(int(x / 15), int(y / 15));
    }
    // Widget pixel position of a point given in twips.
    static QPoint at(double x, double y) { return QPoint(int(x / 15), int(y / 15)); }

    // One use of the tool strip as a person makes it: "Alt+L" types the access key where the
    // keyboard is; any other step names the control clicked with the mouse (the selector frame
    // in the cell of option 3).
    void useToolStrip(const QString& step) {
        if (step.startsWith(QLatin1String("Alt+"))) {
            QTest::keyClick(form.windowHandle(), Qt::Key(step.at(4).unicode()), Qt::AltModifier);
            return;
        }
        auto* control = form.findChild<QWidget*>(step);
        QVERIFY2(control, qPrintable(step));
        const QPoint where = control == form.FraOptDot ? at(700, 300) : control->rect().center();
        QTest::mouseClick(control, Qt::LeftButton, {}, where);
    }
    void useToolStrip(const QStringList& steps) {
        for (const QString& step : steps) {
            useToolStrip(step);
        }
    }
    talven::toolkit::PictureBox* shownCanvas() const {
        return form.Picture1->Visible() ? form.Picture1 : form.Picture2;
    }

    TestDatabase database;
    std::optional<LentConnection> lent;
    talven::frmAnatomicalDiagram form;
    bool ok = false;
};
