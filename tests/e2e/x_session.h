#pragma once

// A virtual X server of its own for an end-to-end test, and the tools that drive and look at
// it: the sample host started and killed like a user's program, xdotool for real pointer and
// key events, ImageMagick's import for what is on the screen.

#include <QColorSpace>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <optional>

#include <csignal>
#include <sys/prctl.h>

class XSession {
public:
    // Whether the programs the session needs are installed.
    static bool toolsPresent() {
        for (const char* tool : {"Xvfb", "xdotool", "import"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
                return false;
            }
        }
        return true;
    }

    XSession() { ready_ = startServer(); }
    ~XSession() {
        for (QProcess* program : programs_) {
            stop(program);
            delete program;
        }
        server_.terminate();
        server_.waitForFinished(5000);
    }
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // How long a wait may last before it counts as a failure. Generous: a wait ends as soon as
    // its condition holds, and a loaded machine may take many seconds to map a window.
    static constexpr int WaitMs = 120000;

    bool ready() const { return ready_; }
    QString home() const { return home_.path(); }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        return env;
    }

    struct Result {
        bool ok = false;
        QByteArray output;
    };
    Result run(const char* program, const QStringList& arguments, int timeoutMs = WaitMs) const {
        QProcess process;
        diesWithTheTest(process);
        process.setProcessEnvironment(environment());
        process.start(QLatin1String(program), arguments);
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        return {process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                process.readAllStandardOutput()};
    }
    bool xdotool(const QStringList& arguments) const { return run("xdotool", arguments).ok; }
    // Keys typed on the keyboard into the window, given the focus first (there is no window
    // manager to give it).
    bool key(const QString& windowId, const QString& keys) const {
        return xdotool({"windowfocus", "--sync", windowId, "key", "--clearmodifiers", keys});
    }

    // Starts a program on the display; the session stops it at the end if it still runs.
    QProcess* start(const QString& program, const QStringList& arguments) {
        auto* process = new QProcess;
        diesWithTheTest(*process);
        process->setProcessEnvironment(environment());
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(program, arguments);
        programs_ << process;
        return process;
    }

    // The windows of this title, as id and size.
    struct Window {
        QString id;
        QSize size;
    };
    QList<Window> windows(const QString& title) const {
        QList<Window> found;
        const Result ids = run("xdotool", {"search", "--onlyvisible", "--name",
                                           QStringLiteral("^%1( - .*)?$").arg(title)});
        for (const QByteArray& id : ids.output.split('\n')) {
            if (id.trimmed().isEmpty()) {
                continue;
            }
            const Result geometry = run("xdotool", {"getwindowgeometry", "--shell", id});
            if (!geometry.ok) {
                continue; // gone since the search
            }
            QSize size;
            for (const QByteArray& line : geometry.output.split('\n')) {
                if (line.startsWith("WIDTH=")) {
                    size.setWidth(line.mid(6).toInt());
                } else if (line.startsWith("HEIGHT=")) {
                    size.setHeight(line.mid(7).toInt());
                }
            }
            found << Window{QString::fromLatin1(id.trimmed()), size};
        }
        return found;
    }

    // What the window shows now.
    QImage grab(const QString& windowId) const {
        const QString file = home_.filePath(QStringLiteral("grab.png"));
        QFile::remove(file);
        if (!run("import", {"-window", windowId, file}).ok) {
            return {};
        }
        QImage image = QImage(file).convertToFormat(QImage::Format_RGB32);
        // Only the pixels count, not the colour space the file names.
        image.setColorSpace(QColorSpace());
        return image;
    }

    // Checks the condition every tenth of a second, or after each pause given, until it holds or
    // the time is up.
    static bool waitUntil(
        const std::function<bool()>& condition, int timeoutMs,
        const std::function<void()>& pause = [] { QThread::msleep(100); }) {
        QDeadlineTimer deadline(timeoutMs);
        while (!condition()) {
            if (deadline.hasExpired()) {
                return false;
            }
            pause();
        }
        return true;
    }

    static void stop(QProcess* program) {
        if (program->state() != QProcess::NotRunning) {
            program->kill();
            program->waitForFinished(WaitMs);
        }
    }

private:
    // Whatever the session starts is killed with the test, even when the test itself is killed.
    static void diesWithTheTest(QProcess& process) {
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    }

    // Xvfb picks a free display number itself and writes it to its output once it accepts
    // clients. It never resets: the host is killed and started again, and a server regenerating
    // when its last client goes refuses the next one for a moment.
    bool startServer() {
        diesWithTheTest(server_);
        server_.setProgram(QStringLiteral("Xvfb"));
        server_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"),
                              QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp"), QStringLiteral("-noreset")});
        server_.setStandardErrorFile(QProcess::nullDevice());
        server_.start();
        const auto numbered = [this] {
            return server_.state() == QProcess::NotRunning || server_.canReadLine();
        };
        if (!server_.waitForStarted() ||
            !waitUntil(numbered, WaitMs, [this] { server_.waitForReadyRead(100); }) ||
            !server_.canReadLine()) {
            server_.kill();
            server_.waitForFinished(5000);
            return false;
        }
        display_ = QLatin1Char(':') + QString::fromLatin1(server_.readLine().trimmed());
        return true;
    }

    QString display_;
    QProcess server_;
    QTemporaryDir home_;
    QTemporaryDir runtime_;
    QList<QProcess*> programs_;
    bool ready_ = false;
};
