#include "host/modAD.h"

#include "editor/frmAnatomicalDiagram.h"
#include "host/clsAnatomicalDiagram.h"

#include <QApplication>

#include <memory>

namespace talven {

namespace {

clsAnatomicalDiagram*& heldDiagram() {
    static clsAnatomicalDiagram* held = nullptr;
    return held;
}

} // namespace

clsAnatomicalDiagram* objAD() {
    if (!heldDiagram()) {
        static clsAnatomicalDiagram selfCreated;
        heldDiagram() = &selfCreated;
    }
    return heldDiagram();
}

void setObjAD(clsAnatomicalDiagram* diagram) { heldDiagram() = diagram; }

frmAnatomicalDiagram& editorWindow() {
    static std::unique_ptr<frmAnatomicalDiagram> window;
    if (!window) {
        window = std::make_unique<frmAnatomicalDiagram>();
        // The window must go before the application object does.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { window.reset(); });
    }
    return *window;
}

bool clsAnatomicalDiagram::ShowForm(QString* error) {
    try {
        setObjAD(this);
        editorWindow().ShowModal();
        return true;
    } catch (const std::exception& failure) {
        if (error) {
            *error = QString::fromStdString(failure.what());
        }
    } catch (...) {
        if (error) {
            *error = QStringLiteral("Unexpected failure");
        }
    }
    return false;
}

} // namespace talven
