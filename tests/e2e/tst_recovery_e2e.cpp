// The sample host under a virtual X server, driven with real pointer and key events: a stroke,
// undo and redo; the host killed outright mid-session; opened again, the question, Restore, and
// Save: the stored row holds exactly the pixels drawn before the kill.
#include "e2e/x_session.h"

#include "editor/drafts/draft.h"
#include "editor/drafts/draft_files.h"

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

// The latest draft of the front and back views, of whichever window; empty when there is none.
QString draftFile(const XSession& x) {
    QString latest;
    QDateTime latestAt;
    for (const talven::drafts::DraftFile& file :
         talven::drafts::draftFilesOf(x.home() + QStringLiteral("/data/prjTalvenDLL/drive/drafts"),
                                      QStringLiteral("A-E2E-1"), QStringLiteral("E2E_frontback"))) {
        const QDateTime at = QFileInfo(file.path).lastModified();
        if (latest.isEmpty() || at > latestAt) {
            latest = file.path;
            latestAt = at;
        }
    }
    return latest;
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

// The large windows of that title (editors), by id.
QStringList editorWindows(const XSession& x) {
    QStringList ids;
    for (const XSession::Window& window : x.windows(Title)) {
        if (window.size.width() > 900) {
            ids << window.id;
        }
    }
    return ids;
}

// A red zigzag drawn with the mouse on the front canvas of the editor.
bool drawZigzag(const XSession& x, const QString& editor) {
    if (!x.key(editor, "alt+r")) {
        return false;
    }
    QStringList stroke{"mousemove", "--window", editor, "300", "300", "mousedown", "1"};
    for (int i = 1; i <= 20; ++i) {
        stroke << "mousemove"
               << "--window" << editor << QString::number(300 + i * 15)
               << QString::number(300 + (i % 2) * 40) << "sleep"
               << "0.02";
    }
    stroke << "mouseup"
           << "1";
    return x.xdotool(stroke);
}

// The canvas once the window is painted: white at its corners where a window not yet painted
// shows the server's black, and alike in two grabs in a row.
QImage paintedCanvas(const XSession& x, const QString& windowId) {
    QImage last;
    QImage canvas;
    const auto painted = [&] {
        last = canvas;
        canvas = canvasPart(x.grab(windowId));
        if (canvas.isNull() || canvas != last) {
            return false;
        }
        const QRect inside = canvas.rect().adjusted(1, 1, -1, -1);
        for (const QPoint corner :
             {inside.topLeft(), inside.topRight(), inside.bottomLeft(), inside.bottomRight()}) {
            if (canvas.pixel(corner) != qRgb(255, 255, 255)) {
                return false;
            }
        }
        return true;
    };
    return XSession::waitUntil(painted, XSession::WaitMs) ? canvas : QImage();
}

// The draft as it is on disk now, if there is a whole one.
std::optional<talven::drafts::Draft> draftOnDisk(const XSession& x) {
    const auto contents = talven::drafts::readDraftFile(draftFile(x));
    return contents ? talven::drafts::decodeDraft(*contents) : std::nullopt;
}

// The part of a raster the screen shows of its canvas.
QImage shownPart(const QImage& raster, const QImage& canvas) {
    QImage part =
        raster.copy(QRect(QPoint(0, 0), canvas.size())).convertToFormat(QImage::Format_RGB32);
    part.setColorSpace(QColorSpace());
    return part;
}

// Waits by the clock (Qt's retry macros count their timeout in steps, and each step here grabs
// the screen, so a failure would come many times later than stated) until the window's canvas
// shows the expected pixels. On failure, both images are kept in the working folder and named in
// the reason, with how many pixels differ and the first of them.
bool canvasShows(const XSession& x, const QString& windowId, const QImage& expected,
                 const char* what, QString* reason) {
    QImage shown;
    if (XSession::waitUntil(
            [&] {
                shown = canvasPart(x.grab(windowId));
                return shown == expected;
            },
            XSession::WaitMs)) {
        return true;
    }
    const QString base = QDir::current().filePath(
        QStringLiteral("tst_recovery_e2e-%1-").arg(QString::fromLatin1(what).replace(u' ', u'-')));
    shown.save(base + QStringLiteral("shown.png"));
    expected.save(base + QStringLiteral("expected.png"));
    int differing = 0;
    QPoint first(-1, -1);
    if (shown.size() == expected.size()) {
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                if (shown.pixel(x, y) != expected.pixel(x, y)) {
                    if (differing++ == 0) {
                        first = QPoint(x, y);
                    }
                }
            }
        }
    }
    *reason = QStringLiteral("after %1 s the canvas does not show %2: %3 x %4 shown, %5 x %6 "
                             "expected, %7 pixels differ, the first at (%8, %9); see %10shown.png "
                             "and %10expected.png")
                  .arg(XSession::WaitMs / 1000)
                  .arg(QLatin1String(what))
                  .arg(shown.width())
                  .arg(shown.height())
                  .arg(expected.width())
                  .arg(expected.height())
                  .arg(differing)
                  .arg(first.x())
                  .arg(first.y())
                  .arg(base);
    return false;
}

#define QVERIFY_CANVAS_SHOWS(x, windowId, expected, what)                                          \
    do {                                                                                           \
        QString reason;                                                                            \
        QVERIFY2(canvasShows(x, windowId, expected, what, &reason), qPrintable(reason));           \
    } while (false)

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
        QVERIFY(XSession::waitUntil([&] { return bool(editor = windowOfTitle(x, true)); },
                                    XSession::WaitMs));
        const QImage opened = paintedCanvas(x, editor->id);
        QVERIFY2(!opened.isNull(), "the editor window was not painted");

        // A red zigzag drawn with the mouse.
        QVERIFY(drawZigzag(x, editor->id));
        // The draft written after the release holds the whole stroke; the screen shows it too.
        QImage drawn;
        QVERIFY2(XSession::waitUntil(
                     [&] {
                         const auto draft = draftOnDisk(x);
                         if (draft) {
                             drawn = shownPart(draft->raster, opened);
                         }
                         return draft && drawn != opened;
                     },
                     XSession::WaitMs),
                 "no draft of the stroke was written");
        QVERIFY_CANVAS_SHOWS(x, editor->id, drawn, "the stroke");

        // Undo and redo with the keys, compared pixel for pixel.
        QVERIFY(x.key(editor->id, "ctrl+z"));
        QVERIFY_CANVAS_SHOWS(x, editor->id, opened, "the undone stroke");
        const QDateTime redoneAt = QDateTime::currentDateTimeUtc();
        QVERIFY(x.key(editor->id, "ctrl+shift+z"));
        QVERIFY_CANVAS_SHOWS(x, editor->id, drawn, "the redone stroke");

        // The draft written after the redo (one written before it may still be removed for the
        // undo); then the host dies without a chance to clean up.
        QVERIFY2(XSession::waitUntil(
                     [&] {
                         const auto draft = draftOnDisk(x);
                         return draft && draft->writtenAt >= redoneAt &&
                                shownPart(draft->raster, drawn) == drawn;
                     },
                     XSession::WaitMs),
                 "no draft of the redone stroke was written");
        ::kill(pid_t(first->processId()), SIGKILL);
        QVERIFY(first->waitForFinished(XSession::WaitMs));
        QVERIFY(QFile::exists(draftFile(x)));

        // Opened again: the question over the editor, answered Yes with the keyboard (its
        // default button).
        QProcess* second = x.start(QStringLiteral(TALVEN_DEMO_PATH), host);
        std::optional<XSession::Window> question;
        QVERIFY(XSession::waitUntil(
            [&] {
                return bool(question = windowOfTitle(x, false)) &&
                       bool(editor = windowOfTitle(x, true));
            },
            XSession::WaitMs));
        QVERIFY(x.key(question->id, "Return"));
        QVERIFY(XSession::waitUntil([&] { return !windowOfTitle(x, false); }, XSession::WaitMs));
        QVERIFY_CANVAS_SHOWS(x, editor->id, drawn, "the restored draft");

        // Save, then Exit closes at once: nothing is left unsaved, and the draft is gone.
        QVERIFY(x.key(editor->id, "alt+s"));
        QVERIFY(
            XSession::waitUntil([&] { return !QFile::exists(draftFile(x)); }, XSession::WaitMs));
        QVERIFY(x.key(editor->id, "alt+x"));
        QVERIFY(XSession::waitUntil([&] { return !windowOfTitle(x, true); }, XSession::WaitMs));
        QVERIFY(second->waitForFinished(XSession::WaitMs));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);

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

    // Two sample hosts open on one admission: the first draws, the second opens (nothing to offer
    // while the first is open), and exits untouched; the first's draft stays, and after the first
    // is killed the next opening offers its drawing.
    void otherEditorLeavesTheDraft() {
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

        QProcess* drawing = x.start(QStringLiteral(TALVEN_DEMO_PATH), host);
        QStringList editors;
        QVERIFY(XSession::waitUntil([&] { return (editors = editorWindows(x)).size() == 1; },
                                    XSession::WaitMs));
        const QString first = editors.first();
        const QImage opened = paintedCanvas(x, first);
        QVERIFY2(!opened.isNull(), "the editor window was not painted");
        QVERIFY(drawZigzag(x, first));
        QImage drawn;
        QVERIFY2(XSession::waitUntil(
                     [&] {
                         const auto draft = draftOnDisk(x);
                         if (draft) {
                             drawn = shownPart(draft->raster, opened);
                         }
                         return draft && drawn != opened;
                     },
                     XSession::WaitMs),
                 "no draft of the stroke was written");
        const QString draft = draftFile(x);

        QProcess* looking = x.start(QStringLiteral(TALVEN_DEMO_PATH), host);
        QVERIFY(XSession::waitUntil([&] { return (editors = editorWindows(x)).size() == 2; },
                                    XSession::WaitMs));
        editors.removeAll(first);
        const QString second = editors.first();
        QVERIFY2(!paintedCanvas(x, second).isNull(), "the second editor window was not painted");
        QVERIFY2(!windowOfTitle(x, false), "the second editor asked about the first's drawing");
        QVERIFY(x.key(second, "alt+x"));
        QVERIFY(looking->waitForFinished(XSession::WaitMs));
        QCOMPARE(looking->exitCode(), 0);
        QVERIFY(QFile::exists(draft));

        ::kill(pid_t(drawing->processId()), SIGKILL);
        QVERIFY(drawing->waitForFinished(XSession::WaitMs));
        QVERIFY(QFile::exists(draft));
        x.start(QStringLiteral(TALVEN_DEMO_PATH), host);
        std::optional<XSession::Window> question;
        std::optional<XSession::Window> editor;
        QVERIFY(XSession::waitUntil(
            [&] {
                return bool(question = windowOfTitle(x, false)) &&
                       bool(editor = windowOfTitle(x, true));
            },
            XSession::WaitMs));
        QVERIFY(x.key(question->id, "Return"));
        QVERIFY(XSession::waitUntil([&] { return !windowOfTitle(x, false); }, XSession::WaitMs));
        QTRY_COMPARE_WITH_TIMEOUT(canvasPart(x.grab(editor->id)), drawn, XSession::WaitMs);
    }
};

QTEST_GUILESS_MAIN(TstRecoveryE2E)
#include "tst_recovery_e2e.moc"
