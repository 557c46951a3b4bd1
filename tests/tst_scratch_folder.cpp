// The drive of the scratch files and its temp folder.
#include "host/modAD.h"
#include "platform/os/system_directory.h"
#include "platform/toolkit/toolkit_error.h"
#include "support/editor_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace talven;

// Checks how the drive is cut out of the system directory path and how start-up prepares the temp
// folder on it. The table-driven tests cover the splitting helper and the pure function that works
// on a buffer and a returned length, so the Windows forms of the path are tried on any platform.
// The last test goes through the real system directory and opens the editor twice, creating and
// deleting files under that directory, so it needs a directory it may write to.
class TestScratchFolder : public QObject {
    Q_OBJECT
private slots:
    void nextToken_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("rest");
        QTest::newRow("first of three") << "a\\b\\c"
                                        << "\\"
                                        << "a"
                                        << "b\\c";
        // With no delimiter the whole source is the token and the source ends up empty, so a loop
        // calling this repeatedly runs out of text.
        QTest::newRow("absent") << "abc"
                                << "\\"
                                << "abc"
                                << "";
        QTest::newRow("empty source") << ""
                                      << "\\"
                                      << ""
                                      << "";
        // A leading delimiter gives an empty token but is still consumed: "\x" leaves "x".
        QTest::newRow("at the start") << "\\x"
                                      << "\\"
                                      << ""
                                      << "x";
        QTest::newRow("at the end") << "x\\"
                                    << "\\"
                                    << "x"
                                    << "";
        QTest::newRow("longer delimiter") << "a--b--c"
                                          << "--"
                                          << "a"
                                          << "b--c";
        QTest::newRow("case-sensitive") << "aXbxc"
                                        << "x"
                                        << "aXb"
                                        << "c";
    }
    void nextToken() {
        QFETCH(QString, source);
        QFETCH(QString, delimiter);
        QFETCH(QString, token);
        QFETCH(QString, rest);
        // The call cuts the token and its delimiter off source in place, so source can be compared
        // with the rest only after this line.
        QCOMPARE(NextToken(source, delimiter), token);
        QCOMPARE(source, rest);
    }

    // The position is a 16-bit integer: a delimiter past 32767 overflows, one at 32767 does not.
    void nextTokenPositionOverflows() {
        QString delimiter = QStringLiteral("\\");
        // Positions count from 1 here: 32766 letters put the backslash at 32767, the largest value
        // 16 bits hold. One letter more, below, puts it at 32768.
        QString fits = QString(32766, u'a') + QStringLiteral("\\rest");
        QCOMPARE(NextToken(fits, delimiter).size(), 32766);
        QCOMPARE(fits, QStringLiteral("rest"));
        QString overflows = QString(32767, u'a') + QStringLiteral("\\rest");
        try {
            NextToken(overflows, delimiter);
            QFAIL("no overflow");
        } catch (const toolkit::ToolkitError& failure) {
            QCOMPARE(failure.Number(), 6);
        }
    }

    void driveOfSystemDirectory_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<unsigned>("length");
        QTest::addColumn<QString>("drive");
        QTest::newRow("windows") << QByteArray("C:\\WINDOWS") << 10u << "C:";
        QTest::newRow("winnt") << QByteArray("D:\\WINNT") << 8u << "D:";
        QTest::newRow("no backslash") << QByteArray("/home/u/drive") << 13u << "/home/u/drive";
        QTest::newRow("failed call") << QByteArray() << 0u << "";
        // A length above the 255-byte buffer means the path was not written. The buffer is still
        // all NULs, holds no backslash, and so comes back whole as 255 NUL characters.
        QTest::newRow("did not fit") << QByteArray() << 300u << QString(255, QChar(0));
    }
    void driveOfSystemDirectory() {
        QFETCH(QByteArray, path);
        QFETCH(unsigned, length);
        QFETCH(QString, drive);
        QByteArray buffer(255, '\0');
        // Overwrites as many bytes as the path has, so the buffer keeps its 255 bytes and the NULs
        // after the path.
        buffer.replace(0, path.size(), path);
        QCOMPARE(talven::driveOfSystemDirectory(buffer, length), drive);
    }

    // Here the system directory is a private folder with no backslash: it is the whole drive,
    // and start-up makes the temp folder in it; opening again changes nothing there.
    void startUpMakesTheTempFolder() {
        const QString root = os::systemDirectory();
        QCOMPARE(GetWindowsDrive(), root);
        QCOMPARE(QFileInfo(root).permissions() &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        // Clears what an earlier run left, so the folder found below must come from this start-up.
        QDir(root + QStringLiteral("/temp")).removeRecursively();
        {
            EditorFixture fx(QStringLiteral("XX"));
            QCOMPARE(fx.form.strDrive, root);
            QVERIFY(QFileInfo(root + QStringLiteral("/temp")).isDir());
        }
        QFile marker(root + QStringLiteral("/temp/kept.jpg"));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        // Read after the marker is made, because adding a file changes the folder's own
        // modification time.
        const QDateTime made = QFileInfo(root + QStringLiteral("/temp")).lastModified();
        {
            EditorFixture fx(QStringLiteral("XX"));
            QCOMPARE(fx.form.strDrive, root);
        }
        QVERIFY(marker.exists());
        QCOMPARE(QFileInfo(root + QStringLiteral("/temp")).lastModified(), made);
    }
};

QTEST_MAIN(TestScratchFolder)
#include "tst_scratch_folder.moc"
