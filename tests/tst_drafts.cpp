// Drafts of unsaved drawing: written after changes, offered again when the editor opens for the
// same admission, removed when nothing is left unsaved, and never trusted when damaged.
#include "support/admissions.h"
#include "support/canvas_input.h"
#include "support/editor_fixture.h"
#include "support/message_recorder.h"
#include "support/test_database.h"

#include "editor/drafts/draft.h"
#include "editor/drafts/draft_files.h"
#include "editor/drafts/draft_writer.h"
#include "platform/toolkit/msg_box.h"

#include <QMessageBox>
#include <QScopeGuard>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace talven;
using namespace talven::toolkit;

namespace {

QString folder() {
    return os::systemDirectory() + QStringLiteral("/drafts");
}
// The draft file of the naming used before each window kept its own.
QString pathOf(const QString& admission, const QString& fileName) {
    return drafts::draftPath(folder(), admission, fileName);
}
// The draft files of every window for the admission and file name.
QStringList draftsOf(const QString& admission, const QString& fileName) {
    QStringList paths;
    for (const drafts::DraftFile& file : drafts::draftFilesOf(folder(), admission, fileName)) {
        paths << file.path;
    }
    return paths;
}
bool hasDraft(const QString& admission, const QString& fileName) {
    return !draftsOf(admission, fileName).isEmpty();
}
QString draftOf(const QString& admission, const QString& fileName) {
    const QStringList paths = draftsOf(admission, fileName);
    return paths.size() == 1 ? paths.first() : QString();
}
constexpr QFileDevice::Permissions OthersAndGroup(0x0077);
const QString AdmissionId = QStringLiteral("A-TEST-1");
const QString FrontName = QStringLiteral("FB_test");
const QString SideName = QStringLiteral("SIDE_test");

// Closes the window with its drawing unsaved (as its close box does) and opens it again, once
// the unload has really happened.
void reopen(EditorFixture& fx) {
    fx.form.Unload();
    QCoreApplication::processEvents();
    QVERIFY(!fx.form.isLoaded());
    fx.form.Show();
    QVERIFY(QTest::qWaitForWindowExposed(&fx.form));
    QCoreApplication::processEvents();
}

// The real message box, answered by Escape or its close box as a person would, whenever one is
// up; counts the boxes it answered.
struct DismissingRealBoxes {
    explicit DismissingRealBoxes(QString how) : previous(setMsgBoxResponder({})) {
        QObject::connect(&timer, &QTimer::timeout, [this, how] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) {
                return;
            }
            ++answered;
            if (how == QLatin1String("Escape")) {
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                box->close();
            }
        });
        timer.start(10);
    }
    ~DismissingRealBoxes() { setMsgBoxResponder(previous); }
    QTimer timer;
    int answered = 0;
    MsgBoxResponder previous;
};

// Answers the message boxes with the answers given, in order (OK once they run out), and keeps
// what was asked.
struct Scripted {
    explicit Scripted(QList<int> answers)
        : previous(setMsgBoxResponder([this, answers](const MsgBoxRequest& request) {
              asked << request;
              return asked.size() <= answers.size() ? answers.at(asked.size() - 1) : vbOK;
          })) {}
    ~Scripted() { setMsgBoxResponder(previous); }
    QList<MsgBoxRequest> asked;
    MsgBoxResponder previous;
};

// Opens a window (the module-wide diagram object as the fixture left it) and waits until its
// opening, the restore questions included, is over.
void show(frmAnatomicalDiagram& form) {
    form.Show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCoreApplication::processEvents();
}

QImage filled(QColor colour) {
    QImage image(1000, 752, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

class TstDrafts : public QObject {
    Q_OBJECT
private slots:
    // Runs also after a failed test: the next test must not find this one's user object.
    void cleanup() { objAD()->setUser(nullptr); }

    // Both canvases drawn on, the window closed unsaved and opened again: one question naming
    // both views and the time; Yes brings back the exact pixels, marked changed.
    void restoreBringsBackTheDrawing() {
        EditorFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        const QImage template1 = f.Picture1->raster().copy();
        drag(f.Picture1, {{1500, 1500}, {6000, 3000}, {9000, 1500}});
        QTest::mouseClick(f.cmdSide, Qt::LeftButton);
        QTest::mouseClick(f.btnRed1, Qt::LeftButton);
        drag(f.Picture2, {{3000, 6000}, {7500, 6000}});
        const QImage front = f.Picture1->raster().copy();
        const QImage side = f.Picture2->raster().copy();
        f.writeDraftsNow();
        QVERIFY(hasDraft(AdmissionId, FrontName));
        for (const QString& path : {draftOf(AdmissionId, FrontName), folder()}) {
            QCOMPARE(QFile::permissions(path) & OthersAndGroup, QFileDevice::Permissions());
        }

        Answering yes(vbYes);
        reopen(fx);
        QCOMPARE(yes.asked.size(), 1);
        const MsgBoxRequest& question = yes.asked.first();
        QCOMPARE(question.buttons, vbYesNo + vbQuestion);
        QVERIFY(question.prompt.contains(QStringLiteral("Front and Back Views")));
        QVERIFY(question.prompt.contains(QStringLiteral("Side Views")));
        QVERIFY(question.prompt.contains(
            QDateTime::currentDateTime().toString(QStringLiteral("d MMM yyyy"))));
        QCOMPARE(f.Picture1->raster(), front);
        QCOMPARE(f.Picture2->raster(), side);
        QCOMPARE(f.blnChangedFB, True);
        QCOMPARE(f.blnChangedSide, True);
        QCOMPARE(f.blnDirty, True);

        // Undo takes the restored drawing back off, to the image the window opened with.
        QTest::keyClick(f.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.Picture1->raster(), template1);
    }

    // No discards: the canvases open as they would without a draft, and the drafts are gone.
    void discardRemovesTheDrafts() {
        EditorFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        const QImage opened = f.Picture1->raster().copy();
        drag(f.Picture1, {{1500, 1500}, {6000, 3000}});
        Answering no(vbNo);
        reopen(fx);
        QCOMPARE(no.asked.size(), 1);
        QVERIFY(!no.asked.first().prompt.contains(QStringLiteral("Side Views")));
        QCOMPARE(f.Picture1->raster(), opened);
        QCOMPARE(f.blnChangedFB, False);
        QCOMPARE(f.blnDirty, False);
        f.writeDraftsNow();
        QVERIFY(!hasDraft(AdmissionId, FrontName));
        reopen(fx);
        QCOMPARE(no.asked.size(), 1); // asked once only
    }

    // A draft goes when nothing is left unsaved: Exit answered No, a save of the canvas, a
    // window closed unchanged, an undo back to the opened image.
    void draftRemovedWhenNothingIsUnsaved_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("exit no") << "exit no";
        QTest::newRow("saved") << "saved";
        QTest::newRow("undone") << "undone";
    }
    void draftRemovedWhenNothingIsUnsaved() {
        QFETCH(QString, how);
        TestDatabase db;
        QVERIFY2(db.error.isEmpty(), qPrintable(db.error));
        lendDatabase(db);
        EditorFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        drag(f.Picture1, {{1500, 1500}, {6000, 3000}});
        f.writeDraftsNow();
        QVERIFY(hasDraft(AdmissionId, FrontName));
        Answering no(vbNo);
        if (how == QLatin1String("exit no")) {
            QTest::mouseClick(f.cmdExit, Qt::LeftButton);
            QTRY_VERIFY(!f.isLoaded());
        } else if (how == QLatin1String("saved")) {
            QTest::mouseClick(f.cmdSave, Qt::LeftButton);
            QCOMPARE(f.blnDirty, False);
        } else {
            QTest::keyClick(f.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
        }
        f.writeDraftsNow();
        QVERIFY(!hasDraft(AdmissionId, FrontName));
        QVERIFY(no.asked.size() <= 1);
    }

    // Drafts are written after a pause in the changes, not while the pointer draws.
    void draftFollowsTheChange() {
        EditorFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        drag(f.Picture1, {{1500, 1500}, {6000, 3000}});
        QVERIFY(!hasDraft(AdmissionId, FrontName));
        QTRY_VERIFY_WITH_TIMEOUT(hasDraft(AdmissionId, FrontName), 10000);
        f.writeDraftsNow();
        const auto draft =
            drafts::decodeDraft(*drafts::readDraftFile(draftOf(AdmissionId, FrontName)));
        QVERIFY(draft);
        QCOMPARE(draft->admission, AdmissionId);
        QCOMPARE(draft->fileName, FrontName);
        QCOMPARE(draft->changed, True);
        QCOMPARE(draft->raster, f.Picture1->raster());
        // The side canvas has nothing unsaved and gets no draft.
        QVERIFY(!hasDraft(AdmissionId, SideName));
    }

    // A damaged draft, or one that cannot be this canvas's, is removed without a question.
    void damagedDraftIsDiscarded_data() {
        QTest::addColumn<QByteArray>("contents");
        drafts::Draft good{AdmissionId, FrontName, QDateTime::currentDateTimeUtc(),
                           True,        False,     QImage(1000, 752, QImage::Format_RGB32)};
        good.raster.fill(Qt::red);
        const QByteArray whole = drafts::encodeDraft(good);
        QByteArray flipped = whole;
        flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x10);
        drafts::Draft small = good;
        small.raster = QImage(10, 10, QImage::Format_RGB32);
        small.raster.fill(Qt::red);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray(5000, 'x');
        QTest::newRow("truncated") << whole.left(whole.size() - 100);
        QTest::newRow("one byte changed") << flipped;
        QTest::newRow("other size") << drafts::encodeDraft(small);
        // The stored row a draft was drawn over holds column values; a list there (a billion
        // entries long, as far as its count says) is no draft the editor wrote.
        drafts::Draft listed = good;
        listed.drawnOver = drafts::DrawnOver{
            StoredRow::row(QVariantList{1, 2, 3}, QStringLiteral("DR-1"), QByteArray(32, 'h')),
            QByteArray(32, 'h')};
        QTest::newRow("a list for the stored row's time") << drafts::encodeDraft(listed);
    }
    void damagedDraftIsDiscarded() {
        QFETCH(QByteArray, contents);
        EditorFixture fx;
        fx.form.Unload();
        QCoreApplication::processEvents();
        QVERIFY(drafts::writeDraftFile(pathOf(AdmissionId, FrontName), contents).isEmpty());
        Answering yes(vbYes);
        fx.form.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&fx.form));
        QCoreApplication::processEvents();
        fx.form.writeDraftsNow();
        QVERIFY(yes.asked.isEmpty());
        QCOMPARE(fx.form.blnDirty, False);
        QVERIFY(!hasDraft(AdmissionId, FrontName));
    }

    // A draft is offered whatever the stored image's time says (two workstations' clocks and a
    // column's precision decide nothing); when the stored image is newer, the question says when
    // and by whom it was saved.
    void draftAgainstTheStoredImage_data() {
        QTest::addColumn<int>("storedMinutesAfterDraft");
        QTest::addColumn<bool>("toldNewer");
        QTest::newRow("stored before the draft") << -60 << false;
        QTest::newRow("stored after the draft") << 30 << true;
        QTest::newRow("stored in the same minute") << 0 << false;
    }
    void draftAgainstTheStoredImage() {
        QFETCH(int, storedMinutesAfterDraft);
        QFETCH(bool, toldNewer);
        TestDatabase db;
        QVERIFY2(db.error.isEmpty(), qPrintable(db.error));
        lendDatabase(db);
        const QDateTime drafted = QDateTime::currentDateTime().addSecs(-2 * 3600);
        const QDateTime storedAt = drafted.addSecs(storedMinutesAfterDraft * 60);
        QImage stored(1000, 752, QImage::Format_RGB32);
        stored.fill(Qt::white);
        QVERIFY(storeImage(db, AdmissionId, FrontName, stored));
        QVERIFY(db.run(QStringLiteral("UPDATE patient_data.tbpatientimage SET TransDate = ?"),
                       {storedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}));

        // A department that loads nothing: only the draft decides what the canvas shows.
        EditorFixture fx(QStringLiteral("XX"));
        fx.form.Unload();
        QCoreApplication::processEvents();
        drafts::Draft draft{AdmissionId, FrontName, drafted.toUTC(),
                            True,        False,     QImage(1000, 752, QImage::Format_RGB32)};
        draft.raster.fill(Qt::red);
        QVERIFY(drafts::writeDraftFile(pathOf(AdmissionId, FrontName), drafts::encodeDraft(draft))
                    .isEmpty());
        Answering yes(vbYes);
        fx.form.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&fx.form));
        QCoreApplication::processEvents();
        QCOMPARE(yes.asked.size(), 1);
        const QString prompt = yes.asked.first().prompt;
        QCOMPARE(prompt.contains(QStringLiteral("stored image is newer")), toldNewer);
        QCOMPARE(prompt.contains(QStringLiteral("by DR-1")), toldNewer);
        QCOMPARE(prompt.contains(QStringLiteral("saved at ") +
                                 storedAt.toString(QStringLiteral("d MMM yyyy HH:mm"))),
                 toldNewer);
        QCOMPARE(fx.form.Picture1->raster(), draft.raster);
        QCOMPARE(fx.form.blnChangedFB, True);
    }

    // Escape or the close box on the restore question keeps the drafts, untouched by the window
    // that opened without them, and the next opening asks again; only No discards.
    void unansweredQuestionKeepsTheDrafts_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("close box") << "close box";
    }
    void unansweredQuestionKeepsTheDrafts() {
        QFETCH(QString, how);
        EditorFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        const QImage opened = f.Picture1->raster().copy();
        drag(f.Picture1, {{1500, 1500}, {6000, 3000}});
        const QImage drawn = f.Picture1->raster().copy();
        {
            DismissingRealBoxes dismiss(how);
            reopen(fx);
            QTRY_COMPARE(dismiss.answered, 1);
            QCoreApplication::processEvents();
            QCOMPARE(f.Picture1->raster(), opened);
            QCOMPARE(f.blnDirty, False);
            // Nothing unsaved in this showing: closing it would remove its drafts, but not this
            // one.
            f.writeDraftsNow();
            QVERIFY(hasDraft(AdmissionId, FrontName));
            reopen(fx);
            QTRY_COMPARE(dismiss.answered, 2);
        }
        Answering yes(vbYes);
        reopen(fx);
        QCOMPARE(yes.asked.size(), 1);
        QCOMPARE(f.Picture1->raster(), drawn);
    }

    // A clear not saved when the window went: the next opening offers it, and restoring gives
    // the cleared view, marked cleared and not changed, so Save deletes the stored image.
    void unsavedClearSurvivesACrash() {
        TestDatabase db;
        QVERIFY2(db.error.isEmpty(), qPrintable(db.error));
        lendDatabase(db);
        QImage stored(1000, 752, QImage::Format_RGB32);
        stored.fill(Qt::blue);
        QVERIFY(storeImage(db, AdmissionId, FrontName, stored));
        // A department that loads nothing: only the draft decides what the canvas shows.
        EditorFixture fx(QStringLiteral("XX"));
        frmAnatomicalDiagram& f = fx.form;
        drag(f.Picture1, {{1500, 1500}, {6000, 3000}});
        QTest::mouseClick(f.cmdClear, Qt::LeftButton);
        const QImage cleared = f.Picture1->raster().copy();
        Answering yes(vbYes);
        reopen(fx);
        QCOMPARE(yes.asked.size(), 1);
        QCOMPARE(f.Picture1->raster(), cleared);
        QCOMPARE(f.blnClearedFB, True);
        QCOMPARE(f.blnChangedFB, False);
        QCOMPARE(f.blnDirty, True);
        QTest::mouseClick(f.cmdSave, Qt::LeftButton);
        QVERIFY(
            db.rows(QStringLiteral("SELECT 1 FROM patient_data.tbpatientimage WHERE FileName = ?"),
                    {FrontName})
                .isEmpty());
    }

    // The note being typed is unsaved drawing: its draft holds exactly the pixels its stamp
    // makes, also when nothing else on the canvas is unsaved.
    void draftHoldsTheNoteBeingTyped() {
        TestDatabase db;
        QVERIFY2(db.error.isEmpty(), qPrintable(db.error));
        lendDatabase(db);
        EditorFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        QTest::mouseClick(f.btnText1, Qt::LeftButton);
        QTest::mouseClick(f.Picture1, Qt::LeftButton, {}, EditorFixture::at(3000, 3000));
        QTest::mouseClick(f.cmdSave, Qt::LeftButton); // the empty label stays, nothing unsaved
        QCOMPARE(f.blnDirty, False);
        QVERIFY(f.lblText);
        QTest::keyClicks(f.Picture1, QStringLiteral("Bruise"));
        f.writeDraftsNow();
        const auto draft =
            drafts::decodeDraft(*drafts::readDraftFile(draftOf(AdmissionId, FrontName)));
        QVERIFY(draft);
        QCOMPARE(draft->changed, True);
        QVERIFY(draft->raster != f.Picture1->raster());
        // The stamp the physician would make now gives the same pixels.
        QTest::mouseClick(f.Picture1, Qt::LeftButton, {}, EditorFixture::at(9000, 9000));
        QCOMPARE(f.Picture1->raster(), draft->raster);
    }

    // A canvas whose last save failed keeps its draft when Exit is answered No: the only copy of
    // the drawing is not thrown away because the database was down. A canvas without a failed
    // save is discarded as before.
    void exitNoAfterAFailedSaveKeepsTheDraft() {
        TestDatabase db;
        QVERIFY2(db.error.isEmpty(), qPrintable(db.error));
        lendDatabase(db);
        // A department that loads nothing: only the draft decides what the canvas shows.
        EditorFixture fx(QStringLiteral("XX"));
        frmAnatomicalDiagram& f = fx.form;
        drag(f.Picture1, {{1500, 1500}, {6000, 3000}});
        const QImage drawn = f.Picture1->raster().copy();
        QVERIFY(db.run(QStringLiteral("DROP TABLE patient_data.tbpatientimage")));
        {
            Answering ok(vbOK);
            QTest::mouseClick(f.cmdSave, Qt::LeftButton);
            QCOMPARE(ok.asked.size(), 1);
        }
        QTest::mouseClick(f.cmdSide, Qt::LeftButton);
        drag(f.Picture2, {{1500, 1500}, {6000, 3000}});
        {
            Answering no(vbNo);
            QTest::mouseClick(f.cmdExit, Qt::LeftButton);
            QCoreApplication::processEvents();
            QVERIFY(!f.isLoaded());
        }
        QVERIFY(hasDraft(AdmissionId, FrontName));
        QVERIFY(!hasDraft(AdmissionId, SideName));
        Answering yes(vbYes);
        f.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCoreApplication::processEvents();
        QCOMPARE(yes.asked.size(), 1);
        QCOMPARE(f.Picture1->raster(), drawn);
    }

    // Another admission's draft is never shown, and is left for that admission.
    void otherAdmissionsDraftIsNotShown() {
        EditorFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        drag(f.Picture1, {{1500, 1500}, {6000, 3000}});
        // The host changing the admission while the window is open changes nothing here.
        objAD()->mvarIdNum = QStringLiteral("B-OTHER-2");
        f.writeDraftsNow();
        QVERIFY(hasDraft(AdmissionId, FrontName));
        QVERIFY(!hasDraft(QStringLiteral("B-OTHER-2"), FrontName));
        f.Unload();
        QCoreApplication::processEvents();
        QVERIFY(!f.isLoaded());

        Answering yes(vbYes);
        objAD()->mvarIdNum = QStringLiteral("B-OTHER-2");
        f.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCoreApplication::processEvents();
        QVERIFY(yes.asked.isEmpty());
        QVERIFY(hasDraft(AdmissionId, FrontName));
        // A draft file renamed to another admission's name is not shown either.
        f.Unload();
        QCoreApplication::processEvents();
        QVERIFY(!f.isLoaded());
        QVERIFY(QFile::rename(draftOf(AdmissionId, FrontName),
                              pathOf(QStringLiteral("B-OTHER-2"), FrontName)));
        f.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCoreApplication::processEvents();
        QVERIFY(yes.asked.isEmpty());
    }

    // Two windows of one admission: a window opened while another is open offers none of the
    // other's drafts and, closing untouched, leaves them; two unsaved windows keep a draft each.
    // When both went without saving, the next opening asks about the latest window's drawing,
    // saying when that window was opened, and keeps the other's draft of the same canvas for the
    // opening after.
    void eachWindowKeepsItsOwnDraft() {
        TestDatabase db;
        QVERIFY2(db.error.isEmpty(), qPrintable(db.error));
        lendDatabase(db);
        EditorFixture fx;
        frmAnatomicalDiagram& first = fx.form;
        const QDateTime firstOpened = QDateTime::currentDateTime();
        drag(first.Picture1, {{1500, 1500}, {6000, 3000}});
        const QImage drawnFirst = first.Picture1->raster().copy();
        first.writeDraftsNow();
        const QString firstDraft = first.draftFileOf(first.Picture1);
        QVERIFY(QFile::exists(firstDraft));
        {
            Scripted none({});
            frmAnatomicalDiagram untouched;
            show(untouched);
            QVERIFY(none.asked.isEmpty());
            untouched.Unload();
            QCoreApplication::processEvents();
        }
        QVERIFY(QFile::exists(firstDraft));

        frmAnatomicalDiagram second;
        show(second);
        QTest::qWait(20); // a later drawing by the clock
        drag(second.Picture1, {{9000, 6000}, {12000, 9000}});
        const QImage drawnSecond = second.Picture1->raster().copy();
        second.writeDraftsNow();
        QCOMPARE(draftsOf(AdmissionId, FrontName).size(), 2);
        QCOMPARE(drafts::decodeDraft(*drafts::readDraftFile(firstDraft))->raster, drawnFirst);
        second.Unload();
        QCoreApplication::processEvents();
        first.Unload();
        QCoreApplication::processEvents();

        Scripted yes({vbYes, vbYes});
        show(first);
        QCOMPARE(yes.asked.size(), 1);
        QVERIFY2(
            yes.asked.first().prompt.contains(QStringLiteral("the window opened at ") +
                                              firstOpened.toString(QStringLiteral("d MMM yyyy"))),
            qPrintable(yes.asked.first().prompt));
        QCOMPARE(first.Picture1->raster(), drawnSecond);
        // The restored drawing is now this window's draft; the first window's draft waits.
        first.writeDraftsNow();
        const QStringList left = draftsOf(AdmissionId, FrontName);
        QCOMPARE(left.size(), 2);
        QVERIFY(left.contains(firstDraft));
        QVERIFY(left.contains(first.draftFileOf(first.Picture1)));
    }

    // An opening sweeps the claims nobody holds (a window that ended without closing) and leaves
    // a claim another window holds, its own claim, and every other file of the folder.
    void openingSweepsAbandonedClaimsOnly() {
        objAD()->mvarDepartment = QStringLiteral("XX");
        EditorFixture::removeDrafts();
        QVERIFY(QDir().mkpath(folder()));
        const auto make = [](const QString& name) {
            QFile file(folder() + QLatin1Char('/') + name);
            return file.open(QIODevice::WriteOnly) ? file.fileName() : QString();
        };
        const QString abandoned = make(QStringLiteral("abandoned.window"));
        const QString shouted = make(QStringLiteral("SHOUTED.WINDOW"));
        const QString held = make(QStringLiteral("held.window"));
        const QString other = make(QStringLiteral("notes.window.txt"));
        const QString draft = make(QStringLiteral("A-1@F.draft"));
        const int holder = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(holder >= 0);
        const auto closeHolder = qScopeGuard([holder] { ::close(holder); });
        QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);

        frmAnatomicalDiagram form;
        show(form);
        QVERIFY(!QFile::exists(abandoned));
        QVERIFY(!QFile::exists(shouted));
        QVERIFY(QFile::exists(held));
        QVERIFY(QFile::exists(other));
        QVERIFY(QFile::exists(draft));
        const QStringList claims =
            QDir(folder()).entryList({QStringLiteral("*.window")}, QDir::Files | QDir::Hidden);
        QCOMPARE(claims.size(), 2); // the held one and the window's own
        form.Unload();
        QCoreApplication::processEvents();
        QCOMPARE(QDir(folder()).entryList({QStringLiteral("*.window")}, QDir::Files),
                 QStringList{QStringLiteral("held.window")});
        EditorFixture::removeDrafts();
    }

    // A draft named and written as before each window kept its own is offered and restored, and
    // goes once the window's own draft holds the drawing.
    void earlierFormatDraftIsOffered() {
        EditorFixture fx(QStringLiteral("XX"));
        fx.form.Unload();
        QCoreApplication::processEvents();
        drafts::Draft old{AdmissionId, FrontName, QDateTime::currentDateTimeUtc(),
                          True,        False,     filled(Qt::red)};
        QVERIFY(drafts::writeDraftFile(pathOf(AdmissionId, FrontName),
                                       drafts::encodeFirstFormatDraft(old))
                    .isEmpty());
        Scripted yes({vbYes});
        show(fx.form);
        QCOMPARE(yes.asked.size(), 1);
        QVERIFY(yes.asked.first().prompt.contains(QStringLiteral("the editor last closed")));
        QCOMPARE(fx.form.Picture1->raster(), old.raster);
        QCOMPARE(fx.form.blnChangedFB, True);
        fx.form.writeDraftsNow();
        QCOMPARE(draftsOf(AdmissionId, FrontName),
                 QStringList{fx.form.draftFileOf(fx.form.Picture1)});
    }

    // A draft whose question was dismissed, then a save of the canvas: a draft holding drawing
    // the save did not is offered again, with the stored image's change, and its save asks
    // before replacing; one whose drawing is all in the save ends with the save.
    void dismissedDraftAndALaterSave_data() {
        QTest::addColumn<bool>("draftDrawnAgain");
        QTest::newRow("other drawing saved") << false;
        QTest::newRow("its drawing saved with more") << true;
    }
    void dismissedDraftAndALaterSave() {
        QFETCH(bool, draftDrawnAgain);
        TestDatabase db;
        QVERIFY2(db.error.isEmpty(), qPrintable(db.error));
        lendDatabase(db);
        EditorFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        const QList<QPointF> stroke{{1500, 1500}, {6000, 3000}};
        drag(f.Picture1, stroke);
        const QImage draftDrawing = f.Picture1->raster().copy();
        {
            DismissingRealBoxes dismiss(QStringLiteral("Escape"));
            reopen(fx);
            QTRY_COMPARE(dismiss.answered, 1);
            QCoreApplication::processEvents();
        }
        if (draftDrawnAgain) {
            drag(f.Picture1, stroke);
        }
        drag(f.Picture1, {{9000, 6000}, {12000, 9000}});
        {
            Scripted none({});
            QTest::mouseClick(f.cmdSave, Qt::LeftButton);
            QVERIFY(none.asked.isEmpty());
            QTest::mouseClick(f.cmdExit, Qt::LeftButton);
            QCoreApplication::processEvents();
            QVERIFY(!f.isLoaded());
        }
        const QByteArray saved =
            db.rows(QStringLiteral("SELECT PatImage FROM patient_data.tbpatientimage"))
                .value(0)
                .value(0)
                .toByteArray();
        QVERIFY(!saved.isEmpty());

        Scripted answers({vbYes, vbNo});
        show(f);
        if (draftDrawnAgain) {
            QVERIFY(answers.asked.isEmpty());
            QVERIFY(draftsOf(AdmissionId, FrontName).isEmpty());
            return;
        }
        QCOMPARE(answers.asked.size(), 1);
        QVERIFY2(answers.asked.first().prompt.contains(QStringLiteral("stored image is newer")),
                 qPrintable(answers.asked.first().prompt));
        QCOMPARE(f.Picture1->raster(), draftDrawing);
        QTest::mouseClick(f.cmdSave, Qt::LeftButton);
        QCOMPARE(answers.asked.size(), 2);
        QCOMPARE(answers.asked.at(1).buttons & 0xF, vbYesNo);
        // No keeps the saved drawing stored and the restored one in the window.
        QCOMPARE(db.rows(QStringLiteral("SELECT PatImage FROM patient_data.tbpatientimage"))
                     .value(0)
                     .value(0)
                     .toByteArray(),
                 saved);
        QCOMPARE(f.blnChangedFB, True);
    }

    // A restored draft carries the stored row it was drawn over. Stored since by another
    // workstation, whatever its clock says, the question tells so and Save asks before
    // replacing (No stores nothing); unchanged, Save stores the drawing without a question. The
    // window went by a crash, or by Exit's No after the replace question was declined.
    void restoredDraftOverAnotherSave_data() {
        QTest::addColumn<bool>("savedSince");
        QTest::addColumn<int>("clockMinutes"); // the other workstation's clock against ours
        QTest::addColumn<bool>("declinedThenExitNo");
        QTest::addColumn<QString>("otherDoctor"); // empty: same doctor, same TransDate
        QTest::newRow("stored image unchanged") << false << 0 << false << "DR-B";
        QTest::newRow("saved since, clock ahead") << true << 10 << false << "DR-B";
        QTest::newRow("saved since, clock behind") << true << -10 << false << "DR-B";
        QTest::newRow("saved since, same doctor and time") << true << 0 << false << "";
        QTest::newRow("replace declined, Exit No") << true << -10 << true << "DR-B";
    }
    void restoredDraftOverAnotherSave() {
        QFETCH(bool, savedSince);
        QFETCH(int, clockMinutes);
        QFETCH(bool, declinedThenExitNo);
        QFETCH(QString, otherDoctor);
        TestDatabase db;
        QVERIFY2(db.error.isEmpty(), qPrintable(db.error));
        lendDatabase(db);
        QVERIFY(storeImage(db, AdmissionId, FrontName, filled(Qt::blue)));
        EditorFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        QCOMPARE(EditorFixture::pixelAt(f.Picture1, 100, 100), QColor(Qt::blue));
        drag(f.Picture1, {{1500, 1500}, {6000, 3000}});
        const QImage drawn = f.Picture1->raster().copy();
        const QByteArray others = bitmapFile(filled(Qt::green));
        const auto otherSaves = [&] {
            if (otherDoctor.isEmpty()) {
                return db.run(QStringLiteral("UPDATE patient_data.tbpatientimage SET PatImage = ?"),
                              {others});
            }
            return db.run(QStringLiteral("UPDATE patient_data.tbpatientimage SET DoctorID = ?, "
                                         "TransDate = ?, PatImage = ?"),
                          {otherDoctor,
                           QDateTime::currentDateTime()
                               .addSecs(clockMinutes * 60)
                               .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                           others});
        };
        if (declinedThenExitNo) {
            QVERIFY(otherSaves());
            Scripted declined({vbNo, vbNo});
            QTest::mouseClick(f.cmdSave, Qt::LeftButton);
            QTest::mouseClick(f.cmdExit, Qt::LeftButton);
            QCoreApplication::processEvents();
            QCOMPARE(declined.asked.size(), 2);
            QVERIFY(!f.isLoaded());
        } else {
            f.Unload();
            if (savedSince) {
                QVERIFY(otherSaves());
            }
        }
        QCoreApplication::processEvents();

        Scripted answers({vbYes, vbNo});
        show(f);
        QCOMPARE(answers.asked.size(), 1);
        const QString offer = answers.asked.first().prompt;
        QCOMPARE(offer.contains(QStringLiteral("stored image is newer")), savedSince);
        const QString by = QStringLiteral("by ") + (otherDoctor.isEmpty() ? "DR-1" : otherDoctor);
        QCOMPARE(offer.contains(by), savedSince);
        QCOMPARE(f.Picture1->raster(), drawn);
        QTest::mouseClick(f.cmdSave, Qt::LeftButton);
        const QByteArray storedNow =
            db.rows(QStringLiteral("SELECT PatImage FROM patient_data.tbpatientimage"))
                .value(0)
                .value(0)
                .toByteArray();
        if (savedSince) {
            QCOMPARE(answers.asked.size(), 2);
            QVERIFY2(answers.asked.at(1).prompt.contains(by),
                     qPrintable(answers.asked.at(1).prompt));
            QCOMPARE(storedNow, others);
            QCOMPARE(f.blnChangedFB, True);
        } else {
            QCOMPARE(answers.asked.size(), 1);
            QCOMPARE(QImage::fromData(storedNow).convertToFormat(QImage::Format_RGB32), drawn);
            QCOMPARE(f.blnChangedFB, False);
        }
    }

    // The writer does, for each file, the last thing it was asked for, in order.
    void writerKeepsTheLastRequest_data() {
        QTest::addColumn<QString>("requests"); // w<n>: write draft n, r: remove
        QTest::addColumn<int>("expected");     // the draft left, 0 for none
        QTest::newRow("write") << "w1" << 1;
        QTest::newRow("rewrite") << "w1 w2 w3" << 3;
        QTest::newRow("write then remove") << "w1 w2 r" << 0;
        QTest::newRow("remove then write") << "w1 r w2" << 2;
    }
    void writerKeepsTheLastRequest() {
        QFETCH(QString, requests);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.draft"));
        drafts::DraftWriter writer;
        for (int round = 0; round < 20; ++round) {
            for (const QString& request : requests.split(QLatin1Char(' '))) {
                if (request == QLatin1String("r")) {
                    writer.remove(path);
                } else {
                    QImage raster(64, 48, QImage::Format_RGB32);
                    raster.fill(Qt::white);
                    writer.write(path, {AdmissionId, request.mid(1),
                                        QDateTime::currentDateTimeUtc(), True, False, raster});
                }
            }
            writer.waitForAll();
            const auto contents = drafts::readDraftFile(path);
            if (expected == 0) {
                QVERIFY(!contents);
            } else {
                QVERIFY(contents);
                const auto draft = drafts::decodeDraft(*contents);
                QVERIFY(draft);
                QCOMPARE(draft->fileName, QString::number(expected));
            }
            QFile::remove(path);
        }
    }

    // Names from the host, however hostile, make one file inside the drafts folder.
    void hostileNamesStayInTheFolder_data() {
        QTest::addColumn<QString>("admission");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("parent folders") << "../../.."
                                        << "../../etc/passwd";
        QTest::newRow("absolute") << "/tmp/x"
                                  << "/etc/passwd";
        QTest::newRow("backslashes") << "..\\..\\x"
                                     << "C:\\Windows\\win.ini";
        QTest::newRow("dots") << "."
                              << "..";
        QTest::newRow("nul and newline") << QString::fromLatin1("a\0b", 3) << "x\ny";
        QTest::newRow("very long") << QString(300, 'A') << QString(5000, QChar(0x00E9));
    }
    void hostileNamesStayInTheFolder() {
        QFETCH(QString, admission);
        QFETCH(QString, fileName);
        const QString path = drafts::draftPath(folder(), admission, fileName);
        const QFileInfo info(path);
        QCOMPARE(info.absolutePath(), QFileInfo(folder()).absoluteFilePath());
        QVERIFY(info.fileName().size() < 255);
        QVERIFY(info.fileName().endsWith(QStringLiteral(".draft")));
        QVERIFY(path != drafts::draftPath(folder(), admission + QLatin1Char('x'), fileName));
    }
};

QTEST_MAIN(TstDrafts)
#include "tst_drafts.moc"
