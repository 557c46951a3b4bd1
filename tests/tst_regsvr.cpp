// The registration command as hospital IT runs it: what it registers where, its messages and
// its exit statuses.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// TALVEN_LIBRARY has to expand to a string literal, since QStringLiteral accepts nothing else; the
// same holds for the other TALVEN_ macros used below.
const QString Library = QStringLiteral(TALVEN_LIBRARY);

struct Run {
    // Stays -1 when the command did not finish; no test expects that value, so such a run fails at
    // its status comparison.
    int status = -1;
    QString output; // standard output and error together
};

} // namespace

class TstRegsvr : public QObject {
    Q_OBJECT

    QScopedPointer<QTemporaryDir> home_;
    QString userRegistry_;
    QString machineRegistry_;

    // Runs the command to its end on the registry folders under home_. Calls within one test share
    // those folders, so a later run finds what an earlier one registered.
    Run run(const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Both variables point into the temporary folder, the first for the user's settings and
        // the second for the machine's; without them the command would work on the real settings
        // of whoever runs the tests.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_->filePath("config"));
        environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), home_->filePath("system"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(TALVEN_REGSVR), arguments);
        // False when the command could not be started as well as after 60 seconds; both give the
        // default Run, with status -1 and no output.
        if (!process.waitForFinished(60000)) {
            return {};
        }
        return {process.exitCode(), QString::fromUtf8(process.readAll())};
    }

    // A file that is missing or can't be opened reads as empty, so "does not contain the library"
    // also holds when there is no file.
    QString read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    // Qt Test calls this before every test function and every data row, so no row sees another's
    // registrations.
    void init() {
        home_.reset(new QTemporaryDir());
        QVERIFY(home_->isValid());
        userRegistry_ = home_->filePath("config/talven-com/classes.ini");
        machineRegistry_ = home_->filePath("system/talven-com/classes.ini");
    }

    // Gives back the write permission that the administrator test takes away, also after a failed
    // check, so that the temporary folder can be removed. Where "system" was never created the
    // call merely returns false, which is ignored.
    void cleanup() {
        QFile::setPermissions(home_->filePath("system"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Registering and unregistering, for the user or for every user: the status, the message
    // and the file each one changes.
    void registersWhereAsked_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("user");
        QTest::addColumn<bool>("machine");
        QTest::newRow("for the user, by default")
            << QStringList{Library} << "Registered " + Library + " for user" << true << false;
        QTest::newRow("for the user, named") << QStringList{QStringLiteral("--user"), Library}
                                             << "Registered " + Library << true << false;
        QTest::newRow("for every user")
            << QStringList{QStringLiteral("--machine"), Library}
            << "Registered " + Library + " for every user of this workstation" << false << true;
        // The empty message stands for no output at all.
        QTest::newRow("silently") << QStringList{QStringLiteral("-s"), Library} << QString() << true
                                  << false;
    }
    void registersWhereAsked() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QFETCH(bool, user);
        QFETCH(bool, machine);
        const Run registered = run(arguments);
        QCOMPARE(registered.status, 0);
        // Every string starts with the empty one, so the silent case needs an exact comparison.
        if (message.isEmpty()) {
            QCOMPARE(registered.output, QString());
        } else {
            QVERIFY2(registered.output.startsWith(message), qPrintable(registered.output));
        }
        // Compared with the flag in both directions: the library must be in the file asked for and
        // absent from the other.
        QCOMPARE(read(userRegistry_).contains(Library), user);
        QCOMPARE(read(machineRegistry_).contains(Library), machine);

        // The same arguments follow the new option, so the scope stays the same: "--machine
        // LIBRARY" is undone by "--unregister --machine LIBRARY".
        const Run unregistered = run(QStringList{QStringLiteral("--unregister")} + arguments);
        QCOMPARE(unregistered.status, 0);
        QVERIFY(!read(userRegistry_).contains(Library));
        // Stricter than for the user's file, which may remain without the library: the machine's
        // file must not exist.
        QVERIFY(!QFileInfo::exists(machineRegistry_));
    }

    // Each failure has its own status and says what went wrong; nothing is written.
    void failuresAreTold_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--everyone"), Library} << 1
                                        << QStringLiteral("Unknown option 'everyone'");
        QTest::newRow("user and machine")
            << QStringList{QStringLiteral("--user"), QStringLiteral("--machine"), Library} << 1
            << QStringLiteral("not both");
        QTest::newRow("two libraries")
            << QStringList{Library, Library} << 1 << QStringLiteral("give one library");
        QTest::newRow("missing library")
            << QStringList{QStringLiteral("/nonexistent/libgone.so")} << 3
            << QStringLiteral("/nonexistent/libgone.so cannot be loaded");
        // Qt's own core library can be loaded, so this gets past the failure of the row above and
        // reaches the search for entry points.
        QTest::newRow("library without registration entry points")
            << QStringList{QStringLiteral(TALVEN_QT_CORE)} << 4
            << QStringLiteral("it has no registration entry points");
        // Same library and status as the row above; only the message shows that the machine-wide
        // entry point was looked for.
        QTest::newRow("library without machine-wide registration")
            << QStringList{QStringLiteral("--machine"), QStringLiteral(TALVEN_QT_CORE)} << 4
            << QStringLiteral("for every user: it has no DllInstall entry point");
    }
    void failuresAreTold() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);
        const Run failed = run(arguments);
        QCOMPARE(failed.status, status);
        QVERIFY2(failed.output.contains(message), qPrintable(failed.output));
        // Checks existence rather than content, so even an empty file left behind fails the row.
        QVERIFY(!QFileInfo::exists(userRegistry_));
        QVERIFY(!QFileInfo::exists(machineRegistry_));
    }

    void ordinaryUserIsToldMachineWideNeedsAdministrator() {
        // Permission bits do not hold root back, so the refusal could not be provoked.
        if (::geteuid() == 0) {
            QSKIP("an administrator may write every folder");
        }
        // The folder must exist before its write permission can be taken away; without that
        // permission the command can't create talven-com in it.
        QVERIFY(QDir().mkpath(home_->filePath("system")));
        QVERIFY(
            QFile::setPermissions(home_->filePath("system"), QFile::ReadOwner | QFile::ExeOwner));
        const Run refused = run({QStringLiteral("--machine"), Library});
        QCOMPARE(refused.status, 6);
        QVERIFY2(refused.output.contains(QLatin1String("needs administrator rights")) &&
                     refused.output.contains(QLatin1String("as an administrator")),
                 qPrintable(refused.output));
        QVERIFY(!QFileInfo::exists(machineRegistry_));
        QVERIFY(!QFileInfo::exists(userRegistry_));
    }

    void helpSaysHowToUseIt() {
        const Run help = run({QStringLiteral("--help")});
        QCOMPARE(help.status, 0);
        for (const char* part : {"Usage:", "--unregister", "--machine", "--user", "Exit status"}) {
            // The missing part is itself the failure message.
            QVERIFY2(help.output.contains(QLatin1String(part)), part);
        }
    }
};

QTEST_GUILESS_MAIN(TstRegsvr)
#include "tst_regsvr.moc"
