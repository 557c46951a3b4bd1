#pragma once

#include "editor/drafts/draft_writer.h"
#include "editor/drafts/window_claim.h"
#include "editor/history/canvas_history.h"
#include "platform/toolkit/colors.h"
#include "platform/toolkit/command_button.h"
#include "platform/toolkit/control_array.h"
#include "platform/toolkit/form.h"
#include "platform/toolkit/frame.h"
#include "platform/toolkit/image_control.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/line_control.h"
#include "platform/toolkit/picture_box.h"
#include "platform/toolkit/shape.h"
#include "platform/toolkit/timer.h"
#include "platform/toolkit/vb_types.h"
#include "storage/stored_row.h"

#include <QAction>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>

namespace talven {

using toolkit::VBBoolean;

// The anatomical diagram editor window: its controls, its state fields and its event handlers.
// The handlers are defined in the folder of the subsystem they belong to (layout, startup,
// tools, drawing, text, selector, views; storage and printing outside editor/).
class frmAnatomicalDiagram : public toolkit::Form {
    Q_OBJECT
public:
    frmAnatomicalDiagram();
    ~frmAnatomicalDiagram() override;

    // The window's client area, in twips.
    static constexpr double ClientWidth = 14985;
    static constexpr double ClientHeight = 11115;

    // ---- Controls (made at each load, destroyed at each unload) ----
    toolkit::PictureBox* Picture1 = nullptr;       // front and back views
    toolkit::PictureBox* Picture2 = nullptr;       // left and right side views
    toolkit::LineControl* Line1 = nullptr;         // line tool preview on Picture1
    toolkit::LineControl* Line2 = nullptr;         // line tool preview on Picture2
    toolkit::ControlArray<toolkit::Label> lblArr;  // text labels on Picture1
    toolkit::ControlArray<toolkit::Label> lblArr1; // text labels on Picture2

    toolkit::PictureBox* Picture3 = nullptr; // tool strip
    toolkit::Label* Label3 = nullptr;
    toolkit::PictureButton* btnEraser1 = nullptr;
    toolkit::PictureButton* btnText1 = nullptr;
    toolkit::PictureButton* btnPencil1 = nullptr;
    toolkit::PictureButton* btnLine = nullptr;
    toolkit::PictureButton* btnRed1 = nullptr;
    toolkit::PictureButton* btnBlack1 = nullptr;
    toolkit::Frame* FraOptDot = nullptr;
    toolkit::ControlArray<toolkit::Shape> shpDot;
    toolkit::Label* lblDot = nullptr;
    toolkit::CommandButton* cmdClear = nullptr;
    toolkit::CommandButton* cmdFrontBack = nullptr;
    toolkit::CommandButton* cmdSide = nullptr;
    toolkit::CommandButton* cmdSave = nullptr;
    toolkit::CommandButton* cmdPrintFrontBack = nullptr;
    toolkit::CommandButton* cmdSavePrintClose = nullptr;
    toolkit::CommandButton* cmdPrintSide = nullptr;
    toolkit::CommandButton* cmdExit = nullptr;
    toolkit::ControlArray<toolkit::CommandButton> cmdDot;

    toolkit::TimerControl* Timer1 = nullptr;
    toolkit::ImageControl Image1;   // front and back template
    toolkit::ImageControl Image2;   // side template
    toolkit::ImageControl Image3;   // pencil pointer
    toolkit::ImageControl Image4;   // eraser pointer
    toolkit::ImageControl Image5;   // text pointer
    QAction* mnuUndo = nullptr;     // Ctrl+Z on the shown canvas
    QAction* mnuRedo = nullptr;     // Ctrl+Shift+Z and Ctrl+Y on the shown canvas
    QAction* mnuVersions = nullptr; // Ctrl+H: the shown view's earlier versions

    // ---- State fields ----
    QString strDrive;
    QString strTool;
    QString strColor;
    toolkit::Label* lblText = nullptr;
    double dblLastX = 0;
    double dblLastY = 0;
    double dblFontSize = 10.25;
    std::int16_t intDrawWidth = 2;
    std::int16_t intDotIndex = 1;
    VBBoolean blnChangedFB = toolkit::False;
    VBBoolean blnChangedSide = toolkit::False;
    VBBoolean blnClearedFB = toolkit::False;
    VBBoolean blnClearedSide = toolkit::False;
    VBBoolean blnDirty = toolkit::False;
    VBBoolean blnSaveOK = toolkit::False;
    VBBoolean blnPrintFB = toolkit::False;
    VBBoolean blnPrintSide = toolkit::False;
    QString strPatientName;
    QString strAddress;
    QString strAllegedCase;
    QString strBP;
    QString strRR;
    QString strHR;
    QDateTime dtExamDate = toolkit::zeroDate();

    // ---- Event handlers ----
    // Tools and colours
    void btnPencil1_Click();
    void btnEraser1_Click();
    void btnText1_Click();
    void btnLine_Click();
    void btnRed1_Click();
    void btnBlack1_Click();
    // Canvas pointer and keys
    void Picture1_MouseDown(int Button, int Shift, float X, float Y);
    void Picture1_MouseMove(int Button, int Shift, float X, float Y);
    void Picture1_MouseUp(int Button, int Shift, float X, float Y);
    void Picture1_KeyPress(int KeyAscii);
    void Picture2_MouseDown(int Button, int Shift, float X, float Y);
    void Picture2_MouseMove(int Button, int Shift, float X, float Y);
    void Picture2_MouseUp(int Button, int Shift, float X, float Y);
    void Picture2_KeyPress(int KeyAscii);
    void Timer1_Timer();
    // Pen width and text size selector
    void FraOptDot_MouseDown(int Button, int Shift, float X, float Y);
    void cmdDot_Click(int Index);
    // Views
    void cmdFrontBack_Click();
    void cmdSide_Click();
    void cmdClear_Click();
    // Earlier versions of the shown view
    void mnuVersions_Click();
    // Storage
    void cmdSave_Click();
    void cmdExit_Click();
    // Printing
    void cmdPrintFrontBack_Click();
    void cmdPrintSide_Click();
    void cmdSavePrintClose_Click();
    // Undo and redo
    void mnuUndo_Click();
    void mnuRedo_Click();
    // Drafts of unsaved drawing
    void tmrDraft_Timer();

    // How long after a change the drafts of the changed canvases are written.
    static constexpr int DraftDelayMs = 1000;
    // Writes the drafts of the canvases changed since their last draft now, and waits until every
    // draft asked for is on disk (or removed).
    void writeDraftsNow();
    // A canvas was stored: its history no longer describes the stored image, and its draft goes,
    // with every earlier window's draft of it that holds nothing the save did not.
    void canvasSaved(toolkit::PictureBox* canvas);
    // The file of this window's own draft of the canvas (empty when it keeps none).
    QString draftFileOf(const toolkit::PictureBox* canvas) const;

    // The stored row of a file name as this window last read or wrote it (storage/), so a save
    // can tell when another workstation changed it since; nothing for a name it never read.
    std::optional<StoredRow> storedRowSeen(const QString& fileName) const;
    void rememberStoredRow(const QString& fileName, const StoredRow& row);
    // A write this window sent for a file name (its doctor and image digest) whose outcome it
    // may never learn: the connection can go after the server committed it. A row found
    // holding such a write is this window's own, until a read or write of the name is known.
    void rememberWriteAttempt(const QString& fileName, const QString& doctorId,
                              const ImageDigest& imageDigest);
    bool isOwnWriteAttempt(const QString& fileName, const StoredRow& row) const;
    // Whether the loads running now are the opening's: only a failure of those means the window
    // could not read a stored image it was to be drawn on (a print command's reload that fails
    // leaves what the window read at opening as it was).
    bool openingStoredDiagrams() const { return openingStoredDiagrams_; }

    // ---- Report printing ----
    // Reads the patient details of the stored image fileName of this admission into the
    // patient-detail fields; false (fields unchanged) when the admission has no vital-signs
    // record or no such image.
    bool LoadPatientDetails(const QString& fileName);
    // Prints the report header from the patient-detail fields; leaves the printer at X 0,
    // Y 4200 in Arial 10 point.
    void PrintReportHeader();
    void PrintFrontBackPage();
    void PrintSidePage();
    // The print run of Save, Print and Close: both pages with a question between them, then
    // the window closes (unless the question is cancelled).
    void PrintDiagrams();
    // Warns, once a showing, that characters of the details were printed as replacement marks.
    void tellUnprintableCharacters(const QStringList& missing);

    // A draft of an earlier window found at the opening and not discarded: restored onto the
    // canvas (its file goes once this window's own draft holds the drawing), or left for the
    // next opening because its question was not answered or another draft was restored.
    struct EarlierDraft {
        QString path;
        drafts::Draft draft;
        bool restored = false;
    };
    // What the window keeps of one canvas besides the flags its handlers raise.
    struct CanvasState {
        // The canvas shows the view's stored image, as Save, Print and Close put it there before
        // printing: a view whose image could not be shown has no page.
        bool storedPictureShown = true;
        // Counts of the drawing that reached the canvas: all of it, as far as it had come when
        // the raster was last read for a save or print, and as far as the physician has been
        // told that it is not stored.
        quint64 drawingChanges = 0;
        quint64 drawingRead = 0;
        quint64 drawingTold = 0;

        // The file name the canvas's drafts are kept under: the one this showing was opened
        // with, whatever the diagram object is given later.
        QString draftFileName;
        // The draft is written (or removed) when the draft timer next fires.
        bool draftWriteDue = false;
        // Nothing is unsaved since the canvas's last save (or deletion); no draft is kept of it.
        bool nothingUnsavedSinceSave = false;
        // A save or deletion of the stored image failed and none has succeeded since.
        bool lastSaveFailed = false;
        // When the drawing last changed: the time its drafts give.
        QDateTime lastChangedAt;
        // The earlier windows' drafts found at the opening and kept.
        QList<EarlierDraft> earlierDrafts;
        // The raster the canvas opened with, and the stored image it was read from: the image an
        // earlier draft of the same stored image was drawn over.
        QImage openedRaster;
        std::optional<drafts::DrawnOver> openedOver;
    };
    // The parts of one canvas that its twin handlers work on.
    struct CanvasParts {
        toolkit::PictureBox* canvas;
        toolkit::LineControl* preview;
        toolkit::ControlArray<toolkit::Label>* labels;
        VBBoolean* changed;
        VBBoolean* cleared;
        history::CanvasHistory* history;
        CanvasState* state;
    };
    CanvasParts frontBackParts() {
        return {Picture1,      Line1,      &lblArr,         &blnChangedFB,
                &blnClearedFB, &historyFB, &frontBackState_};
    }
    CanvasParts sideParts() {
        return {Picture2,        Line2,        &lblArr1,   &blnChangedSide,
                &blnClearedSide, &historySide, &sideState_};
    }
    // The state of the canvas, for the commands that are handed the canvas alone.
    CanvasState& stateOf(const toolkit::PictureBox* canvas) {
        return canvas == Picture1 ? frontBackState_ : sideState_;
    }
    const CanvasState& stateOf(const toolkit::PictureBox* canvas) const {
        return canvas == Picture1 ? frontBackState_ : sideState_;
    }
    // The parts of the canvas, for the commands that are handed the canvas alone.
    CanvasParts partsOf(const toolkit::PictureBox* canvas) {
        return canvas == Picture1 ? frontBackParts() : sideParts();
    }
    CanvasParts shownParts() { return Picture1->Visible() ? frontBackParts() : sideParts(); }
    // The views a canvas holds, as the physician's messages name them.
    QString viewNameOf(const toolkit::PictureBox* canvas) const;
    // The file name of the canvas's stored image, as the diagram object gives it now.
    QString fileNameOf(const toolkit::PictureBox* canvas) const;
    // The canvas a text label was begun on.
    CanvasParts labelParts(const toolkit::Label* label) {
        return label->parentWidget() == Picture1 ? frontBackParts() : sideParts();
    }

    // A save or deletion of the canvas's stored image failed: until one succeeds, its draft is
    // kept even when Exit is answered No.
    void canvasSaveFailed(toolkit::PictureBox* canvas);
    bool lastSaveFailed(const CanvasParts& parts) const;
    // Whether the canvas holds anything the database does not, by its flags: a change, or a
    // clear whose deletion has not been done since.
    bool hasUnsavedChanges(const CanvasParts& parts) const;

    // Every change of a canvas's drawing is counted. A save or print command notes the count
    // when it reads a canvas's image (or, for a canvas it does not store, when it starts); what
    // reaches the canvas after that, through the events the command lets in, is not in what it
    // stored.
    void noteDrawingRead(const toolkit::PictureBox* canvas);
    bool drawnSinceRead(const toolkit::PictureBox* canvas) const;
    // Keeps such drawing as unsaved: the canvas counts as changed, the window as dirty, and its
    // draft is kept up to date.
    void keepDrawingUnsaved(const CanvasParts& parts);

    // The note being typed is part of the drawing: stamped as a text click would stamp it (on
    // its own canvas, in the text colour), so it is saved, printed and counted as a change. A
    // label with nothing typed stays as it is.
    void stampActiveLabel();

protected:
    void Form_Load() override;
    void Form_Unload() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;

private:
    // Layout
    void createControls();
    void createToolStrip();
    void createSelector();
    void createCanvases();
    void loadPictures();
    void connectHandlers();
    void keepKeyboardOnShownCanvas();
    void nameControlsForAssistiveTechnology();
    // Says the current tool, colour, pen width and text size to assistive technology.
    void describeDrawingState();
    // After a tool strip control's handler: the keyboard back on the shown canvas, the drawing
    // state described again.
    void afterToolStripControl();
    void applyLayout();
    void clipDrawingToClientArea();
    void unloadRunTimeControls();
    // Start-up
    void resetStateFields();
    void openStoredDiagrams();
    void showPatientInCaption();
    void findScratchFolder();
    // Shared canvas implementations of the twin handlers
    void canvasMouseDown(const CanvasParts& parts, int Button, int Shift, float X, float Y);
    void canvasMouseMove(const CanvasParts& parts, int Button, int Shift, float X, float Y);
    void canvasMouseUp(const CanvasParts& parts, int Button, int Shift, float X, float Y);
    void canvasKeyPress(const CanvasParts& parts, int KeyAscii);
    void takeEveryPointerMove();
    void restorePointerMoveCompression();
    void textClick(const CanvasParts& parts, int Button, float X, float Y);
    // Text annotations
    void beginTextLabel(const CanvasParts& parts, float X, float Y);
    void endTextLabel();
    // Undo and redo history
    void createHistoryKeys();
    void beginAction(const CanvasParts& parts);
    void beginReleaseAction(const CanvasParts& parts, int Button);
    void commitOpenActions();
    void forgetHistory();
    void applyHistoryFlags(const CanvasParts& parts, history::CanvasFlags flags);

    // Earlier versions
    void createVersionsKey();
    void offerVersionsOnCanvas(toolkit::PictureBox* canvas);
    QString storedNameOf(const CanvasParts& parts) const;
    void putVersionOnCanvas(const CanvasParts& parts, const QImage& image);
    bool noHistoryTold_ = false;

    history::CanvasHistory historyFB;
    history::CanvasHistory historySide;

    // Drafts
    void startDrafts();
    void offerDrafts();
    void restoreDraft(const CanvasParts& parts, const drafts::Draft& draft);
    void draftChanged(const CanvasParts& parts);
    void draftDue(const CanvasParts& parts);
    void noteDrawingChanged(const CanvasParts& parts);
    void writeDrafts();
    void finishDrafts();
    // Tells the physician, once a showing, that drafts cannot be kept and why.
    void tellDraftProblem(const QString& problem);
    QString draftPathOf(const CanvasParts& parts) const;
    QString draftNameOf(const CanvasParts& parts) const;
    // What the restore question says of the stored image of a draft: empty when it is the one
    // the draft was drawn over.
    QString storedNoteOf(const CanvasParts& parts, const drafts::Draft& draft);
    // The stored image the canvas's drawing is made over, as its draft records it.
    std::optional<drafts::DrawnOver> drawnOverOf(const CanvasParts& parts) const;
    // Whether the saved raster holds all the draft held beyond the image it was drawn over.
    bool savedHoldsDraft(const CanvasParts& parts, const drafts::Draft& draft,
                         const QImage& saved) const;

    // Removes the files of restored earlier drafts once the canvas's drawing no longer needs
    // them: this window's own draft is on disk, or nothing of the canvas is unsaved.
    void dropRestoredEarlierDrafts(const CanvasParts& parts);
    // Whether the canvas holds drawing a draft is kept of: changes not stored, a canvas whose
    // last save failed, a note being typed on it.
    bool keepsDraft(const CanvasParts& parts);
    bool noteBeingTypedOn(const CanvasParts& parts);

    QTimer* tmrDraft = nullptr;
    drafts::DraftWriter draftWriter_;
    drafts::WindowClaim windowClaim_;
    QString windowId_;
    QDateTime windowOpenedAt_;
    QString draftFolder_;
    QString draftAdmission_;
    bool draftProblemTold_ = false;
    // A save or print command is running: the command buttons' handlers, and the close box, do
    // not run, also for clicks the command's event pumps let in.
    bool commandRunning_ = false;
    toolkit::CommandButton* runningButton_ = nullptr;
    QList<QPointer<toolkit::CommandButton>> waitingButtons_;
    // A command button's click: its handler runs at once, unless a save or print command is
    // running (saveOrPrint: the handler is one).
    void commandButtonClicked(toolkit::CommandButton* button, const std::function<void()>& handler,
                              bool saveOrPrint);
    // Runs a save or print command (button: the one clicked, or none for the close box); the
    // clicks it lets in wait until it has ended, and are dropped when the handler says the
    // window closes.
    void runAsCommand(toolkit::CommandButton* button, const std::function<bool()>& handler);
    // The raster as a draft keeps it: with the note being typed on it stamped into the copy.
    QImage draftRaster(const CanvasParts& parts);

    QHash<QString, StoredRow> storedRowsSeen_;
    QHash<QString, QList<StoredRow>> writeAttempts_;
    // The caption names the patient, not the admission number alone.
    bool patientNamed_ = false;
    bool unprintableCharactersTold_ = false;
    bool openingStoredDiagrams_ = false;

    CanvasState frontBackState_;
    CanvasState sideState_;

public:
    // Whether drawing that reached a canvas after its image was read has been told to the
    // physician already (so a command that checks twice tells once); marks it told.
    bool tellDrawingSinceRead(const toolkit::PictureBox* canvas);

private:
    bool pointerMovesTaken_ = false;
    bool hostCompressedPointerMoves_ = true;
};

} // namespace talven
