// Registration of the class in the per-user registry file and creation by registered name, as
// a host linked to the shared library sees them. Only the public headers are used.
#include "prjTalvenDLL/prjTalvenDLL.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The IDs are written out as text and not taken from the header, so the tests compare the files
// with independent values. entries() lower-cases keys but not values, so a class ID stored as a
// value must match this upper-case spelling exactly.
const QString Clsid = QStringLiteral("{1ABAEC73-F93F-4EEB-B402-AD52FD5C046E}");
const QString Libid = QStringLiteral("{B5853DDA-F5EE-468A-A116-838860C44228}");
const QString Iid = QStringLiteral("{DFFAA67B-9EFA-4081-82C1-95C143ACCF93}");
const QString ProgId = QStringLiteral("prjTalvenDLL.clsAnatomicalDiagram");
const QString ConnectionClsid = QStringLiteral("{6FBC73F5-E470-4FC7-A6E6-44D3B1651BB2}");
const QString ConnectionProgId = QStringLiteral("prjTalvenDLL.Connection");

// dladdr finds the loaded module that contains the address. The name it gives may be relative to
// the current folder, so it is made absolute here. Call this before changing the current folder,
// as the tests below do.
QString libraryOf(const void* address) {
    Dl_info info{};
    dladdr(address, &info);
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

// DllRegisterServer is exported by the shared library, so its address leads to the library's file
// and not to the test program.
QString thisLibrary() {
    return libraryOf(reinterpret_cast<const void*>(&DllRegisterServer));
}

// Every value of the file as "key\name" (lower case, "@" the default value) to its text.
QMap<QString, QString> entries(const QString& path) {
    QMap<QString, QString> found;
    QFile file(path);
    // A missing file gives an empty map, just as an empty file does. Tests that care about the
    // difference also ask QFileInfo::exists.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return found;
    }
    QString section;
    while (!file.atEnd()) {
        // Text mode has already turned CR LF into a line feed, so one character is the whole line
        // end. The files passed here must end with a line end, or the last character of the last
        // line would be cut off.
        const QString line = QString::fromUtf8(file.readLine()).chopped(1);
        if (line.startsWith(QLatin1Char('['))) {
            section = line.mid(1, line.size() - 2);
        } else if (line.contains(QLatin1Char('=')) && !line.startsWith(QLatin1Char(';'))) {
            // The split is at the first equals sign, so a value may itself contain one. Under
            // [CLSID\X\ProgID] the line "@=Name" becomes the key "clsid\x\progid\@" with the text
            // "Name". A key met twice keeps its later value, so the map's size counts distinct
            // keys, not lines.
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            found.insert((section + QLatin1Char('\\') + line.left(equals)).toLower(),
                         line.mid(equals + 1));
        }
    }
    return found;
}

// The file is opened without Text mode, so CR LF in a test's data reaches the disk as given. It is
// closed when the function returns, before the library reads it. A failed QVERIFY leaves just this
// helper; the calling test goes on.
void writeFile(const QString& path, const QString& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// The pointer leads into the string's own buffer and is valid while that string lives unchanged.
// Callers pass a named string or one that outlasts the call.
const OLECHAR* olestr(const QString& text) {
    return reinterpret_cast<const OLECHAR*>(text.utf16());
}

// Reads raw bytes, for comparisons that must notice a changed line end. A missing file and an
// empty one both give an empty array.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The description the library kept for the last failure.
QString lastReason() {
    // GetErrorInfo hands over a reference and GetDescription a string, and both belong to the
    // caller. The text is copied into a QString before the string is freed. No error object, or
    // one without a description, gives an empty result, which the tests treat as a missing reason.
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) {
        return QString();
    }
    BSTR description = nullptr;
    info->GetDescription(&description);
    const QString text = description ? QString::fromUtf16(description) : QString();
    SysFreeString(description);
    info->Release();
    return text;
}

// The diagram class's registration naming a library, as the registry files hold it.
QString classAt(const QString& library) {
    // These two values are all that creation by name needs: the first leads from the name to the
    // class ID, the second from the class ID to the library. The ID fills both places marked %1.
    return QStringLiteral("[prjTalvenDLL.clsAnatomicalDiagram\\CLSID]\n@=%1\n"
                          "[CLSID\\%1\\InprocServer32]\n@=%2\n")
        .arg(Clsid, library);
}

// The status of the first failing step is returned, so a caller can tell an unknown name
// (CO_E_CLASSSTRING) from a registered library that cannot be found (CO_E_DLLNOTFOUND). The object
// is released at once, as the status is all that matters.
HRESULT createByRegisteredName() {
    CLSID clsid{};
    HRESULT status = CLSIDFromProgID(olestr(ProgId), &clsid);
    if (FAILED(status)) {
        return status;
    }
    IUnknown* object = nullptr;
    status = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                              reinterpret_cast<void**>(&object));
    if (object) {
        object->Release();
    }
    return status;
}

} // namespace

// Qt Test runs init() and cleanup() around each data row, all in one process. The environment
// variables change between rows while the library stays loaded, so the tests rely on the library
// looking up its folders afresh instead of remembering them from the first call.
class TstRegistration : public QObject {
    Q_OBJECT

    // Each test gets its own registry files: the user's, and the machine-wide ones under two
    // system configuration folders.
    QScopedPointer<QTemporaryDir> home_;
    // These are paths alone: init() creates no registry file, so each test starts unregistered and
    // writes the files it wants. The registry paths repeat the library's own rule,
    // "talven-com/classes.ini" below a configuration folder, and must change together with it.
    QString registry_;
    QString system_;
    QString machineRegistry_;
    QString laterMachineRegistry_;

private slots:
    void init() {
        // Replacing the previous folder object also deletes that folder with its files, so nothing
        // carries over from one row to the next.
        home_.reset(new QTemporaryDir());
        QVERIFY(home_->isValid());
        // Both variables must point into the temporary folder before the library is called;
        // otherwise the tests would read and change the real registry files of the user or the
        // machine.
        qputenv("XDG_CONFIG_HOME", home_->path().toLocal8Bit());
        registry_ = home_->path() + QStringLiteral("/talven-com/classes.ini");
        system_ = home_->path() + QStringLiteral("/system");
        QVERIFY(QDir().mkpath(system_ + QStringLiteral("/first")));
        QVERIFY(QDir().mkpath(system_ + QStringLiteral("/second")));
        // XDG_CONFIG_DIRS is a colon-separated list in order of preference, so "first" is the
        // folder that machine-wide registration writes to and that lookup tries before "second".
        qputenv("XDG_CONFIG_DIRS",
                (system_ + QStringLiteral("/first:") + system_ + QStringLiteral("/second"))
                    .toLocal8Bit());
        machineRegistry_ = system_ + QStringLiteral("/first/talven-com/classes.ini");
        laterMachineRegistry_ = system_ + QStringLiteral("/second/talven-com/classes.ini");
    }

    // This also runs when a failed check has left a test early, which is why permissions are not
    // left to the end of the test alone.
    void cleanup() {
        // A folder made read-only by a test must be removable again.
        QFile::setPermissions(system_ + QStringLiteral("/first"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Registration for every user writes the machine-wide file alone, readable by every user,
    // and a host of a user who never registered anything creates the class from it. Removing it
    // keeps other programs' lines byte for byte, and a file left with nothing goes.
    void machineWideRegistrationServesEveryUser_data() {
        QTest::addColumn<QByteArray>("foreign");
        QTest::newRow("no file before") << QByteArray();
        // The second row mixes line ends, a comment and a value below this class's own key.
        // Removal must therefore go by the single values written and not by the whole key. The
        // text ends with a line feed because the test expects exactly these bytes back.
        QTest::newRow("other programs' entries")
            << QByteArray("; kept by hand\r\n[Other.Class\\CLSID]\n@={0BADF00D-0000-0000-0000-"
                          "000000000001}\n\n[CLSID\\" +
                          Clsid.toLatin1() + "\\Implemented Categories]\n@=someone else\n");
    }
    void machineWideRegistrationServesEveryUser() {
        QFETCH(QByteArray, foreign);
        if (!foreign.isEmpty()) {
            writeFile(machineRegistry_, QString::fromUtf8(foreign));
        }
        // Shows that the class cannot be found beforehand, so the later success must come from the
        // registration.
        QCOMPARE(createByRegisteredName(), CO_E_CLASSSTRING);

        QCOMPARE(DllInstall(1, u"machine"), S_OK);
        // Nothing may appear in the user's file or in the second system folder.
        QVERIFY(!QFileInfo::exists(registry_));
        QVERIFY(!QFileInfo::exists(laterMachineRegistry_));
        const QByteArray registered = contents(machineRegistry_);
        QVERIFY2(registered.startsWith(foreign), registered.constData());
        const QMap<QString, QString> values = entries(machineRegistry_);
        QCOMPARE(values.value("clsid\\" + Clsid.toLower() + "\\inprocserver32\\@"), thisLibrary());
        QCOMPARE(values.value(ConnectionProgId.toLower() + "\\clsid\\@"), ConnectionClsid);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(machineRegistry_).constData(), &info), 0);
        // The mask drops the file type and keeps the permission bits with the set-ID and sticky
        // bits, so the mode must be exactly 0644: the owner writes, everyone reads.
        QCOMPARE(info.st_mode & 07777, mode_t(0644));
        QCOMPARE(::stat(QFile::encodeName(QFileInfo(machineRegistry_).absolutePath()).constData(),
                        &info),
                 0);
        // Other users need to enter the folder to reach the file, hence 0755.
        QCOMPARE(info.st_mode & 07777, mode_t(0755));
        // No user file exists at this point, so the lookup has to go through the machine-wide
        // file.
        QCOMPARE(createByRegisteredName(), S_OK);

        // The user's own unregistration leaves the machine-wide entries alone.
        QCOMPARE(DllUnregisterServer(), S_OK);
        QCOMPARE(contents(machineRegistry_), registered);

        QCOMPARE(DllInstall(0, u"machine"), S_OK);
        QCOMPARE(contents(machineRegistry_), foreign);
        // contents() gives empty bytes for an empty file as well as for none, so the existence
        // check is what proves that a file with nothing left in it was removed.
        QCOMPARE(QFileInfo::exists(machineRegistry_), !foreign.isEmpty());
        QCOMPARE(createByRegisteredName(), CO_E_CLASSSTRING);
        IUnknown* object = nullptr;
        // Asks by class ID too, without the name step. The class must count as unregistered even
        // though its library is already loaded in this process.
        QCOMPARE(CoCreateInstance(CLSID_clsAnatomicalDiagram, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IUnknown, reinterpret_cast<void**>(&object)),
                 REGDB_E_CLASSNOTREG);
    }

    // Which registration a host's creation by name finds: the user's own before the
    // machine-wide files, those in the order of XDG_CONFIG_DIRS, and never a machine-wide file
    // that others may change or one in a relative folder.
    void userRegistrationOverridesMachineWide_data() {
        QTest::addColumn<QString>("user");    // library in the user's file; empty: no file
        QTest::addColumn<QString>("first");   // in the first system folder's file
        QTest::addColumn<QString>("second");  // in the second one's
        QTest::addColumn<QString>("folders"); // XDG_CONFIG_DIRS; %1 the folder of both
        QTest::addColumn<bool>("othersMayWrite");
        QTest::addColumn<int>("status");
        // "<this>" is a marker that the test replaces with the real library path. The path in
        // "gone" shows which file was chosen: reaching it gives CO_E_DLLNOTFOUND, while finding no
        // usable file gives CO_E_CLASSSTRING.
        const QString good = QStringLiteral("<this>");
        const QString gone = QStringLiteral("/nonexistent/libgone.so");
        const QString both = QStringLiteral("%1/first:%1/second");
        QTest::newRow("user's library over the machine's")
            << good << gone << QString() << both << false << S_OK;
        // The user's entry decides even when its library is missing; there is no falling back to
        // the working machine-wide one.
        QTest::newRow("user's missing library over the machine's")
            << gone << good << QString() << both << false << int(CO_E_DLLNOTFOUND);
        QTest::newRow("machine-wide only")
            << QString() << good << QString() << both << false << S_OK;
        QTest::newRow("first system folder before the second")
            << QString() << gone << good << both << false << int(CO_E_DLLNOTFOUND);
        QTest::newRow("second system folder when the first has none")
            << QString() << QString() << good << both << false << S_OK;
        QTest::newRow("relative system folder ignored")
            << QString() << good << QString() << QStringLiteral("first") << false
            << int(CO_E_CLASSSTRING);
        QTest::newRow("machine-wide file others may change is not read")
            << QString() << good << QString() << both << true << int(CO_E_CLASSSTRING);
    }
    void userRegistrationOverridesMachineWide() {
        QFETCH(QString, user);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, folders);
        QFETCH(bool, othersMayWrite);
        QFETCH(int, status);
        // The path is taken by value because replace() changes the string in place. A path without
        // the marker comes back unchanged.
        const auto library = [](QString path) {
            return path.replace(QLatin1String("<this>"), thisLibrary());
        };
        if (!user.isEmpty()) {
            writeFile(registry_, classAt(library(user)));
        }
        if (!first.isEmpty()) {
            writeFile(machineRegistry_, classAt(library(first)));
        }
        if (!second.isEmpty()) {
            writeFile(laterMachineRegistry_, classAt(library(second)));
        }
        if (othersMayWrite) {
            // chmod sets the mode regardless of the process's umask, so group and others can
            // really write the file.
            QVERIFY(::chmod(QFile::encodeName(machineRegistry_).constData(), 0666) == 0);
        }
        // The folders are filled in after the files are written. The relative row has no %1, so
        // its text "first" stays as it is.
        qputenv("XDG_CONFIG_DIRS", folders.arg(system_).toLocal8Bit());
        // From the system folder, where a relative folder would find the files.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(system_);
        const HRESULT created = createByRegisteredName();
        // The current folder belongs to the whole process. It is restored before the comparison,
        // since a failing QCOMPARE returns and would leave later tests running from a temporary
        // folder.
        QDir::setCurrent(previous);
        QCOMPARE(created, HRESULT(status));
    }

    // Only an administrator may change the machine-wide file: an ordinary user is told so in
    // plain words, and nothing is written anywhere.
    void machineWideRegistrationNeedsAdministrator() {
        // Permission bits do not hold back the root user, so the refusal could not be provoked.
        if (::geteuid() == 0) {
            QSKIP("an administrator may write every folder");
        }
        writeFile(machineRegistry_, QStringLiteral("[Other.Class]\n@=Other\n"));
        const QByteArray before = contents(machineRegistry_);
        // The file has to be written before its folders are locked. The file itself stays writable
        // for its owner, so the refusal expected below comes from the folders, where no file can
        // be created or replaced.
        QVERIFY(QFile::setPermissions(system_ + QStringLiteral("/first"),
                                      QFile::ReadOwner | QFile::ExeOwner));
        QFile::setPermissions(QFileInfo(machineRegistry_).absolutePath(),
                              QFile::ReadOwner | QFile::ExeOwner);
        // Installing and removing must both be refused, and each must leave a reason that names
        // the file.
        for (const BOOL install : {1, 0}) {
            QCOMPARE(DllInstall(install, u"machine"), E_ACCESSDENIED);
            const QString reason = lastReason();
            QVERIFY2(reason.contains(QLatin1String("needs administrator rights")) &&
                         reason.contains(machineRegistry_),
                     qPrintable(reason));
        }
        // The inner folder is unlocked here because cleanup() unlocks just the outer one, and the
        // temporary folder must be removable.
        QFile::setPermissions(QFileInfo(machineRegistry_).absolutePath(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(contents(machineRegistry_), before);
        QVERIFY(!QFileInfo::exists(registry_));
        // A new folder under one the user cannot change is refused the same way.
        qputenv("XDG_CONFIG_DIRS", (system_ + QStringLiteral("/first/new")).toLocal8Bit());
        // The outer folder is still read-only here, so "new" cannot be created in it.
        QCOMPARE(DllInstall(1, u"machine"), E_ACCESSDENIED);
    }

    // The scope is matched without regard to case, and a word other than the known two, or an
    // empty one, is an error instead of a default. "userFile" tells whether the user's file should
    // appear.
    void installScopes_data() {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("userFile");
        QTest::newRow("user") << QStringLiteral("user") << S_OK << true;
        QTest::newRow("machine in capitals") << QStringLiteral("MACHINE") << S_OK << false;
        QTest::newRow("other scope") << QStringLiteral("everyone") << int(E_INVALIDARG) << false;
        QTest::newRow("empty scope") << QString() << int(E_INVALIDARG) << false;
    }
    void installScopes() {
        QFETCH(QString, scope);
        QFETCH(int, status);
        QFETCH(bool, userFile);
        QCOMPARE(DllInstall(1, olestr(scope)), HRESULT(status));
        QCOMPARE(QFileInfo::exists(registry_), userFile);
        // The machine-wide file is expected just when the call succeeded and did not write the
        // user's file. For "everyone" the status is E_INVALIDARG and userFile is false, so neither
        // file may exist.
        QCOMPARE(QFileInfo::exists(machineRegistry_), status == S_OK && !userFile);
        if (status != S_OK) {
            QVERIFY(!lastReason().isEmpty());
        }
        // Removal accepts and refuses the same scopes as installation, and afterwards the class is
        // unknown in every row.
        QCOMPARE(DllInstall(0, olestr(scope)), HRESULT(status));
        QCOMPARE(createByRegisteredName(), CO_E_CLASSSTRING);
    }

    void registerEntersTheClassAndUnregisterRemovesExactlyThose() {
        const QString foreign = QStringLiteral("[CLSID\\{0BADF00D-0000-0000-0000-000000000001}]\n"
                                               "@=Other.Class\n"
                                               "\n"
                                               "[CLSID\\%1\\Implemented Categories]\n"
                                               "@=added by someone else\n"
                                               "\n"
                                               "[Other.Class\\CLSID]\n"
                                               "@={0BADF00D-0000-0000-0000-000000000001}\n")
                                    .arg(Clsid);
        writeFile(registry_, foreign);
        const QMap<QString, QString> before = entries(registry_);
        // Guards the count used below: two class ID values, one of them under this class's own
        // key, and one name entry.
        QCOMPARE(before.size(), 3);

        QCOMPARE(DllRegisterServer(), S_OK);
        const QString library = thisLibrary();
        // Keys are written here in mixed case and lowered when compared; values must match
        // exactly. The library's path appears three times, for the two classes and for the type
        // library.
        const QMap<QString, QString> expected = {
            {"clsid\\" + Clsid + "\\@", ProgId},
            {"clsid\\" + Clsid + "\\progid\\@", ProgId},
            {"clsid\\" + Clsid + "\\inprocserver32\\@", library},
            {"clsid\\" + Clsid + "\\inprocserver32\\threadingmodel", "Apartment"},
            {"clsid\\" + Clsid + "\\typelib\\@", Libid},
            {"clsid\\" + Clsid + "\\version\\@", "1.0"},
            {ProgId + "\\@", ProgId},
            {ProgId + "\\clsid\\@", Clsid},
            {"interface\\" + Iid + "\\@", "_clsAnatomicalDiagram"},
            {"interface\\" + Iid + "\\typelib\\@", Libid},
            {"interface\\" + Iid + "\\typelib\\version", "1.0"},
            {"typelib\\" + Libid + "\\1.0\\@", "prjTalvenDLL"},
            {"typelib\\" + Libid + "\\1.0\\1033\\linux\\@", library},
            {"typelib\\" + Libid + "\\1.0\\flags\\@", "0"},
            {"typelib\\" + Libid + "\\1.0\\helpdir\\@", QFileInfo(library).absolutePath()},
            // The connection class hosts may lend the editor.
            {"clsid\\" + ConnectionClsid + "\\@", ConnectionProgId},
            {"clsid\\" + ConnectionClsid + "\\progid\\@", ConnectionProgId},
            {"clsid\\" + ConnectionClsid + "\\inprocserver32\\@", library},
            {"clsid\\" + ConnectionClsid + "\\inprocserver32\\threadingmodel", "Apartment"},
            {ConnectionProgId + "\\@", ConnectionProgId},
            {ConnectionProgId + "\\clsid\\@", ConnectionClsid},
        };
        QMap<QString, QString> registered = entries(registry_);
        // The loop proves that each expected value is present, with "<missing>" telling an absent
        // value from an empty one. The size check after it proves that nothing else was written: 3
        // values before and 21 new ones make 24.
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
            QCOMPARE(registered.value(it.key().toLower(), QStringLiteral("<missing>")), it.value());
        }
        QCOMPARE(registered.size(), before.size() + expected.size());
        QVERIFY(QFileInfo(library).exists());

        // Registering again changes nothing.
        QCOMPARE(DllRegisterServer(), S_OK);
        QCOMPARE(entries(registry_), registered);

        QCOMPARE(DllUnregisterServer(), S_OK);
        // Values are compared here, not bytes; othersLinesSurviveRegistration checks the bytes.
        QCOMPARE(entries(registry_), before);
    }

    // Lines this parser cannot read, comments and other programs' own spellings stay as they
    // are; unregistering gives back the file as it was.
    void othersLinesSurviveRegistration_data() {
        QTest::addColumn<QByteArray>("foreign");
        // A rewrite built from parsed names and values would lose these lines: the orphan, the
        // comments, the line without a name and the first of two default values. The library has
        // to carry lines over as text.
        QTest::newRow("lines without a section, a name or an equals sign")
            << QByteArray("orphan=before any section\n"
                          "; a comment\n"
                          "[Other.Class\\CLSID]\n"
                          "no equals sign here\n"
                          "=no name\n"
                          "# not a value\n"
                          "@={0BADF00D-0000-0000-0000-000000000001}\n"
                          "@=a second default value\n");
        QTest::newRow("odd spellings of keys and names")
            << QByteArray("[ Other/With Slashes ]\n"
                          "  spaced name  =  spaced data  \n"
                          "name/with\\slashes=1\n"
                          "\n\n"
                          "[Other.Class]\n"
                          "Ünïcode=✓\n");
        QTest::newRow("CR LF line ends, no final line end")
            << QByteArray("[Other.Class]\r\n@=Other\r\nlast=line");
        QTest::newRow("a value under this class's key")
            << QByteArray("[CLSID\\{1ABAEC73-F93F-4EEB-B402-AD52FD5C046E}\\Implemented "
                          "Categories]\n@=added by someone else\n");
    }
    void othersLinesSurviveRegistration() {
        QFETCH(QByteArray, foreign);
        // Going through QString keeps the bytes because the rows are valid UTF-8.
        writeFile(registry_, QString::fromUtf8(foreign));
        QCOMPARE(DllRegisterServer(), S_OK);
        QFile file(registry_);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray registered = file.readAll();
        file.close();
        // What was there comes first, unchanged (a last line gets its line end).
        QVERIFY2(registered.startsWith(foreign), registered.constData());
        // The class must also be found and created from a file that holds such lines, not merely
        // be written into it.
        CLSID clsid{};
        QCOMPARE(CLSIDFromProgID(olestr(ProgId), &clsid), S_OK);
        IUnknown* object = nullptr;
        QCOMPARE(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                  reinterpret_cast<void**>(&object)),
                 S_OK);
        object->Release();
        QCOMPARE(DllRegisterServer(), S_OK);
        // The file is opened anew after each call of the library, so the bytes read are those now
        // at the path, from the start.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), registered);
        file.close();

        QCOMPARE(DllUnregisterServer(), S_OK);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray unregistered = file.readAll();
        // The added entries need to start on a line of their own, so an unfinished last line gets
        // a line feed, which stays after removal: "last=line" comes back as "last=line\n". The
        // feed is a plain one even in the CR LF row.
        QCOMPARE(unregistered, foreign.endsWith('\n') ? foreign : foreign + '\n');
    }

    // A file that is not UTF-8 text cannot be rewritten without changing what could not be
    // decoded: registration fails and the file keeps its bytes.
    void registryThatIsNotTextIsLeftAlone() {
        // The byte C3 opens a two-byte UTF-8 sequence, but 28 is not a continuation byte, so the
        // text cannot be decoded. The bytes are written directly because writeFile() takes a
        // QString, which could not hold them unchanged.
        const QByteArray foreign("[Other.Class]\n@=\xC3\x28 not UTF-8\n");
        QDir().mkpath(QFileInfo(registry_).absolutePath());
        QFile file(registry_);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(foreign);
        file.close();
        QCOMPARE(DllRegisterServer(), SELFREG_E_CLASS);
        // Removal would rewrite the file as well, so it has to refuse in the same way.
        QCOMPARE(DllUnregisterServer(), SELFREG_E_CLASS);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), foreign);
    }

    // Having nothing to remove is a success, and it must not leave an empty file behind.
    void unregisterWithoutARegistryLeavesNoFile() {
        QCOMPARE(DllUnregisterServer(), S_OK);
        QVERIFY(!QFileInfo::exists(registry_));
    }

    void registryThatCannotBeWrittenFails() {
        // The configuration folder is a file, so the registry's folder cannot be made.
        const QString blocked = home_->path() + QStringLiteral("/not-a-folder");
        writeFile(blocked, QStringLiteral("x"));
        // The changed variable needs no restoring, as init() sets it again before the next test.
        qputenv("XDG_CONFIG_HOME", blocked.toLocal8Bit());
        QCOMPARE(DllRegisterServer(), SELFREG_E_CLASS);
    }

    void createByName_data() {
        QTest::addColumn<QString>(
            "registry"); // %1: this library, %2: a library without entry points
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("context");
        QTest::addColumn<int>("nameStatus");
        QTest::addColumn<int>("createStatus");
        // Passing "%1" as the library keeps a marker in the finished text, since arg() with two
        // arguments fills both in one pass and does not look into what it inserted. Rows then
        // either leave the marker for the test to replace or fill it with a second arg().
        const QString registered =
            QStringLiteral("[prjTalvenDLL.clsAnatomicalDiagram\\CLSID]\n@=%1\n"
                           "[CLSID\\%1\\InprocServer32]\n@=%2\n")
                .arg(Clsid, QStringLiteral("%1"));
        QTest::newRow("registered") << registered << ProgId << CLSCTX_INPROC_SERVER << S_OK << S_OK;
        QTest::newRow("name in other case")
            << registered << QStringLiteral("PRJTALVENDLL.CLSANATOMICALDIAGRAM") << CLSCTX_ALL
            << S_OK << S_OK;
        QTest::newRow("keys in other case")
            << QStringLiteral("[PRJTALVENDLL.CLSANATOMICALDIAGRAM\\clsid]\n@=%1\n"
                              "[clsid\\%2\\inprocserver32]\n@=%3\n")
                   .arg(Clsid.toLower(), Clsid.toLower(), QStringLiteral("%1"))
            << ProgId << CLSCTX_INPROC_SERVER << S_OK << S_OK;
        QTest::newRow("not registered") << QString() << ProgId << CLSCTX_INPROC_SERVER
                                        << int(CO_E_CLASSSTRING) << int(REGDB_E_CLASSNOTREG);
        // The name is unknown, yet creation succeeds, because the test creates by the header's
        // class ID and not by the result of the name lookup.
        QTest::newRow("other name") << registered << QStringLiteral("prjTalvenDLL.clsOther")
                                    << CLSCTX_INPROC_SERVER << int(CO_E_CLASSSTRING) << S_OK;
        QTest::newRow("no in-process context")
            << registered << ProgId << 0x4 << S_OK << int(REGDB_E_CLASSNOTREG);
        QTest::newRow("library missing")
            << registered.arg(QStringLiteral("/nonexistent/libgone.so")) << ProgId
            << CLSCTX_INPROC_SERVER << S_OK << int(CO_E_DLLNOTFOUND);
        // Only an absolute path: a bare or relative name would be searched for where anyone
        // may have put a library of that name.
        QTest::newRow("library named without a folder")
            << registered.arg(QFileInfo(thisLibrary()).fileName()) << ProgId << CLSCTX_INPROC_SERVER
            << S_OK << int(CO_E_DLLNOTFOUND);
        QTest::newRow("library at a relative path")
            << registered.arg(QStringLiteral("./") + QFileInfo(thisLibrary()).fileName()) << ProgId
            << CLSCTX_INPROC_SERVER << S_OK << int(CO_E_DLLNOTFOUND);
        // This turns the remaining marker into %2, which the test replaces with the library that
        // holds qVersion. That is a Qt library: it loads, but has no COM entry points.
        QTest::newRow("library without entry points")
            << registered.arg("%2") << ProgId << CLSCTX_INPROC_SERVER << S_OK
            << int(CO_E_ERRORINDLL);
    }
    void createByName() {
        QFETCH(QString, registry);
        QFETCH(QString, name);
        QFETCH(int, context);
        QFETCH(int, nameStatus);
        QFETCH(int, createStatus);
        if (!registry.isEmpty()) {
            // Markers are replaced by their literal text because arg() fills the lowest number
            // present first: in the row that holds just %2 it would insert this library instead of
            // Qt's.
            writeFile(registry_, QString(registry)
                                     .replace(QLatin1String("%1"), thisLibrary())
                                     .replace(QLatin1String("%2"),
                                              libraryOf(reinterpret_cast<const void*>(&qVersion))));
        }
        CLSID clsid{};
        QCOMPARE(CLSIDFromProgID(olestr(name), &clsid), HRESULT(nameStatus));
        if (nameStatus == S_OK) {
            QVERIFY(IsEqualCLSID(clsid, CLSID_clsAnatomicalDiagram));
        }
        _clsAnatomicalDiagram* diagram = nullptr;
        // From the library's own folder, where a relative name would find it.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(QFileInfo(thisLibrary()).absolutePath());
        // The class ID comes from the header, so this step is checked in each row, whatever the
        // name lookup gave.
        const HRESULT created =
            CoCreateInstance(CLSID_clsAnatomicalDiagram, nullptr, DWORD(context),
                             IID__clsAnatomicalDiagram, reinterpret_cast<void**>(&diagram));
        // Restored before the checks, which may return early.
        QDir::setCurrent(previous);
        QCOMPARE(created, HRESULT(createStatus));
        // A failed creation must leave the pointer null.
        QCOMPARE(diagram != nullptr, createStatus == S_OK);
        if (diagram) {
            BSTR read = nullptr;
            QCOMPARE(diagram->get_mvarDepartment(&read), S_OK);
            // A new object's department is empty. SysStringLen is 0 for a null string too, so both
            // forms pass.
            QCOMPARE(SysStringLen(read), 0u);
            SysFreeString(read);
            diagram->Release();
        }
    }

    void createdObjectIsThisLibrarys() {
        QCOMPARE(DllRegisterServer(), S_OK);
        CLSID clsid{};
        QCOMPARE(CLSIDFromProgID(u"prjTalvenDLL.clsAnatomicalDiagram", &clsid), S_OK);
        IDispatch* object = nullptr;
        QCOMPARE(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                  reinterpret_cast<void**>(&object)),
                 S_OK);
        // DllCanUnloadNow is called in the library this program is linked to. S_FALSE while the
        // object lives shows that the object is counted there, so loading by the registered path
        // gave that same library and not a second copy with its own count.
        QCOMPARE(DllCanUnloadNow(), S_FALSE);
        object->Release();
        // The count covers the whole process, so an object left unreleased by an earlier test
        // would make this fail.
        QCOMPARE(DllCanUnloadNow(), S_OK);
        // A non-null outer object is what asks for aggregation. This pointer does not lead to a
        // real object, so the request must be refused before anything is called through it.
        IUnknown* aggregate = reinterpret_cast<IUnknown*>(&clsid);
        QCOMPARE(CoCreateInstance(clsid, aggregate, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                  reinterpret_cast<void**>(&object)),
                 CLASS_E_NOAGGREGATION);
        QCOMPARE(DllUnregisterServer(), S_OK);
    }
};

// The tests need no window system, so a main function without a GUI application is enough.
QTEST_GUILESS_MAIN(TstRegistration)
#include "tst_registration.moc"
