// Undo and redo on the editor's canvases, driven with real pointer and key events, and the
// bounds of one canvas's history.
#include "support/admissions.h"
#include "support/canvas_input.h"
#include "support/editor_fixture.h"
#include "support/test_database.h"

#include "editor/history/canvas_history.h"
#include "editor/history/changed_pixels.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

#include <malloc.h>

#include <functional>
#include <memory>

using namespace talven;
using namespace talven::toolkit;

namespace {

void click(QWidget* canvas, QPointF twips) {
    QTest::mouseClick(canvas, Qt::LeftButton, {}, EditorFixture::at(twips.x(), twips.y()));
}
// Press, drag through the points, release: one freehand stroke or one straight line.
struct Flags {
    VBBoolean changed;
    VBBoolean cleared;
    bool operator==(const Flags&) const = default;
};

// An open editor on white canvases, with keys typed on its window the way a keyboard does.
struct HistoryFixture : EditorFixture {
    explicit HistoryFixture(const QString& department = QStringLiteral("ER"))
        : EditorFixture(department) {
        form.Timer1->setEnabled(false);
        whiten(form.Picture1);
        whiten(form.Picture2);
    }
    void ctrl(Qt::Key key, Qt::KeyboardModifiers more = {}) {
        QTest::keyClick(form.windowHandle(), key, Qt::ControlModifier | more);
    }
    void undo() { ctrl(Qt::Key_Z); }
    void redo() { ctrl(Qt::Key_Z, Qt::ShiftModifier); }
    void redoY() { ctrl(Qt::Key_Y); }
    void type(const QString& text) {
        for (const QChar ch : text) {
            QTest::sendKeyEvent(QTest::Click, form.windowHandle(), Qt::Key_unknown, QString(ch),
                                Qt::NoModifier);
        }
    }
    PictureBox* shown() { return form.Picture1->Visible() ? form.Picture1 : form.Picture2; }
    Flags flags() {
        return shown() == form.Picture1 ? Flags{form.blnChangedFB, form.blnClearedFB}
                                        : Flags{form.blnChangedSide, form.blnClearedSide};
    }
    QImage image(PictureBox* canvas) { return canvas->raster().copy(); }

    // One action of the given kind on the shown canvas.
    void act(const QString& kind) {
        PictureBox* canvas = shown();
        if (kind == QLatin1String("pencil")) {
            QTest::mouseClick(form.btnRed1, Qt::LeftButton);
            QTest::mouseClick(form.btnPencil1, Qt::LeftButton);
            drag(canvas, {{1500, 1500}, {4500, 2250}, {6000, 6000}, {9000, 4500}});
        } else if (kind == QLatin1String("eraser")) {
            QTest::mouseClick(form.btnEraser1, Qt::LeftButton);
            form.cmdDot(7)->click();
            drag(canvas, {{1200, 3000}, {7500, 3000}});
        } else if (kind == QLatin1String("line")) {
            QTest::mouseClick(form.btnLine, Qt::LeftButton);
            drag(canvas, {{600, 600}, {3000, 9000}, {12000, 7500}});
        } else if (kind == QLatin1String("text")) {
            QTest::mouseClick(form.btnText1, Qt::LeftButton);
            click(canvas, {6000, 1500});
            type(QStringLiteral("Contusion"));
            click(canvas, {600, 600});
        } else if (kind == QLatin1String("clear")) {
            QTest::mouseClick(form.cmdClear, Qt::LeftButton);
        }
    }
};

} // namespace

class TstHistory : public QObject {
    Q_OBJECT
private slots:
    // Runs also after a failed test: the next test must not find this one's user object.
    void cleanup() { objAD()->setUser(nullptr); }

    // Every kind of action, on either canvas: undo brings back the exact pixels and flags from
    // before it, redo those after it, and the other canvas is never touched.
    void undoAndRedoEachAction_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("side");
        QTest::addColumn<QString>("department");
        for (const bool side : {false, true}) {
            const char* canvas = side ? "side" : "front";
            for (const char* kind : {"pencil", "eraser", "line", "text", "clear"}) {
                QTest::addRow("%s %s", kind, canvas) << kind << side << "ER";
            }
            // Elsewhere a clear leaves the canvas blank instead of painting the template.
            QTest::addRow("clear blank %s", canvas) << "clear" << side << "XX";
        }
    }
    void undoAndRedoEachAction() {
        QFETCH(QString, kind);
        QFETCH(bool, side);
        QFETCH(QString, department);
        HistoryFixture fx(department);
        QVERIFY(fx.ok);
        frmAnatomicalDiagram& f = fx.form;
        if (side) {
            QTest::mouseClick(f.cmdSide, Qt::LeftButton);
        }
        PictureBox* canvas = fx.shown();
        PictureBox* other = side ? f.Picture1 : f.Picture2;
        // Black marks first, for the eraser to erase and the clear to clear.
        QTest::mouseClick(f.btnPencil1, Qt::LeftButton);
        f.cmdDot(7)->click();
        drag(canvas, {{900, 3000}, {9000, 3000}});
        drag(other, {{900, 6000}, {9000, 6000}});
        const QImage otherImage = fx.image(other);
        const QImage before = fx.image(canvas);
        const Flags flagsBefore = fx.flags();

        fx.act(kind);
        const QImage after = fx.image(canvas);
        const Flags flagsAfter = fx.flags();
        QVERIFY2(after != before, "the action changed nothing");

        fx.undo();
        QCOMPARE(fx.image(canvas), before);
        QCOMPARE(fx.flags(), flagsBefore);
        QCOMPARE(f.blnDirty, True);
        fx.redo();
        QCOMPARE(fx.image(canvas), after);
        QCOMPARE(fx.flags(), flagsAfter);
        fx.undo();
        fx.redoY();
        QCOMPARE(fx.image(canvas), after);
        QCOMPARE(fx.image(other), otherImage);
    }

    // Clear's undo gives back the flags it found, whether the canvas had been drawn on or not.
    void undoOfClearRestoresFlags() {
        HistoryFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        const QImage opened = fx.image(f.Picture1);
        QTest::mouseClick(f.cmdClear, Qt::LeftButton);
        QCOMPARE(fx.flags(), (Flags{False, True}));
        fx.undo();
        QCOMPARE(fx.flags(), (Flags{False, False}));
        QCOMPARE(f.blnDirty, True); // Exit still asks
        QCOMPARE(fx.image(f.Picture1), opened);

        fx.act(QStringLiteral("pencil"));
        QTest::mouseClick(f.cmdClear, Qt::LeftButton);
        QTest::mouseClick(f.cmdClear, Qt::LeftButton); // a second clear is an action of its own
        fx.undo();
        QCOMPARE(fx.flags(), (Flags{False, True}));
        fx.undo();
        QCOMPARE(fx.flags(), (Flags{True, False}));
        fx.redo();
        QCOMPARE(fx.flags(), (Flags{False, True}));
    }

    // Undo steps back through the actions one by one; an action after an undo drops what could
    // have been redone; each canvas keeps its own history through view switches.
    void historyOrderAndViews() {
        HistoryFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        const QImage empty = fx.image(f.Picture1);
        drag(f.Picture1, {{1500, 1500}, {6000, 1500}});
        const QImage one = fx.image(f.Picture1);
        drag(f.Picture1, {{1500, 4500}, {6000, 4500}});
        const QImage two = fx.image(f.Picture1);

        QTest::mouseClick(f.cmdSide, Qt::LeftButton);
        const QImage sideEmpty = fx.image(f.Picture2);
        drag(f.Picture2, {{3000, 3000}, {3000, 9000}});
        fx.undo();
        QCOMPARE(fx.image(f.Picture2), sideEmpty);
        QCOMPARE(fx.image(f.Picture1), two);
        fx.undo(); // nothing more to undo on the side canvas
        QCOMPARE(fx.image(f.Picture2), sideEmpty);

        QTest::mouseClick(f.cmdFrontBack, Qt::LeftButton);
        fx.undo();
        fx.undo();
        QCOMPARE(fx.image(f.Picture1), empty);
        fx.redo();
        QCOMPARE(fx.image(f.Picture1), one);
        drag(f.Picture1, {{9000, 1500}, {9000, 6000}});
        const QImage branched = fx.image(f.Picture1);
        fx.redo(); // the stroke that was undone is gone for good
        QCOMPARE(fx.image(f.Picture1), branched);
        fx.undo();
        QCOMPARE(fx.image(f.Picture1), one);

        QTest::mouseClick(f.cmdSide, Qt::LeftButton);
        fx.redo();
        QVERIFY(fx.image(f.Picture2) != sideEmpty);
    }

    // A label being typed is no action, and Ctrl+Z while typing types nothing into it.
    void typingIsNoAction() {
        HistoryFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        drag(f.Picture1, {{1500, 1500}, {6000, 1500}});
        const QImage stroked = fx.image(f.Picture1);
        QTest::mouseClick(f.btnText1, Qt::LeftButton);
        click(f.Picture1, {6000, 6000});
        fx.type(QStringLiteral("ab"));
        QVERIFY(f.lblText);
        Label* label = f.lblText;

        fx.undo(); // undoes the stroke, not the typing
        QCOMPARE(label->Caption(), QStringLiteral("ab"));
        QCOMPARE(f.lblText, label);
        QVERIFY(fx.image(f.Picture1) != stroked);
        fx.type(QStringLiteral("c"));
        click(f.Picture1, {600, 600});
        QCOMPARE(label->Caption(), QStringLiteral("abc"));
        const QImage stamped = fx.image(f.Picture1);
        fx.undo();
        fx.redo();
        QCOMPARE(fx.image(f.Picture1), stamped);
    }

    // Save, Clear, Save (the stored image is deleted), undo: the drawing is back and counts as
    // changed, so the next Save stores it again instead of leaving the admission without one.
    void undoOfASavedClearIsStoredAgain() {
        TestDatabase db;
        QVERIFY2(db.error.isEmpty(), qPrintable(db.error));
        lendDatabase(db);
        HistoryFixture fx;
        frmAnatomicalDiagram& f = fx.form;
        fx.act(QStringLiteral("pencil"));
        const QImage drawn = fx.image(f.Picture1);
        const QString rows = QStringLiteral(
            "SELECT PatImage FROM patient_data.tbpatientimage WHERE IDNum = ? AND FileName = ?");
        const QVariantList key{QStringLiteral("A-TEST-1"), QStringLiteral("FB_test")};
        f.cmdSave_Click();
        QCOMPARE(db.rows(rows, key).size(), 1);
        QTest::mouseClick(f.cmdClear, Qt::LeftButton); // found the canvas as stored
        QCOMPARE(fx.flags(), (Flags{False, True}));
        f.cmdSave_Click();
        QVERIFY(db.rows(rows, key).isEmpty());

        fx.undo();
        QCOMPARE(fx.image(f.Picture1), drawn);
        QCOMPARE(fx.flags(), (Flags{True, False}));
        f.cmdSave_Click();
        const QList<QVariantList> stored = db.rows(rows, key);
        QCOMPARE(stored.size(), 1);
        QImage image;
        QVERIFY(image.loadFromData(stored.first().first().toByteArray()));
        QCOMPARE(image.convertToFormat(QImage::Format_RGB32), drawn);
    }

    // A new showing of the window starts with no history.
    void historyGoesWithTheWindow() {
        QImage drawnOn;
        {
            HistoryFixture fx;
            drag(fx.form.Picture1, {{1500, 1500}, {6000, 1500}});
        }
        HistoryFixture fx;
        const QImage opened = fx.image(fx.form.Picture1);
        fx.undo();
        QCOMPARE(fx.image(fx.form.Picture1), opened);
        QCOMPARE(fx.form.blnDirty, False);
    }

    // An action on a canvas copies only the tiles it draws on, as it draws: whatever it draws,
    // wherever on the canvas, undo and redo give back the exact rasters, and what it keeps is no
    // more than a copy of the whole raster taken at its start would have kept.
    void drawingOnAWatchedCanvas_data() {
        using Draw = std::function<void(PictureBox&)>;
        QTest::addColumn<Draw>("draw");
        // Pixels 0..999 across (the last tile column is half a tile), 0..751 down.
        QTest::addRow("stroke across tile borders") << Draw([](PictureBox& c) {
            c.setForeColor(vbRed);
            c.setDrawWidth(8);
            const QList<QPointF> path{{237, 237}, {245, 250}, {271, 239}, {272, 300},
                                      {600, 305}, {640, 200}, {641, 201}, {641, 201}};
            for (qsizetype i = 1; i < path.size(); ++i) {
                c.Line(float(path[i].x() * 15), float(path[i].y() * 15),
                       float(path[i - 1].x() * 15), float(path[i - 1].y() * 15));
            }
        });
        QTest::addRow("stroke to the far edges") << Draw([](PictureBox& c) {
            c.setForeColor(vbBlack);
            c.setDrawWidth(5);
            c.Line(0, 0, 0, 0);
            c.Line(14985, 0, 14000, 11265);
            c.Line(14000, 11265, 0, 11265);
        });
        QTest::addRow("eraser") << Draw([](PictureBox& c) {
            c.setForeColor(vbWhite);
            c.setDrawWidth(8);
            c.Line(300, 4500, 12000, 4600);
        });
        QTest::addRow("line") << Draw([](PictureBox& c) {
            c.setForeColor(vbRed);
            c.setDrawWidth(2);
            c.Line(600, 600, 13000, 9000);
        });
        QTest::addRow("text") << Draw([](PictureBox& c) {
            c.setForeColor(vbBlack);
            c.setCurrentX(14500);
            c.setCurrentY(6000);
            c.Print(QStringLiteral("Contusion at the edge"));
        });
        QTest::addRow("clear") << Draw([](PictureBox& c) { c.setBackColor(vbBlack); });
        QTest::addRow("picture painted") << Draw([](PictureBox& c) {
            QImage picture(40, 30, QImage::Format_RGB32);
            picture.fill(Qt::blue);
            c.PaintPicture(StdPicture(picture), 7000, 3000, 1500, 900);
        });
        QTest::addRow("pixels restored") << Draw([](PictureBox& c) {
            QImage pixels(33, 17, QImage::Format_RGB32);
            pixels.fill(Qt::green);
            c.restorePixels(pixels, QPoint(980, 740));
        });
        QTest::addRow("resized while drawing") << Draw([](PictureBox& c) {
            c.setForeColor(vbRed);
            c.setDrawWidth(4);
            c.Line(1500, 1500, 3000, 3000);
            c.Move(0, 0, 12000, 9000);
            c.Line(3000, 3000, 9000, 3000);
        });
    }
    void drawingOnAWatchedCanvas() {
        QFETCH(std::function<void(PictureBox&)>, draw);
        // Canvases with marks of their own, for the eraser to erase: one watched by its action,
        // one whose action copies the whole raster at its start.
        PictureBox watched(nullptr);
        PictureBox copiedWhole(nullptr);
        for (PictureBox* canvas : {&watched, &copiedWhole}) {
            canvas->Move(0, 0, 15000, 11280);
            canvas->setBackColor(vbWhite);
            canvas->setForeColor(vbBlack);
            canvas->setDrawWidth(6);
            canvas->Line(0, 4550, 15000, 4550);
            canvas->Line(7500, 0, 7500, 11280);
        }
        const QImage before = watched.raster().copy();
        history::CanvasHistory history;
        history::CanvasHistory wholeHistory;
        history.begin(watched, {});
        wholeHistory.begin(copiedWhole.raster(), {});
        draw(watched);
        draw(copiedWhole);
        history.commit(watched.raster());
        wholeHistory.commit(copiedWhole.raster());
        const QImage after = watched.raster().copy();
        QVERIFY(after != before);
        QCOMPARE(copiedWhole.raster(), after);
        QVERIFY2(
            history.bytes() <= wholeHistory.bytes(),
            qPrintable(QStringLiteral("%1 > %2").arg(history.bytes()).arg(wholeHistory.bytes())));

        QVERIFY(history.undo(watched));
        QVERIFY(wholeHistory.undo(copiedWhole));
        QCOMPARE(watched.raster(), copiedWhole.raster());
        // A canvas resized meanwhile keeps its new size, with the old pixels from the top left.
        if (watched.raster().size() == before.size()) {
            QCOMPARE(watched.raster(), before);
        }
        QVERIFY(history.redo(watched));
        QCOMPARE(watched.raster(), after);
    }

    // Many large strokes: the kept pixels stay under the limit, the oldest go first, and what
    // is kept still undoes exactly.
    void capDropsOldestActions() {
        constexpr qsizetype Limit = 32 * 1024 * 1024;
        history::CanvasHistory history(Limit);
        PictureBox canvas(nullptr);
        canvas.Move(0, 0, 15000, 11280);
        // A background of noise, which the kept pixels cannot be compressed below.
        QImage noise(1000, 752, QImage::Format_RGB32);
        QRandomGenerator random(12);
        for (int y = 0; y < noise.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x) {
                line[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
            }
        }
        canvas.setPicture(StdPicture(noise));
        canvas.setDrawWidth(8);
        std::vector<QImage> states{canvas.raster().copy()};
        constexpr int Strokes = 16;
        for (int i = 0; i < Strokes; ++i) {
            history.begin(canvas.raster(), {});
            canvas.setForeColor(OLE_COLOR(i * 0x050301));
            // A zigzag over the whole canvas: most of its tiles change.
            for (float y = 0; y < 11280; y += 300) {
                canvas.Line(0, y, 15000, y + 150);
            }
            history.commit(canvas.raster());
            states.push_back(canvas.raster().copy());
            QVERIFY(history.bytes() <= Limit);
        }
        const size_t kept = history.undoDepth();
        QVERIFY2(kept > 1 && kept < size_t(Strokes), qPrintable(QString::number(kept)));
        for (size_t undone = 1; undone <= kept; ++undone) {
            QVERIFY(history.undo(canvas));
            QCOMPARE(canvas.raster(), states[Strokes - undone]);
        }
        QVERIFY(!history.undo(canvas));
        QCOMPARE(canvas.raster(), states[Strokes - kept]);
    }

    // The cap counts only what is kept: actions undone and then dropped by a new one no longer
    // count, so under a limit just above three actions, two undone of three and a new one
    // leave two actions.
    void capCountsOnlyKeptActions() {
        QImage mark(64, 64, QImage::Format_RGB32);
        mark.fill(Qt::red);
        const auto act = [&mark](history::CanvasHistory& history, PictureBox& canvas, int n) {
            history.begin(canvas.raster(), {});
            canvas.restorePixels(mark, QPoint(128 * n, 128)); // whole tiles, the same at each place
            history.commit(canvas.raster());
        };
        const auto whiteCanvas = [] {
            auto canvas = std::make_unique<PictureBox>(nullptr);
            canvas->Move(0, 0, 15000, 11280);
            canvas->setBackColor(vbWhite);
            canvas->setPicture(StdPicture());
            return canvas;
        };
        qsizetype one = 0;
        {
            history::CanvasHistory measure;
            auto canvas = whiteCanvas();
            act(measure, *canvas, 0);
            one = measure.bytes();
        }
        QVERIFY(one > 0);
        history::CanvasHistory history(3 * one + 1);
        auto canvas = whiteCanvas();
        for (int n = 0; n < 3; ++n) {
            act(history, *canvas, n);
        }
        QCOMPARE(history.undoDepth(), size_t(3));
        QVERIFY(history.undo(*canvas));
        QVERIFY(history.undo(*canvas));
        act(history, *canvas, 5);
        QCOMPARE(history.undoDepth(), size_t(2));
        QCOMPARE(history.bytes(), 2 * one);
        QVERIFY(!history.canRedo());
    }

    // The cap bounds real memory only as far as what the history counts is what it holds: the
    // allocator's bytes in use grow by about the count over many small strokes, each of which
    // keeps a few compressed patches.
    void countedBytesAreWhatIsHeld() {
        const auto heapInUse = [] {
            const struct mallinfo2 heap = mallinfo2();
            return double(heap.uordblks) + double(heap.hblkhd);
        };
        QImage raster(1000, 752, QImage::Format_RGB32);
        raster.fill(Qt::white);
        QPainter painter(&raster);
        const double before = heapInUse();
        auto history = std::make_unique<history::CanvasHistory>();
        for (int i = 0; i < 2000; ++i) {
            history->begin(raster, {});
            painter.setPen(QPen(QColor::fromHsv(i % 360, 255, 200), 2));
            const QPointF from((i * 37) % 600, (i * 53) % 700);
            for (int k = 0; k < 20; ++k) {
                painter.drawLine(from + QPointF(k * 10, (k % 2) * 6),
                                 from + QPointF(k * 10 + 10, ((k + 1) % 2) * 6));
            }
            history->commit(raster);
        }
        const double growth = heapInUse() - before;
        if (growth <= 0) {
            QSKIP("the allocator reports no bytes in use (a sanitizer's allocator)");
        }
        const double counted = double(history->bytes());
        QVERIFY(counted > 0);
        QVERIFY2(growth <= 1.25 * counted && counted <= 1.25 * growth,
                 qPrintable(QStringLiteral("held %1 bytes, counted %2").arg(growth).arg(counted)));
    }

    // The patches of an action cover the kept tiles that changed and nothing else, in runs of
    // neighbouring changed tiles, however the changes lie in a row of kept tiles; the raster's
    // width is not a whole number of tiles, so the last column is narrow.
    void changedTilesBecomePatches_data() {
        QTest::addColumn<QList<int>>("changedColumns");
        QTest::addColumn<QStringList>("patches");
        QTest::addRow("nothing changed") << QList<int>{} << QStringList{};
        QTest::addRow("first tile") << QList<int>{1} << QStringList{"16,16 16x16"};
        QTest::addRow("last tile, narrow") << QList<int>{9} << QStringList{"144,16 6x16"};
        QTest::addRow("first and last")
            << QList<int>{1, 9} << QStringList{"16,16 16x16", "144,16 6x16"};
        QTest::addRow("a run in the middle") << QList<int>{4, 5, 6} << QStringList{"64,16 48x16"};
        QTest::addRow("every kept tile")
            << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9} << QStringList{"16,16 134x16"};
        QTest::addRow("a tile that was not kept") << QList<int>{0} << QStringList{};
    }
    void changedTilesBecomePatches() {
        QFETCH(QList<int>, changedColumns);
        QFETCH(QStringList, patches);
        QImage raster(150, 48, QImage::Format_RGB32);
        raster.fill(Qt::white);
        history::RasterBefore before(raster);
        // Tiles 1 to 9 of the middle row.
        before.keep(raster, QRect(16, 20, 134, 4));
        const QImage original = raster.copy();
        for (const int column : changedColumns) {
            raster.setPixel(std::min(column * 16 + 15, raster.width() - 1), 16 + column % 16,
                            qRgb(200, 0, 0));
        }
        QStringList found;
        for (const history::PixelPatch& patch : before.changesTo(raster)) {
            found << QStringLiteral("%1,%2 %3x%4")
                         .arg(patch.at.x())
                         .arg(patch.at.y())
                         .arg(patch.before.width())
                         .arg(patch.before.height());
            QCOMPARE(patch.before, original.copy(QRect(patch.at, patch.before.size())));
            QCOMPARE(patch.after, raster.copy(QRect(patch.at, patch.after.size())));
        }
        QCOMPARE(found, patches);
    }

    // After a save the flags an action found no longer describe the stored image: its undo
    // leaves the canvas changed, so the next save writes what the undo brought back.
    void undoAfterSaveMarksChanged() {
        history::CanvasHistory history;
        PictureBox canvas(nullptr);
        canvas.Move(0, 0, 1500, 1500);
        canvas.setBackColor(vbWhite);
        history.begin(canvas.raster(), {False, False});
        canvas.setBackColor(vbBlack);
        history.commitClear(canvas.raster());
        history.noteSaved();
        const auto flags = history.undo(canvas);
        QVERIFY(flags);
        QCOMPARE(flags->changed, True);
        QCOMPARE(flags->cleared, False);
    }
};

QTEST_MAIN(TstHistory)
#include "tst_history.moc"
