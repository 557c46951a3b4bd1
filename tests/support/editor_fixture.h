#pragma once

#include "editor/frmAnatomicalDiagram.h"
#include "host/clsAnatomicalDiagram.h"
#include "host/modAD.h"
#include "platform/os/system_directory.h"

#include <QDir>

#include <QColor>
#include <QTest>

// Opens a fresh editor window, shown without waiting, for a test to drive with real events.
// The diagram object is the module-wide one, filled in for the test.
class EditorFixture {
public:
    explicit EditorFixture(const QString& department = QStringLiteral("ER"),
                           const QString& frontBack = QStringLiteral("FB_test"),
                           const QString& side = QStringLiteral("SIDE_test")) {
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
        QDir(talven::os::systemDirectory() + QStringLiteral("/drafts")).removeRecursively();
    }
    EditorFixture(const EditorFixture&) = delete;
    EditorFixture& operator=(const EditorFixture&) = delete;

    // Pixel of a canvas raster at a point given in twips.
    static QColor pixelAt(const talven::toolkit::PictureBox* canvas, double x, double y) {
        return canvas->raster().pixelColor(int(x / 15), int(y / 15));
    }
    // Widget pixel position of a point given in twips.
    static QPoint at(double x, double y) { return QPoint(int(x / 15), int(y / 15)); }

    talven::frmAnatomicalDiagram form;
    bool ok = false;
};
