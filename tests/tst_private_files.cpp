// Files with patient data on a hostile file system: links, FIFOs, folders and other users'
// folders planted where the editor writes. Nothing may be written outside the user's private
// folders, nothing may block, and the physician is told why a save, load or draft failed.
#include "editor/drafts/draft.h"
#include "editor/drafts/draft_files.h"
#include "platform/os/private_files.h"
#include "platform/toolkit/colors.h"
#include "platform/toolkit/pdf_printer.h"
#include "platform/toolkit/printer.h"
#include "storage/patient_image_store.h"
#include "support/editor_fixture.h"
#include "support/message_recorder.h"

#include <QBuffer>
#include <QDirIterator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
        const QByteArray target = QFile::encodeName(outsideFile());
        switch (plant) {
        case Plant::LinkAtSaveFile:
            QVERIFY(::symlink(target.constData(), QFile::encodeName(saveFile).constData()) == 0);
            break;
        case Plant::LinkAtLoadFile:
            QVERIFY(::symlink(target.constData(), QFile::encodeName(loadFile).constData()) == 0);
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
        QStringList files = filesUnder(drive);
        const QStringList claims =
            files.filter(QRegularExpression(QStringLiteral("^drafts/[0-9a-f]{32}\\.window$")));
        QCOMPARE(claims.size(), 1);
        QCOMPARE(modeOf(drive + QLatin1Char('/') + claims.first()), 0600);
        files.removeAll(claims.first());
        QCOMPARE(files, QStringList({QStringLiteral("drafts"), QStringLiteral("temp"),
                                     QStringLiteral("temp/FB.jpg")}));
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
        QTest::mousePress(fx.form.Picture1, Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(fx.form.Picture1, QPoint(200, 150));
        QTest::mouseRelease(fx.form.Picture1, Qt::LeftButton, {}, QPoint(200, 150));
        fx.form.writeDraftsNow();
        // A draft that failed is told at the next write.
        fx.form.writeDraftsNow();
        QCOMPARE(fx.form.blnDirty, True);
        if (planted == QLatin1String("draft fifo") || planted == QLatin1String("draft link")) {
            // Dropped at the opening without waiting on it, and a real draft written instead.
            QVERIFY(messages.shown.isEmpty());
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
};

QTEST_MAIN(TestPrivateFiles)
#include "tst_private_files.moc"
