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

    // A display number well above those people and other scripts take, free of a lock.
    XSession() {
        for (int attempt = 0; attempt < 20 && !ready_; ++attempt) {
            const int number = 200 + (QCoreApplication::applicationPid() + attempt * 7) % 700;
            if (!QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) {
                ready_ = startServer(number);
            }
        }
    }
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
    Result run(const char* program, const QStringList& arguments, int timeoutMs = 10000) const {
        QProcess process;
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
        const Result ids = run(
            "xdotool", {"search", "--onlyvisible", "--name", QStringLiteral("^%1$").arg(title)});
        for (const QByteArray& id : ids.output.split('\n')) {
            if (id.trimmed().isEmpty()) {
                continue;
            }
            const Result geometry = run("xdotool", {"getwindowgeometry", "--shell", id});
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

    static bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
        QDeadlineTimer deadline(timeoutMs);
        while (!condition()) {
            if (deadline.hasExpired()) {
                return false;
            }
            QThread::msleep(100);
        }
        return true;
    }

    static void stop(QProcess* program) {
        if (program->state() != QProcess::NotRunning) {
            program->kill();
            program->waitForFinished(5000);
        }
    }

private:
    bool startServer(int number) {
        display_ = QStringLiteral(":%1").arg(number);
        server_.setProgram(QStringLiteral("Xvfb"));
        // No reset when the last client goes: the host is killed and started again, and a
        // server regenerating in between refuses the new connection.
        server_.setArguments({display_, QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp"), QStringLiteral("-noreset")});
        server_.setStandardErrorFile(QProcess::nullDevice());
        server_.start();
        const auto answered = [this] {
            return server_.state() == QProcess::NotRunning ||
                   run("xdotool", {"getdisplaygeometry"}).ok;
        };
        if (server_.waitForStarted() && waitUntil(answered, 10000) &&
            server_.state() == QProcess::Running) {
            return true;
        }
        server_.kill();
        server_.waitForFinished(5000);
        return false;
    }

    QString display_;
    QProcess server_;
    QTemporaryDir home_;
    QTemporaryDir runtime_;
    QList<QProcess*> programs_;
    bool ready_ = false;
};
