// The sample host under a virtual X server, driven with real pointer and key events: a stroke,
// undo and redo; the host killed outright mid-session; opened again, the question, Restore, and
// Save: the stored row holds exactly the pixels drawn before the kill.
#include "e2e/x_session.h"

#include <QColorSpace>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {

const QString Title = QStringLiteral("Anatomical Diagram");
// The front canvas inside the editor window, in pixels (60, 1080 twips).
const QPoint CanvasAt(4, 72);

QString draftFile(const XSession& x) {
    return x.home() + QStringLiteral("/data/prjTalvenDLL/drive/drafts/A-E2E-1@E2E_frontback.draft");
}

// The editor is the large window of that title; a message box is a small one.
std::optional<XSession::Window> windowOfTitle(const XSession& x, bool large) {
    for (const XSession::Window& window : x.windows(Title)) {
        if ((window.size.width() > 900) == large) {
            return window;
        }
    }
    return std::nullopt;
}

QImage canvasPart(const QImage& window) {
    return window.copy(QRect(CanvasAt, window.size() - QSize(CanvasAt.x(), CanvasAt.y())));
}

} // namespace

class TstRecoveryE2E : public QObject {
    Q_OBJECT
private slots:
    void strokeSurvivesAKill() {
        if (!XSession::toolsPresent()) {
            QSKIP("Xvfb, xdotool or import is not installed");
        }
        XSession x;
        QVERIFY2(x.ready(), "the virtual X server did not start");
        QTemporaryDir data;
        const QStringList host{QStringLiteral("--data"),      data.path(),
                               QStringLiteral("--idnum"),     QStringLiteral("A-E2E-1"),
                               QStringLiteral("--frontback"), QStringLiteral("E2E_frontback"),
                               QStringLiteral("--side"),      QStringLiteral("E2E_side")};

        QProcess* first = x.start(QStringLiteral(TALVEN_DEMO_PATH), host);
        std::optional<XSession::Window> editor;
        QVERIFY(XSession::waitUntil([&] { return bool(editor = windowOfTitle(x, true)); }, 20000));
        const QImage opened = canvasPart(x.grab(editor->id));

        // A red zigzag drawn with the mouse.
        QVERIFY(x.key(editor->id, "alt+r"));
        QStringList stroke{"mousemove", "--window", editor->id, "300", "300", "mousedown", "1"};
        for (int i = 1; i <= 20; ++i) {
            stroke << "mousemove"
                   << "--window" << editor->id << QString::number(300 + i * 15)
                   << QString::number(300 + (i % 2) * 40) << "sleep"
                   << "0.02";
        }
        stroke << "mouseup"
               << "1";
        QVERIFY(x.xdotool(stroke));
        QTRY_VERIFY_WITH_TIMEOUT(canvasPart(x.grab(editor->id)) != opened, 5000);
        const QImage drawn = canvasPart(x.grab(editor->id));

        // Undo and redo with the keys, compared pixel for pixel.
        QVERIFY(x.key(editor->id, "ctrl+z"));
        QTRY_COMPARE_WITH_TIMEOUT(canvasPart(x.grab(editor->id)), opened, 5000);
        QVERIFY(x.key(editor->id, "ctrl+shift+z"));
        QTRY_COMPARE_WITH_TIMEOUT(canvasPart(x.grab(editor->id)), drawn, 5000);

        // The draft follows; then the host dies without a chance to clean up.
        QVERIFY(XSession::waitUntil([&] { return QFile::exists(draftFile(x)); }, 10000));
        QThread::msleep(300);
        ::kill(pid_t(first->processId()), SIGKILL);
        QVERIFY(first->waitForFinished(5000));
        QVERIFY(QFile::exists(draftFile(x)));

        // Opened again: the question, answered Yes with the keyboard (its default button).
        x.start(QStringLiteral(TALVEN_DEMO_PATH), host);
        std::optional<XSession::Window> question;
        QVERIFY(
            XSession::waitUntil([&] { return bool(question = windowOfTitle(x, false)); }, 20000));
        QVERIFY(x.key(question->id, "Return"));
        QVERIFY(XSession::waitUntil([&] { return !windowOfTitle(x, false); }, 5000));
        QVERIFY(bool(editor = windowOfTitle(x, true)));
        QTRY_COMPARE_WITH_TIMEOUT(canvasPart(x.grab(editor->id)), drawn, 5000);

        // Save, then Exit closes at once: nothing is left unsaved, and the draft is gone.
        QVERIFY(x.key(editor->id, "alt+s"));
        QVERIFY(XSession::waitUntil([&] { return !QFile::exists(draftFile(x)); }, 10000));
        QVERIFY(x.key(editor->id, "alt+x"));
        QVERIFY(XSession::waitUntil([&] { return !windowOfTitle(x, true); }, 10000));

        // The stored row holds the restored pixels.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "e2e");
            db.setDatabaseName(data.filePath(QStringLiteral("patient_data.sqlite")));
            QVERIFY(db.open());
            QSqlQuery row(db);
            QVERIFY(row.prepare(QStringLiteral(
                "SELECT PatImage FROM tbpatientimage WHERE IDNum = ? AND FileName = ?")));
            row.addBindValue(QStringLiteral("A-E2E-1"));
            row.addBindValue(QStringLiteral("E2E_frontback"));
            QVERIFY(row.exec());
            QVERIFY2(row.next(), "no stored row");
            QImage stored;
            QVERIFY(stored.loadFromData(row.value(0).toByteArray()));
            stored = stored.convertToFormat(QImage::Format_RGB32);
            stored.setColorSpace(QColorSpace());
            QCOMPARE(stored.copy(QRect(QPoint(0, 0), drawn.size())), drawn);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("e2e"));
    }
};

QTEST_GUILESS_MAIN(TstRecoveryE2E)
#include "tst_recovery_e2e.moc"
