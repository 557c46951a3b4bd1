// Files with patient data on a hostile file system: links, FIFOs, folders and other users'
// folders planted where the editor writes. Nothing may be written outside the user's private
// folders, nothing may block, and the physician is told why a save, load or draft failed.
#include "editor/drafts/draft.h"
#include "editor/drafts/draft_files.h"
#include "platform/os/private_files.h"
#include "platform/printer/pdf_printer.h"
#include "platform/printer/printer.h"
#include "platform/toolkit/colors.h"
#include "storage/patient_image_store.h"
#include "storage/scratch_file_lock.h"
#include "storage/scratch_folder_check.h"
#include "support/editor_fixture.h"
#include "support/message_recorder.h"

#include <QBuffer>
#include <QDirIterator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace talven;
using namespace talven::toolkit;

namespace {

const QString IdNum = QStringLiteral("A-TEST-1");

// The scratch root's path, whether or not it can be used now.
QString drivePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/prjTalvenDLL/drive");
}

QString root() {
    return os::systemDirectory();
}

int modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777)
                                                                    : -1;
}

QStringList filesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder,
                    QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(QDir(folder).relativeFilePath(it.next()));
    }
    files.sort();
    return files;
}

QByteArray bitmapOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// Stores a green canvas as the admission's "FB" image, and returns it.
QImage storeGreenImage(TestDatabase& db) {
    QImage stored(1000, 752, QImage::Format_RGB32);
    stored.fill(Qt::green);
    if (!db.run(QStringLiteral("INSERT INTO patient_data.tbpatientimage (IDNum, FileName, "
                               "PatImage) VALUES (?, ?, ?)"),
                {IdNum, QStringLiteral("FB"), bitmapOf(stored)})) {
        qFatal("cannot store the test image: %s", qPrintable(db.error));
    }
    return stored;
}

// What is planted where the editor is about to write, in the user's scratch root.
enum class Plant {
    LinkAtSaveFile,
    LinkAtLoadFile,
    LinkAtLockFile,
    FifoAtSaveFile,
    FifoAtLoadFile,
    FolderAtSaveFile,
    ScratchRootOpenToAll,
    TempFolderIsLink,
};

} // namespace

class TestPrivateFiles : public QObject {
    Q_OBJECT
private:
    QTemporaryDir outside_;

    // A folder of someone else's choosing, outside the private root, with a file in it.
    QString outsideFile() const { return outside_.filePath(QStringLiteral("victim")); }
    QStringList outsideNow() const { return filesUnder(outside_.path()); }

private slots:
    void init() {
        QVERIFY(outside_.isValid());
        QFile victim(outsideFile());
        QVERIFY(victim.open(QIODevice::WriteOnly));
        victim.write("untouched");
        victim.close();
        QDir(drivePath()).removeRecursively();
        QVERIFY(!root().isEmpty());
    }
    void cleanup() {
        // Whatever a case made of the root, the next one starts from a fresh private one.
        const QString drive = drivePath();
        if (::geteuid() == 0) {
            ::chown(QFile::encodeName(drive).constData(), 0, 0);
        }
        QFile::setPermissions(drive, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::remove(drive + QStringLiteral("/temp"));
        QDir(drive).removeRecursively();
        QFile::remove(drive);
        objAD()->setUser(nullptr);
    }

    // Each save or load meets something planted at its scratch file or folder: it fails with a
    // message that says why, at once, and nothing outside the root changes.
    void hostileScratchFiles_data() {
        QTest::addColumn<Plant>("plant");
        QTest::addColumn<bool>("saving");
        QTest::addColumn<QString>("reason");
        QTest::newRow("link at the save file") << Plant::LinkAtSaveFile << true << "is a link";
        QTest::newRow("link at the load file") << Plant::LinkAtLoadFile << false << "is a link";
        QTest::newRow("link at the save's lock file")
            << Plant::LinkAtLockFile << true << "a link was planted beside it";
        QTest::newRow("link at the load's lock file")
            << Plant::LinkAtLockFile << false << "a link was planted beside it";
        QTest::newRow("FIFO at the save file")
            << Plant::FifoAtSaveFile << true << "not a regular file";
        QTest::newRow("FIFO at the load file")
            << Plant::FifoAtLoadFile << false << "not a regular file";
        QTest::newRow("folder at the save file")
            << Plant::FolderAtSaveFile << true << "not a regular file";
        QTest::newRow("scratch root writable by all, saving")
            << Plant::ScratchRootOpenToAll << true << "Other users can write";
        QTest::newRow("scratch root writable by all, loading")
            << Plant::ScratchRootOpenToAll << false << "Other users can write";
        QTest::newRow("temp folder is a link")
            << Plant::TempFolderIsLink << true << "is a link, not a folder";
    }
    void hostileScratchFiles() {
        QFETCH(Plant, plant);
        QFETCH(bool, saving);
        QFETCH(QString, reason);
        TestDatabase db;
        QVERIFY2(db.error.isEmpty(), qPrintable(db.error));
        const QImage stored = storeGreenImage(db);
        EditorFixture fx(QStringLiteral("XX"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        QVERIFY(fx.ok);
        const QString drive = fx.form.strDrive;
        QCOMPARE(drive, root());
        const QString saveFile = drive + QStringLiteral("/temp/FB.jpg");
        const QString loadFile = drive + QStringLiteral("/FB.bmp");
        const QString lockFile = (saving ? saveFile : loadFile) + QStringLiteral(".lock");
        const QByteArray target = QFile::encodeName(outsideFile());
        // A link to a name that does not exist yet: followed, it would make the file.
        const QByteArray stolen = QFile::encodeName(outside_.filePath(QStringLiteral("stolen")));
        switch (plant) {
        case Plant::LinkAtSaveFile:
            QVERIFY(::symlink(target.constData(), QFile::encodeName(saveFile).constData()) == 0);
            break;
        case Plant::LinkAtLoadFile:
            QVERIFY(::symlink(target.constData(), QFile::encodeName(loadFile).constData()) == 0);
            break;
        case Plant::LinkAtLockFile:
            QVERIFY(::symlink(stolen.constData(), QFile::encodeName(lockFile).constData()) == 0);
            break;
        case Plant::FifoAtSaveFile:
            QVERIFY(::mkfifo(QFile::encodeName(saveFile).constData(), 0600) == 0);
            break;
        case Plant::FifoAtLoadFile:
            QVERIFY(::mkfifo(QFile::encodeName(loadFile).constData(), 0600) == 0);
            break;
        case Plant::FolderAtSaveFile:
            QVERIFY(QDir().mkdir(saveFile));
            break;
        case Plant::ScratchRootOpenToAll:
            QVERIFY(::chmod(QFile::encodeName(drive).constData(), 0777) == 0);
            break;
        case Plant::TempFolderIsLink:
            QVERIFY(QDir(drive + QStringLiteral("/temp")).removeRecursively());
            QVERIFY(::symlink(QFile::encodeName(outside_.path()).constData(),
                              QFile::encodeName(drive + QStringLiteral("/temp")).constData()) == 0);
            break;
        }
        const QStringList outsideBefore = outsideNow();

        MessageRecorder messages;
        if (saving) {
            fx.form.Picture1->setForeColor(vbRed);
            fx.form.Picture1->Line(1500, 1500, 6000, 4500);
            fx.form.blnSaveOK = True;
            SaveImage(fx.form, fx.form.Picture1, QStringLiteral("FB"), QStringLiteral("DR-1"));
            QCOMPARE(fx.form.blnSaveOK, False);
            // The stored image is still the one stored before.
            const auto rows = db.rows(QStringLiteral("SELECT PatImage FROM "
                                                     "patient_data.tbpatientimage WHERE FileName "
                                                     "= 'FB'"));
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.first().first().toByteArray(), bitmapOf(stored));
        } else {
            QVERIFY(!LoadStoredImage(fx.form, fx.form.Picture1, QStringLiteral("FB")));
        }
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY2(messages.shown.first().prompt.contains(reason),
                 qPrintable(messages.shown.first().prompt));
        QCOMPARE(outsideNow(), outsideBefore);
        QFile victim(outsideFile());
        QVERIFY(victim.open(QIODevice::ReadOnly));
        QCOMPARE(victim.readAll(), QByteArray("untouched"));
        // What was planted is left where it was, also by a load that failed.
        const QString planted =
            plant == Plant::LinkAtSaveFile || plant == Plant::FifoAtSaveFile   ? saveFile
            : plant == Plant::LinkAtLoadFile || plant == Plant::FifoAtLoadFile ? loadFile
            : plant == Plant::LinkAtLockFile                                   ? lockFile
                                                                               : QString();
        if (!planted.isEmpty()) {
            struct stat info {};
            QVERIFY2(::lstat(QFile::encodeName(planted).constData(), &info) == 0,
                     qPrintable(planted + QStringLiteral(" is gone")));
            QVERIFY(S_ISLNK(info.st_mode) || S_ISFIFO(info.st_mode));
        }
    }

    // A scratch folder that others can write to, through its group or as anyone, is refused
    // before anything is written in it.
    void scratchFolderWritableByOthers_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("mode");
        QTest::newRow("root writable by its group") << "" << 0770;
        QTest::newRow("root writable by its group, readable by all") << "" << 0775;
        QTest::newRow("temp writable by its group") << "/temp" << 0770;
        QTest::newRow("temp writable by its group, readable by all") << "/temp" << 0775;
        QTest::newRow("temp writable by all") << "/temp" << 0777;
    }
    void scratchFolderWritableByOthers() {
        QFETCH(QString, folder);
        QFETCH(int, mode);
        TestDatabase db;
        QVERIFY2(db.error.isEmpty(), qPrintable(db.error));
        EditorFixture fx(QStringLiteral("XX"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        QVERIFY(fx.ok);
        const QString opened = fx.form.strDrive + folder;
        QVERIFY(::chmod(QFile::encodeName(opened).constData(), mode_t(mode)) == 0);
        const auto restore =
            qScopeGuard([&] { ::chmod(QFile::encodeName(opened).constData(), 0700); });
        MessageRecorder messages;
        fx.form.Picture1->Line(1500, 1500, 6000, 4500);
        SaveImage(fx.form, fx.form.Picture1, QStringLiteral("FB"), QStringLiteral("DR-1"));
        QCOMPARE(fx.form.blnSaveOK, False);
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY2(messages.shown.first().prompt.contains(QLatin1String("Other users can write")),
                 qPrintable(messages.shown.first().prompt));
        QVERIFY(!QFileInfo::exists(fx.form.strDrive + QStringLiteral("/temp/FB.jpg")));
        QVERIFY(db.rows(QStringLiteral("SELECT 1 FROM patient_data.tbpatientimage")).isEmpty());
        QCOMPARE(modeOf(opened), mode);
    }

    // A folder of another user is never taken for a private one; as an ordinary user a folder of
    // root's such as /usr stands in for it.
    void folderOfAnotherUser() {
        QTemporaryDir made;
        QString folder = QStringLiteral("/usr");
        if (::geteuid() == 0) {
            folder = made.filePath(QStringLiteral("theirs"));
            QVERIFY(QDir().mkdir(folder));
            QVERIFY(::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
        }
        const QString problem = os::privateFolderProblem(folder, false);
        QVERIFY2(problem.contains(QLatin1String("belongs to another user")), qPrintable(problem));
    }

    // The folders above the scratch root: one that others can write to (unless its sticky bit
    // keeps them from moving what is in it), a link, or a folder of another user lets someone
    // move the drawings away, so the root is not used.
    void foldersAboveTheRoot_data() {
        QTest::addColumn<QString>("above");
        QTest::addColumn<QString>("reason");
        QTest::newRow("private") << "0700"
                                 << "";
        QTest::newRow("readable by all") << "0755"
                                         << "";
        QTest::newRow("writable by all") << "0777"
                                         << "Other users can write to the folder";
        QTest::newRow("writable by its group") << "0770"
                                               << "Other users can write to the folder";
        QTest::newRow("writable by all, sticky") << "1777"
                                                 << "";
        QTest::newRow("a link") << "link"
                                << "is a link";
        QTest::newRow("another user's") << "theirs"
                                        << "belongs to another user";
    }
    void foldersAboveTheRoot() {
        QFETCH(QString, above);
        QFETCH(QString, reason);
        if (above == QLatin1String("theirs") && ::geteuid() != 0) {
            QSKIP("only root can give a folder to another user here");
        }
        QTemporaryDir made;
        const QString folder = made.filePath(QStringLiteral("above"));
        const QString base = folder + QStringLiteral("/data");
        if (above == QLatin1String("link")) {
            QVERIFY(QDir().mkdir(made.filePath(QStringLiteral("real"))));
            QVERIFY(::symlink("real", QFile::encodeName(folder).constData()) == 0);
        } else {
            QVERIFY(QDir().mkdir(folder));
            if (above == QLatin1String("theirs")) {
                QVERIFY(::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);
                QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
            } else {
                QVERIFY(::chmod(QFile::encodeName(folder).constData(),
                                mode_t(above.toInt(nullptr, 8))) == 0);
            }
        }
        const QByteArray previous = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(base));
        const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", previous); });
        const QString problem = os::systemDirectoryProblem();
        if (reason.isEmpty()) {
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            QCOMPARE(os::systemDirectory(), base + QStringLiteral("/prjTalvenDLL/drive"));
        } else {
            QVERIFY2(problem.contains(reason), qPrintable(problem));
            QVERIFY2(problem.contains(folder), qPrintable(problem));
            QVERIFY(os::systemDirectory().isEmpty());
        }
    }

    // A folder beside the scratch root whose name begins with the root's name is not inside it.
    void folderBesideTheRoot_data() {
        QTest::addColumn<QString>("below");
        QTest::addColumn<bool>("inside");
        QTest::newRow("the root") << "" << true;
        QTest::newRow("temp") << "/temp" << true;
        QTest::newRow("beside, same beginning") << "temp" << false;
        QTest::newRow("beside, through the parent") << "/../drivetemp" << false;
    }
    void folderBesideTheRoot() {
        QFETCH(QString, below);
        QFETCH(bool, inside);
        const QString folder = root() + below;
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
        const auto remove = qScopeGuard([&] {
            if (!inside) {
                QDir(folder).removeRecursively();
            }
        });
        const QString problem = scratchFolderProblem(folder);
        if (inside) {
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        } else {
            QVERIFY2(problem.contains(QLatin1String("is not inside the private folder")),
                     qPrintable(problem));
        }
    }

    // A relative XDG_DATA_HOME is ignored, as the base directory rules say: the root is under
    // the home's .local/share, and nothing is made in the working folder.
    void relativeDataHomeIsIgnored() {
        QTemporaryDir home;
        QTemporaryDir working;
        const QByteArray previousHome = qgetenv("HOME");
        const QByteArray previousData = qgetenv("XDG_DATA_HOME");
        const QString previousWorking = QDir::currentPath();
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_DATA_HOME", "relative/data");
        QVERIFY(QDir::setCurrent(working.path()));
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", previousHome);
            qputenv("XDG_DATA_HOME", previousData);
            QDir::setCurrent(previousWorking);
        });
        QCOMPARE(os::systemDirectory(),
                 home.path() + QStringLiteral("/.local/share/prjTalvenDLL/drive"));
        QVERIFY(QDir(working.path()).isEmpty());
    }

    // A scratch root whose path does not fit the system directory's buffer makes every save
    // fail; the message says so in plain words, not in 255 characters nobody can read.
    void scratchRootPathTooLong() {
        QTemporaryDir made;
        const QString base = made.filePath(QString(120, u'x') + u'/' + QString(120, u'y'));
        const QByteArray previous = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(base));
        const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", previous); });
        TestDatabase db;
        QVERIFY2(db.error.isEmpty(), qPrintable(db.error));
        MessageRecorder messages;
        EditorFixture fx(QStringLiteral("XX"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        QVERIFY(fx.ok);
        messages.shown.clear();
        fx.form.Picture1->Line(1500, 1500, 6000, 4500);
        SaveImage(fx.form, fx.form.Picture1, QStringLiteral("FB"), QStringLiteral("DR-1"));
        QCOMPARE(fx.form.blnSaveOK, False);
        QCOMPARE(messages.shown.size(), 1);
        const QString prompt = messages.shown.first().prompt;
        QVERIFY2(!prompt.contains(QChar(0)), qPrintable(prompt));
        QVERIFY2(prompt.contains(QLatin1String("bytes long")) &&
                     prompt.contains(QLatin1String("XDG_DATA_HOME")),
                 qPrintable(prompt));
        fx.form.blnDirty = False;
        fx.form.blnChangedFB = False;
    }

    // Two editors' locks on one scratch file exclude each other, however often both take and
    // release it: each lock has its own open file description, as in two processes.
    void scratchFileLocksExcludeEachOther() {
        QTemporaryDir dir;
        const QString scratch = dir.filePath(QStringLiteral("FB.jpg"));
        std::atomic<int> holders{0};
        std::atomic<int> overlaps{0};
        std::atomic<int> taken{0};
        std::atomic<int> refused{0};
        const auto editor = [&] {
            for (int i = 0; i < 3000; ++i) {
                try {
                    const ScratchFileLock held(scratch);
                    if (holders.fetch_add(1) != 0) {
                        ++overlaps;
                    }
                    std::this_thread::yield();
                    holders.fetch_sub(1);
                    ++taken;
                } catch (const ToolkitError&) {
                    ++refused;
                }
            }
        };
        std::thread first(editor);
        std::thread second(editor);
        first.join();
        second.join();
        QCOMPARE(overlaps.load(), 0);
        QCOMPARE(refused.load(), 0);
        QCOMPARE(taken.load(), 6000);
        QVERIFY(!QFileInfo::exists(scratch + QStringLiteral(".lock")));
    }

    // A temporary file that a writer left when its editor ended between writing and renaming is
    // removed when an editor next opens; one that another editor is writing now (locked), one
    // just made, and the scratch files themselves stay.
    void orphanedTemporaryFilesGoAtTheOpening() {
        const QString temp = root() + QStringLiteral("/temp");
        QVERIFY(QDir().mkpath(temp));
        const auto make = [](const QString& path, bool old) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly)) {
                return false;
            }
            file.write("half a picture");
            file.close();
            if (old) {
                const timespec times[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
                return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
            }
            return true;
        };
        const QString orphan = temp + QStringLiteral("/.FB.jpg.a1B2c3");
        const QString orphanAtRoot = root() + QStringLiteral("/.FB.bmp.Zz9Yy8");
        const QString beingWritten = temp + QStringLiteral("/.SIDE.jpg.q4W5e6");
        const QString justMade = temp + QStringLiteral("/.OTHER.jpg.r7T8y9");
        const QString scratch = temp + QStringLiteral("/FB.jpg");
        const QString dotted = temp + QStringLiteral("/.notes");
        QVERIFY(make(orphan, true) && make(orphanAtRoot, true) && make(beingWritten, true) &&
                make(justMade, false) && make(scratch, true) && make(dotted, true));
        const int writer = ::open(QFile::encodeName(beingWritten).constData(), O_RDONLY);
        QVERIFY(writer >= 0);
        const auto release = qScopeGuard([writer] { ::close(writer); });
        QVERIFY(::flock(writer, LOCK_EX | LOCK_NB) == 0);

        EditorFixture fx;
        QVERIFY(fx.ok);
        QVERIFY(!QFileInfo::exists(orphan));
        QVERIFY(!QFileInfo::exists(orphanAtRoot));
        QVERIFY(QFileInfo::exists(beingWritten));
        QVERIFY(QFileInfo::exists(justMade));
        QVERIFY(QFileInfo::exists(scratch));
        QVERIFY(QFileInfo::exists(dotted));
    }

    // A scratch file that cannot be written (a full disk; here the file size limit stands in)
    // is told in plain words with the file and the reason the system gave, and the save says
    // what becomes of the drawing.
    void scratchFileFailuresSayWhy_data() {
        QTest::addColumn<bool>("saving");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("save") << true
                              << "The drawing on the Front and Back Views could not be written "
                                 "to a scratch file, so it was not stored.";
        QTest::newRow("load") << false
                              << "The stored Front and Back Views could not be opened: their "
                                 "image could not be written to a scratch file.";
    }
    void scratchFileFailuresSayWhy() {
        QFETCH(bool, saving);
        QFETCH(QString, sentence);
        TestDatabase db;
        QVERIFY2(db.error.isEmpty(), qPrintable(db.error));
        storeGreenImage(db);
        EditorFixture fx(QStringLiteral("XX"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        QVERIFY(fx.ok);
        fx.form.Picture1->Line(1500, 1500, 6000, 4500);
        MessageRecorder messages;
        {
            rlimit previous{};
            QVERIFY(::getrlimit(RLIMIT_FSIZE, &previous) == 0);
            const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = previous;
            small.rlim_cur = 4096;
            QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
            const auto restore = qScopeGuard([&] {
                ::setrlimit(RLIMIT_FSIZE, &previous);
                std::signal(SIGXFSZ, oldHandler);
            });
            if (saving) {
                SaveImage(fx.form, fx.form.Picture1, QStringLiteral("FB"), QStringLiteral("DR-1"));
                QCOMPARE(fx.form.blnSaveOK, False);
            } else {
                QVERIFY(!LoadStoredImage(fx.form, fx.form.Picture1, QStringLiteral("FB")));
            }
        }
        QCOMPARE(messages.shown.size(), 1);
        const QString prompt = messages.shown.first().prompt;
        const QString file = saving ? fx.form.strDrive + QStringLiteral("/temp/FB.jpg")
                                    : fx.form.strDrive + QStringLiteral("/FB.bmp");
        QVERIFY2(prompt.startsWith(sentence), qPrintable(prompt));
        QVERIFY2(prompt.contains(file), qPrintable(prompt));
        QVERIFY2(prompt.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(prompt));
        QCOMPARE(prompt.contains(QLatin1String("The drawing stays in the window")), saving);
        QVERIFY(!QFileInfo::exists(file));
        fx.form.blnDirty = False;
        fx.form.blnChangedFB = False;
    }

    // A scratch root that belongs to another user is never used, nor chmod'ed.
    void scratchRootOfAnotherUser() {
        if (::geteuid() != 0) {
            QSKIP("only root can give a folder to another user here");
        }
        const QString drive = root();
        QVERIFY(::chown(QFile::encodeName(drive).constData(), 65534, 65534) == 0);
        MessageRecorder messages;
        EditorFixture fx(QStringLiteral("XX"), QStringLiteral("FB"), QStringLiteral("SIDE"));
        QCoreApplication::processEvents();
        messages.shown.clear();
        fx.form.Picture1->Line(1500, 1500, 6000, 4500);
        SaveImage(fx.form, fx.form.Picture1, QStringLiteral("FB"), QStringLiteral("DR-1"));
        QCOMPARE(fx.form.blnSaveOK, False);
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY2(messages.shown.first().prompt.contains(QLatin1String("cannot be used")),
                 qPrintable(messages.shown.first().prompt));
        QCOMPARE(modeOf(drive), 0700);
        QVERIFY(!QFileInfo::exists(drive + QStringLiteral("/temp/FB.jpg")));
    }

    // Two editors of one user share the scratch names: while one holds a scratch file, the other
    // neither overwrites it nor reads it back as its own patient's image.
    void scratchFileHeldByAnotherEditor_data() {
        QTest::addColumn<bool>("saving");
        QTest::newRow("save") << true;
        QTest::newRow("load") << false;
    }
    void scratchFileHeldByAnotherEditor() {
        QFETCH(bool, saving);
        TestDatabase db;
        QVERIFY2(db.error.isEmpty(), qPrintable(db.error));
        const QImage stored = storeGreenImage(db);
        EditorFixture fx(QStringLiteral("XX"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        const QString scratch = saving ? fx.form.strDrive + QStringLiteral("/temp/FB.jpg")
                                       : fx.form.strDrive + QStringLiteral("/FB.bmp");
        QFile other(scratch);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("the other editor's patient");
        other.close();
        // Another editor's lock, as another process would hold it.
        const int otherEditor =
            ::open(QFile::encodeName(scratch + QStringLiteral(".lock")), O_RDWR | O_CREAT, 0600);
        QVERIFY(otherEditor >= 0);
        const auto release = qScopeGuard([otherEditor] { ::close(otherEditor); });
        QVERIFY(::flock(otherEditor, LOCK_EX | LOCK_NB) == 0);

        MessageRecorder messages;
        if (saving) {
            fx.form.Picture1->Line(1500, 1500, 6000, 4500);
            SaveImage(fx.form, fx.form.Picture1, QStringLiteral("FB"), QStringLiteral("DR-1"));
            QCOMPARE(fx.form.blnSaveOK, False);
        } else {
            QVERIFY(!LoadStoredImage(fx.form, fx.form.Picture1, QStringLiteral("FB")));
        }
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY2(messages.shown.first().prompt.contains(QLatin1String("another editor")),
                 qPrintable(messages.shown.first().prompt));
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(other.readAll(), QByteArray("the other editor's patient"));
        const auto rows =
            db.rows(QStringLiteral("SELECT PatImage FROM patient_data.tbpatientimage"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().first().toByteArray(), bitmapOf(stored));
    }

    // What is written is the user's alone: the scratch files 0600, the folders 0700.
    void writtenFilesArePrivate() {
        TestDatabase db;
        EditorFixture fx(QStringLiteral("XX"), QStringLiteral("FB"), QStringLiteral("SIDE"),
                         db.connectionName());
        MessageRecorder messages;
        fx.form.Picture1->Line(1500, 1500, 6000, 4500);
        SaveImage(fx.form, fx.form.Picture1, QStringLiteral("FB"), QStringLiteral("DR-1"));
        QCOMPARE(fx.form.blnSaveOK, True);
        QVERIFY(LoadStoredImage(fx.form, fx.form.Picture2, QStringLiteral("FB")));
        QVERIFY(messages.shown.isEmpty());
        const QString drive = fx.form.strDrive;
        QCOMPARE(modeOf(drive), 0700);
        QCOMPARE(modeOf(drive + QStringLiteral("/temp")), 0700);
        QCOMPARE(modeOf(drive + QStringLiteral("/temp/FB.jpg")), 0600);
        // Only the save's file is left: the load's goes at once, and no temporary or lock file
        // stays. The open window holds the claim on its drafts, a file of its own, 0600.
        QCOMPARE(modeOf(drive + QStringLiteral("/drafts")), 0700);
        // The record of the save made here, for the replace questions of other windows.
        QCOMPARE(modeOf(drive + QStringLiteral("/saved-here")), 0700);
        QCOMPARE(modeOf(drive + QStringLiteral("/saved-here/A-TEST-1@FB.row")), 0600);
        QStringList files = filesUnder(drive);
        const QStringList claims =
            files.filter(QRegularExpression(QStringLiteral("^drafts/[0-9a-f]{32}\\.window$")));
        QCOMPARE(claims.size(), 1);
        QCOMPARE(modeOf(drive + QLatin1Char('/') + claims.first()), 0600);
        files.removeAll(claims.first());
        QCOMPARE(files, QStringList({QStringLiteral("drafts"), QStringLiteral("saved-here"),
                                     QStringLiteral("saved-here/A-TEST-1@FB.row"),
                                     QStringLiteral("temp"), QStringLiteral("temp/FB.jpg")}));
    }

    // Drafts: a link in place of the drafts folder or of a draft is never written through; a
    // link or FIFO found as a draft at the opening is refused at once and dropped like a damaged
    // draft; one that cannot be written is told to the physician, once.
    void hostileDrafts_data() {
        QTest::addColumn<QString>("planted");
        QTest::newRow("link at the drafts folder") << "folder link";
        QTest::newRow("link as a draft at the opening") << "draft link";
        QTest::newRow("FIFO as a draft at the opening") << "draft fifo";
        QTest::newRow("link at a draft while drawing") << "late link";
    }
    void hostileDrafts() {
        QFETCH(QString, planted);
        EditorFixture fx;
        QVERIFY(fx.ok);
        fx.form.Unload();
        QCoreApplication::processEvents();
        const QString folder = root() + QStringLiteral("/drafts");
        const QString draft = drafts::draftPath(folder, IdNum, QStringLiteral("FB_test"));
        const QByteArray target = QFile::encodeName(outsideFile());
        if (planted == QLatin1String("folder link")) {
            QDir(folder).removeRecursively();
            QVERIFY(::symlink(QFile::encodeName(outside_.path()).constData(),
                              QFile::encodeName(folder).constData()) == 0);
        } else if (planted == QLatin1String("draft link")) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(::symlink(target.constData(), QFile::encodeName(draft).constData()) == 0);
        } else if (planted == QLatin1String("draft fifo")) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(::mkfifo(QFile::encodeName(draft).constData(), 0600) == 0);
        }
        const QStringList outsideBefore = outsideNow();

        MessageRecorder messages;
        fx.form.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&fx.form));
        QCoreApplication::processEvents();
        // The window's own draft, where its drawing is written.
        const QString own = fx.form.draftFileOf(fx.form.Picture1);
        QVERIFY(!own.isEmpty() || planted == QLatin1String("folder link"));
        if (planted == QLatin1String("late link")) {
            QVERIFY(::symlink(target.constData(), QFile::encodeName(own).constData()) == 0);
        }
        if (planted == QLatin1String("draft fifo") || planted == QLatin1String("draft link")) {
            // The drafts are looked at once the window is up: the planted one goes then.
            const auto plantedThere = [&] {
                struct stat info {};
                return ::lstat(QFile::encodeName(draft).constData(), &info) == 0;
            };
            QTRY_VERIFY_WITH_TIMEOUT(!plantedThere(), 10000);
        }
        QTest::mousePress(fx.form.Picture1, Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(fx.form.Picture1, QPoint(200, 150));
        QTest::mouseRelease(fx.form.Picture1, Qt::LeftButton, {}, QPoint(200, 150));
        fx.form.writeDraftsNow();
        // A draft that failed is told at the next write.
        fx.form.writeDraftsNow();
        QCOMPARE(fx.form.blnDirty, True);
        if (planted == QLatin1String("draft fifo") || planted == QLatin1String("draft link")) {
            // Dropped at the opening without waiting on it, and a real draft written instead.
            QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.prompts().join(u'|')));
            QVERIFY(!QFileInfo(draft).exists() && !QFileInfo(draft).isSymLink());
            QCOMPARE(modeOf(own) & 0777, 0600);
            QVERIFY(QFileInfo(own).isFile());
        } else {
            QCOMPARE(messages.shown.size(), 1);
            QVERIFY2(messages.shown.first().prompt.contains(QLatin1String("recovery")),
                     qPrintable(messages.shown.first().prompt));
            QVERIFY2(messages.shown.first().prompt.contains(QLatin1String("link")),
                     qPrintable(messages.shown.first().prompt));
        }
        QCOMPARE(outsideNow(), outsideBefore);
        QFile victim(outsideFile());
        QVERIFY(victim.open(QIODevice::ReadOnly));
        QCOMPARE(victim.readAll(), QByteArray("untouched"));
        fx.form.blnDirty = False;
        fx.form.blnChangedFB = False;
        fx.form.Unload();
        QCoreApplication::processEvents();
        QFile::remove(folder);
        if (!own.isEmpty()) {
            QFile::remove(own);
        }
    }

    // A report file is made exclusively: a dangling link planted in a shared print folder under
    // the next report's name is skipped to the number after it, and its target never appears.
    void reportSkipsAPlantedLink() {
        QTemporaryDir shared;
        const QString planted = shared.filePath(QStringLiteral("report-0001.pdf"));
        const QString target = outside_.filePath(QStringLiteral("stolen.pdf"));
        QVERIFY(::symlink(QFile::encodeName(target).constData(),
                          QFile::encodeName(planted).constData()) == 0);
        auto backend = std::make_unique<PdfPrinterBackend>(shared.path());
        PdfPrinterBackend* pdf = backend.get();
        auto previous = Printer().setBackend(std::move(backend));
        const auto restore = qScopeGuard([&] { Printer().setBackend(std::move(previous)); });
        Printer().setFontName(QStringLiteral("Arial"));
        Printer().Print(QStringLiteral("PAGE"));
        Printer().EndDoc();
        QCOMPARE(pdf->files(), QStringList({shared.filePath(QStringLiteral("report-0002.pdf"))}));
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(QFileInfo(planted).isSymLink());
        QCOMPARE(modeOf(pdf->files().first()), 0600);
        QFile page(pdf->files().first());
        QVERIFY(page.open(QIODevice::ReadOnly));
        QVERIFY(page.readAll().startsWith("%PDF"));
    }

    // The writer and reader underneath: the whole table of what may stand at a path.
    void privateWriterAndReader() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("f"));
        QVERIFY(os::writePrivateFile(file, "one", false).ok());
        QCOMPARE(modeOf(file), 0600);
        QVERIFY(os::writePrivateFile(file, "two", true).ok());
        QCOMPARE(*os::readRegularFile(file, 10).bytes, QByteArray("two"));
        const os::ReadOutcome large = os::readRegularFile(file, 2);
        QVERIFY(!large.bytes && large.tooLarge);
        QVERIFY(os::readRegularFile(dir.filePath(QStringLiteral("none")), 10).missing);

        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QVERIFY(os::writePrivateFile(fifo, "x", false).refused);
        QVERIFY(!os::readRegularFile(fifo, 10).bytes);
        const QString link = dir.filePath(QStringLiteral("link"));
        QVERIFY(::symlink(QFile::encodeName(file).constData(),
                          QFile::encodeName(link).constData()) == 0);
        QVERIFY(os::writePrivateFile(link, "x", false).refused);
        QVERIFY(!os::readRegularFile(link, 10).bytes);
        QVERIFY(os::writePrivateFile(dir.path(), "x", false).refused);
        QCOMPARE(*os::readRegularFile(file, 10).bytes, QByteArray("two"));
        // Nothing but what the cases made: no temporary file is left behind.
        QCOMPARE(filesUnder(dir.path()), QStringList({QStringLiteral("f"), QStringLiteral("fifo"),
                                                      QStringLiteral("link")}));
        QVERIFY(os::createExclusiveFile(link) < 0);
    }

    // A buffer handed to the reader for its memory: what comes back is the file and only the
    // file, whatever the buffer held; a buffer shared with another keeps that other's bytes.
    void readingIntoAKeptBuffer_data() {
        QTest::addColumn<QByteArray>("held");
        QTest::addColumn<bool>("shared");
        QTest::addRow("larger, with other bytes") << QByteArray(4096, 'x') << false;
        QTest::addRow("as large") << QByteArray("xxxxxx") << false;
        QTest::addRow("smaller") << QByteArray("xy") << false;
        QTest::addRow("empty") << QByteArray() << false;
        QTest::addRow("shared with another") << QByteArray(4096, 'x') << true;
    }
    void readingIntoAKeptBuffer() {
        QFETCH(QByteArray, held);
        QFETCH(bool, shared);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("f"));
        QVERIFY(os::writePrivateFile(file, "second", false).ok());
        const QByteArray before = held;
        QByteArray other = shared ? held : QByteArray();
        if (!shared) {
            held.detach();
        }
        const os::ReadOutcome read = os::readRegularFile(file, 1 << 20, std::move(held));
        QVERIFY(read.bytes);
        QCOMPARE(*read.bytes, QByteArray("second"));
        QCOMPARE(read.bytes->size(), 6);
        if (shared) {
            QCOMPARE(other, before);
        }
    }
};

QTEST_MAIN(TestPrivateFiles)
#include "tst_private_files.moc"
