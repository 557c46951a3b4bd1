// A host with no QApplication of its own, in a child process per case: ShowForm either shows
// the editor or returns a failure with a description. A platform the window toolkit cannot start
// would make it end the process, which the parent sees as a crash.
#include "prjTalvenDLL/prjTalvenDLL.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <cstdio>
#include <thread>
#include <utility>

namespace {

// ---- The child: one ShowForm case ----

_clsAnatomicalDiagram* newDiagram() {
    IClassFactory* factory = nullptr;
    DllGetClassObject(CLSID_clsAnatomicalDiagram, IID_IClassFactory,
                      reinterpret_cast<void**>(&factory));
    _clsAnatomicalDiagram* diagram = nullptr;
    factory->CreateInstance(nullptr, IID__clsAnatomicalDiagram, reinterpret_cast<void**>(&diagram));
    // The diagram holds its own reference, so the factory can go first. The caller of this
    // function must release the diagram.
    factory->Release();
    // Each view has a stored name of its own, as a window that opens needs.
    for (const auto& [put, name] : {std::pair{&_clsAnatomicalDiagram::put_FrontBack, u"FB"},
                                    std::pair{&_clsAnatomicalDiagram::put_Side, u"SIDE"}}) {
        BSTR text = SysAllocString(name);
        (diagram->*put)(text);
        // The string passed to a put still belongs to the caller, so it is freed here on each
        // round.
        SysFreeString(text);
    }
    return diagram;
}

// Prints the failure's description; 0 when ShowForm failed and described why.
int expectRefusal(_clsAnatomicalDiagram* diagram) {
    // COM keeps error information per thread, so the description has to be fetched on the thread
    // that made the failing call, as happens here.
    const HRESULT status = diagram->ShowForm();
    if (SUCCEEDED(status)) {
        std::printf("ShowForm succeeded\n");
        // Each failure has its own exit code: 2 for an unknown mode, 3 for an unexpected success,
        // 4 for a missing description, 5 for a failed showing.
        return 3;
    }
    IErrorInfo* info = nullptr;
    BSTR description = nullptr;
    // The order matters: info is tested before it is used, and a description left null counts as
    // empty because SysStringLen gives 0 for it.
    if (GetErrorInfo(0, &info) != S_OK || !info || info->GetDescription(&description) != S_OK ||
        SysStringLen(description) == 0) {
        std::printf("ShowForm failed with 0x%08X and no description\n", unsigned(status));
        return 4;
    }
    std::printf("refused: %s\n",
                qPrintable(QString::fromUtf16(description, SysStringLen(description))));
    SysFreeString(description);
    info->Release();
    return 0;
}

// Closes the editor once it is the active modal window; armed from inside the QApplication
// constructor that ShowForm runs.
void closeEditorWhenShown() {
    auto* poll = new QTimer();
    // ShowForm blocks in the modal window's event loop, so only something run by that loop, such
    // as this timer, can close the window.
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        if (QWidget* window = QApplication::activeModalWidget()) {
            poll->deleteLater();
            window->close();
        }
    });
    poll->start(10);
}

void armCloser() {
    // The constructor is still running at this point, so the call is queued and starts the timer
    // once events are processed.
    QMetaObject::invokeMethod(QCoreApplication::instance(), closeEditorWhenShown,
                              Qt::QueuedConnection);
}

int expectShown(_clsAnatomicalDiagram* diagram) {
    const HRESULT status = diagram->ShowForm();
    std::printf("ShowForm returned 0x%08X\n", unsigned(status));
    // The application must also outlive the showing; S_OK alone is not enough.
    return status == S_OK && QCoreApplication::instance() ? 0 : 5;
}

int runChild(const QByteArray& mode) {
    // Must come before the first ShowForm, since the routine runs when the application is
    // constructed.
    qAddPreRoutine(armCloser);
    _clsAnatomicalDiagram* diagram = newDiagram();
    int outcome = 2;
    if (mode == "refused") {
        outcome = expectRefusal(diagram);
    } else if (mode == "shown") {
        outcome = expectShown(diagram);
    } else if (mode == "thread") {
        // Refused on another thread, where an application object cannot live; the main thread's
        // showing then works.
        std::thread([&outcome] {
            // The thread creates, uses and releases a diagram of its own, so no object crosses
            // threads.
            _clsAnatomicalDiagram* own = newDiagram();
            outcome = expectRefusal(own);
            own->Release();
        }).join();
        // The join has finished, so outcome can be read without a race. A failed refusal keeps its
        // code and skips the showing.
        if (outcome == 0) {
            outcome = expectShown(diagram);
        }
    }
    // Output to a pipe is buffered; flushing before the release gets the text to the parent even
    // if the process then ends abnormally.
    std::fflush(stdout);
    diagram->Release();
    return outcome;
}

} // namespace

// Runs each row in a fresh child process, because an application object or a crash in one case
// would spoil the next. The child is this same executable, started with --child and a mode.
class TstShowFormRefusals : public QObject {
    Q_OBJECT

private slots:
    void showFormNeverEndsTheHost_data() {
        QTest::addColumn<QString>("mode");
        // "NAME=value" sets, "NAME" unsets; FAKE stands for the folder of a platform plugin
        // that ends the process when started.
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("printed");
        // These names are unset first. Entries are applied in order, so a row can append
        // "QT_QPA_PLATFORM=xcb" and have it take effect after the removal.
        const QStringList noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                                       "XDG_SESSION_TYPE"};
        QTest::newRow("no display") << "refused" << noDisplay << "No display";
        QTest::newRow("missing platform plugin")
            << "refused" << (noDisplay + QStringList{"QT_QPA_PLATFORM=talven-missing"})
            << "no platform plugin \"talven-missing\"";
        QTest::newRow("X platform without a display named")
            << "refused" << (noDisplay + QStringList{"QT_QPA_PLATFORM=xcb"})
            << "DISPLAY is not set";
        QTest::newRow("X display that does not answer")
            << "refused" << (noDisplay + QStringList{"QT_QPA_PLATFORM=xcb", "DISPLAY=:4711"})
            << "does not answer";
        // The missing plugin is passed over and xcb is tried, so the expected reason is the one
        // for the display.
        QTest::newRow("list of platforms none of which starts")
            << "refused"
            << (noDisplay + QStringList{"QT_QPA_PLATFORM=talven-missing;xcb", "DISPLAY=:4711"})
            << "does not answer";
        QTest::newRow("Wayland display without a compositor")
            << "refused"
            << (noDisplay + QStringList{"WAYLAND_DISPLAY=talven-no-compositor",
                                        "QT_QPA_PLATFORM_PLUGIN_PATH=FAKE"})
            << "no Wayland compositor answers";
        QTest::newRow("Wayland session announced, no compositor, no X")
            << "refused"
            << (noDisplay +
                QStringList{"XDG_SESSION_TYPE=wayland", "QT_QPA_PLATFORM_PLUGIN_PATH=FAKE"})
            << "no Wayland compositor answers";
        QTest::newRow("frame buffer that does not open")
            << "refused" << (noDisplay + QStringList{"QT_QPA_PLATFORM=linuxfb:fb=/nonexistent/fb9"})
            << "frame buffer /nonexistent/fb9";
        QTest::newRow("platform that cannot be checked beforehand")
            << "refused"
            << (noDisplay +
                QStringList{"QT_QPA_PLATFORM=talven-fake", "QT_QPA_PLATFORM_PLUGIN_PATH=FAKE"})
            << "cannot be checked";
        QTest::newRow("first platform missing, the next one starts")
            << "shown" << (noDisplay + QStringList{"QT_QPA_PLATFORM=talven-missing;offscreen"})
            << "ShowForm returned 0x00000000";
        // Exit code 0 here needs both the refusal on the second thread and the later showing on
        // the main thread.
        QTest::newRow("ShowForm on another thread than the main thread")
            << "thread" << (noDisplay + QStringList{"QT_QPA_PLATFORM=offscreen"}) << "main thread";
    }
    void showFormNeverEndsTheHost() {
        QFETCH(QString, mode);
        QFETCH(QStringList, environment);
        QFETCH(QString, printed);
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        for (const QString& entry : environment) {
            // Splits at the first equals sign only, so
            // "QT_QPA_PLATFORM=linuxfb:fb=/nonexistent/fb9" gives the value
            // "linuxfb:fb=/nonexistent/fb9".
            const qsizetype equals = entry.indexOf(QLatin1Char('='));
            if (equals < 0) {
                variables.remove(entry);
            } else {
                QString value = entry.mid(equals + 1);
                value.replace(QLatin1String("FAKE"), QStringLiteral(TALVEN_FAKE_PLATFORM_DIR));
                variables.insert(entry.left(equals), value);
            }
        }
        QProcess child;
        child.setProcessEnvironment(variables);
        // Errors go straight to the test's own error stream; only standard output is captured and
        // searched.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode});
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
        // Checked before the exit code, which means nothing after a crash.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit,
                 qPrintable(QStringLiteral("the host process ended: ") + output));
        QVERIFY2(child.exitCode() == 0, qPrintable(output));
        // Exit code 0 only shows that some reason was given; the phrase shows it was the right
        // one.
        QVERIFY2(output.contains(printed), qPrintable(output));
    }
};

int main(int argc, char* argv[]) {
    // Branches off before an application object exists, so that ShowForm in the child has to make
    // its own.
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0) {
        return runChild(argv[2]);
    }
    QCoreApplication app(argc, argv);
    TstShowFormRefusals test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_show_form_refusals.moc"
