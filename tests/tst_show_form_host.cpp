// A host without a QApplication of its own: ShowForm makes one, shows the editor modally and
// keeps the application for later showings. Uses only the public headers.
#include "prjTalvenDLL/prjTalvenDLL.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

int failures = 0;

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        ++failures;
    }
}

bool sawWindow = false;

// Closes the editor window as soon as it is the active modal window.
void closeEditorWhenShown() {
    auto* poll = new QTimer();
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        if (QWidget* window = QApplication::activeModalWidget()) {
            sawWindow = true;
            poll->deleteLater();
            window->close();
        }
    });
    poll->start(10);
}

// Called from inside the QApplication constructor that ShowForm runs.
void onApplicationCreated() {
    QMetaObject::invokeMethod(QCoreApplication::instance(), closeEditorWhenShown,
                              Qt::QueuedConnection);
}

} // namespace

int main() {
    check(QCoreApplication::instance() == nullptr, "no application before ShowForm");
    qAddPreRoutine(onApplicationCreated);

    IClassFactory* factory = nullptr;
    check(DllGetClassObject(CLSID_clsAnatomicalDiagram, IID_IClassFactory,
                            reinterpret_cast<void**>(&factory)) == S_OK,
          "class factory");
    _clsAnatomicalDiagram* diagram = nullptr;
    factory->CreateInstance(nullptr, IID__clsAnatomicalDiagram, reinterpret_cast<void**>(&diagram));
    factory->Release();
    BSTR frontBack = SysAllocString(u"FB");
    BSTR side = SysAllocString(u"SIDE");
    diagram->put_FrontBack(frontBack);
    diagram->put_Side(side);
    SysFreeString(frontBack);
    SysFreeString(side);

    check(diagram->ShowForm() == S_OK, "first ShowForm succeeds");
    check(sawWindow, "the editor window was shown");
    QCoreApplication* made = QCoreApplication::instance();
    check(qobject_cast<QApplication*>(made) != nullptr, "ShowForm made a QApplication");

    sawWindow = false;
    QTimer::singleShot(0, closeEditorWhenShown);
    check(diagram->ShowForm() == S_OK, "second ShowForm succeeds");
    check(sawWindow, "the editor window was shown again");
    check(QCoreApplication::instance() == made, "the same application is kept");
    diagram->Release();

    if (failures) {
        std::fprintf(stderr, "%d check(s) failed\n", failures);
        return 1;
    }
    std::printf("all checks passed\n");
    return 0;
}
