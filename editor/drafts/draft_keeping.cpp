#include "editor/frmAnatomicalDiagram.h"

#include "editor/drafts/draft_files.h"
#include "editor/drafts/window_claim.h"
#include "editor/text/text_cursor.h"
#include "host/clsAnatomicalDiagram.h"
#include "host/modAD.h"
#include "platform/os/paths.h"
#include "platform/os/system_directory.h"
#include "platform/toolkit/msg_box.h"

#include <QFile>
#include <QUuid>

#include <utility>

namespace talven {

using namespace toolkit;

// Drafts belong to the admission and file names this showing was opened with, whatever the
// diagram object is given later; a canvas without both names has no draft. Each showing is a
// window of its own, with drafts of its own that no other window writes or removes while it is
// open.
void frmAnatomicalDiagram::startDrafts() {
    windowId_ = QUuid::createUuid().toString(QUuid::Id128);
    windowOpenedAt_ = QDateTime::currentDateTimeUtc();
    draftAdmission_ = objAD()->mvarIdNum;
    for (const CanvasParts& parts : {frontBackParts(), sideParts()}) {
        CanvasState& state = *parts.state;
        state.draftWriteDue = false;
        state.nothingUnsavedSinceSave = false;
        state.lastSaveFailed = false;
        state.earlierDrafts.clear();
        state.lastChangedAt = QDateTime();
        state.draftFileName = fileNameOf(parts.canvas);
        state.openedOver = drawnOverOf(parts);
        // Only a canvas opened on a stored image has drafts drawn over what it opened with. The
        // raster is shared, not copied: the canvas's first drawing gives it pixels of its own.
        state.openedRaster = state.openedOver ? parts.canvas->raster() : QImage();
    }
    draftProblemTold_ = false;
    QString folderProblem = strDrive.isEmpty() ? os::systemDirectoryProblem() : QString();
    draftFolder_ = strDrive.isEmpty()
                       ? QString()
                       : drafts::draftFolder(os::toNativePath(strDrive), &folderProblem);
    if (!tmrDraft) {
        tmrDraft = new QTimer(this);
        tmrDraft->setSingleShot(true);
        tmrDraft->setInterval(DraftDelayMs);
        connect(tmrDraft, &QTimer::timeout, this, [this] {
            try {
                tmrDraft_Timer();
            } catch (...) {
            }
        });
    }
    if (!draftFolder_.isEmpty()) {
        drafts::WindowClaim::removeAbandoned(draftFolder_);
        windowClaim_.claim(draftFolder_, windowId_);
    }
    if (draftFolder_.isEmpty()) {
        if (!folderProblem.isEmpty()) {
            QMetaObject::invokeMethod(
                this,
                [this, folderProblem] {
                    if (isLoaded()) {
                        tellDraftProblem(folderProblem);
                    }
                },
                Qt::QueuedConnection);
        }
        return;
    }
    // Asked once the window is up, so the physician sees the diagram the question is about.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!isLoaded()) {
                return;
            }
            try {
                offerDrafts();
            } catch (...) {
            }
        },
        Qt::QueuedConnection);
}

QString frmAnatomicalDiagram::draftNameOf(const CanvasParts& parts) const {
    return parts.state->draftFileName;
}

QString frmAnatomicalDiagram::draftPathOf(const CanvasParts& parts) const {
    const QString name = draftNameOf(parts);
    if (draftFolder_.isEmpty() || draftAdmission_.isEmpty() || name.isEmpty()) {
        return {};
    }
    return drafts::draftPath(draftFolder_, draftAdmission_, name, windowId_);
}

QString frmAnatomicalDiagram::draftFileOf(const toolkit::PictureBox* canvas) const {
    return draftPathOf(const_cast<frmAnatomicalDiagram*>(this)->partsOf(canvas));
}

std::optional<drafts::DrawnOver> frmAnatomicalDiagram::drawnOverOf(const CanvasParts& parts) const {
    const QString name = draftNameOf(parts);
    const std::optional<StoredRow> row = storedRowSeen(name);
    if (!row) {
        return std::nullopt;
    }
    return drafts::DrawnOver{*row, row->imageDigest.value()};
}

void frmAnatomicalDiagram::draftChanged(const CanvasParts& parts) {
    noteDrawingChanged(parts);
    parts.state->lastChangedAt = QDateTime::currentDateTimeUtc();
    draftDue(parts);
}

// The canvas's draft is written again soon, whether or not its drawing changed.
void frmAnatomicalDiagram::draftDue(const CanvasParts& parts) {
    parts.state->draftWriteDue = true;
    parts.state->nothingUnsavedSinceSave = false;
    if (tmrDraft && !draftFolder_.isEmpty() && !tmrDraft->isActive()) {
        tmrDraft->start();
    }
}

void frmAnatomicalDiagram::tmrDraft_Timer() {
    if (isLoaded()) {
        writeDrafts();
    }
}

// A canvas with changes not yet saved gets a draft of its raster as it is now (a copy taken here,
// with the note being typed on it, written on the writer's thread); one without has its draft
// removed. A canvas whose last save failed keeps its draft also after Exit's No, and a note being
// typed is unsaved work whatever the flags say.
void frmAnatomicalDiagram::writeDrafts() {
    if (tmrDraft) {
        tmrDraft->stop();
    }
    if (const QString problem = draftWriter_.takeProblem(); !problem.isEmpty() && isLoaded()) {
        tellDraftProblem(problem);
    }
    for (const CanvasParts& parts : {frontBackParts(), sideParts()}) {
        bool& due = parts.state->draftWriteDue;
        const QString path = draftPathOf(parts);
        if (!due || path.isEmpty()) {
            continue;
        }
        due = false;
        const bool note = noteBeingTypedOn(parts);
        if (keepsDraft(parts)) {
            const VBBoolean changed = note ? True : *parts.changed;
            const VBBoolean cleared = note ? False : *parts.cleared;
            const QDateTime& changedAt = parts.state->lastChangedAt;
            draftWriter_.write(path,
                               {draftAdmission_, draftNameOf(parts),
                                changedAt.isValid() ? changedAt : QDateTime::currentDateTimeUtc(),
                                changed, cleared, draftRaster(parts), windowId_, windowOpenedAt_,
                                drawnOverOf(parts)});
        } else {
            draftWriter_.remove(path);
        }
    }
}

bool frmAnatomicalDiagram::noteBeingTypedOn(const CanvasParts& parts) {
    return lblText != nullptr && labelParts(lblText).canvas == parts.canvas &&
           !withoutCursor(lblText->Caption()).isEmpty();
}

bool frmAnatomicalDiagram::keepsDraft(const CanvasParts& parts) {
    const bool keptAfterFailure = lastSaveFailed(parts) && (*parts.changed || *parts.cleared);
    return (blnDirty && hasUnsavedChanges(parts)) || keptAfterFailure || noteBeingTypedOn(parts);
}

// A canvas saved or deleted since its last change has nothing unsaved, whatever its cleared flag
// still says (a deletion does not lower it).
bool frmAnatomicalDiagram::hasUnsavedChanges(const CanvasParts& parts) const {
    return (*parts.changed || *parts.cleared) && !parts.state->nothingUnsavedSinceSave;
}

bool frmAnatomicalDiagram::lastSaveFailed(const CanvasParts& parts) const {
    return parts.state->lastSaveFailed;
}

void frmAnatomicalDiagram::canvasSaveFailed(PictureBox* canvas) {
    const CanvasParts parts = partsOf(canvas);
    parts.state->lastSaveFailed = true;
    draftDue(parts);
}

void frmAnatomicalDiagram::writeDraftsNow() {
    writeDrafts();
    draftWriter_.waitForAll();
}

// The earlier windows' drafts of the canvas end with the save too, unless one holds drawing the
// save did not (its question dismissed, other drawing saved): that one stays for the next
// opening, which tells that its stored image has changed, and a save of it asks before replacing.
void frmAnatomicalDiagram::canvasSaved(PictureBox* canvas) {
    const CanvasParts parts = partsOf(canvas);
    parts.history->noteSaved();
    parts.state->draftWriteDue = false;
    parts.state->nothingUnsavedSinceSave = true;
    parts.state->lastSaveFailed = false;
    const QString path = draftPathOf(parts);
    if (!path.isEmpty()) {
        draftWriter_.remove(path);
    }
    const QImage saved = canvas->raster();
    QList<EarlierDraft>& earlier = parts.state->earlierDrafts;
    for (auto each = earlier.begin(); each != earlier.end();) {
        if (each->restored || savedHoldsDraft(parts, each->draft, saved)) {
            draftWriter_.remove(each->path);
            each = earlier.erase(each);
        } else {
            ++each;
        }
    }
    // A first stored image lets the report's query find the patient's name.
    if (!patientNamed_) {
        showPatientInCaption();
    }
}

// Marks are the pixels where the draft differs from the image it was drawn over; when that image
// is not the one this window opened with, only the draft's every pixel being saved will do.
bool frmAnatomicalDiagram::savedHoldsDraft(const CanvasParts& parts, const drafts::Draft& draft,
                                           const QImage& saved) const {
    if (draft.raster.size() != saved.size()) {
        return false;
    }
    const QImage& opened = parts.state->openedRaster;
    const std::optional<drafts::DrawnOver>& openedOver = parts.state->openedOver;
    const bool overOpened = draft.drawnOver && openedOver && opened.size() == saved.size() &&
                            draft.drawnOver->sameImage(openedOver->row, openedOver->imageHash);
    const QImage d = draft.raster.convertToFormat(QImage::Format_RGB32);
    const QImage s = saved.convertToFormat(QImage::Format_RGB32);
    const QImage o = overOpened ? opened.convertToFormat(QImage::Format_RGB32) : QImage();
    for (int y = 0; y < d.height(); ++y) {
        const auto* dl = reinterpret_cast<const QRgb*>(d.constScanLine(y));
        const auto* sl = reinterpret_cast<const QRgb*>(s.constScanLine(y));
        const auto* ol = overOpened ? reinterpret_cast<const QRgb*>(o.constScanLine(y)) : nullptr;
        for (int x = 0; x < d.width(); ++x) {
            if (dl[x] != sl[x] && (!ol || dl[x] != ol[x])) {
                return false;
            }
        }
    }
    return true;
}

void frmAnatomicalDiagram::dropRestoredEarlierDrafts(const CanvasParts& parts) {
    const QString own = draftPathOf(parts);
    const bool ownKept = !own.isEmpty() && QFile::exists(own);
    if (!ownKept && keepsDraft(parts)) {
        return;
    }
    QList<EarlierDraft>& earlier = parts.state->earlierDrafts;
    for (auto each = earlier.begin(); each != earlier.end();) {
        if (each->restored) {
            draftWriter_.remove(each->path);
            each = earlier.erase(each);
        } else {
            ++each;
        }
    }
}

void frmAnatomicalDiagram::tellDraftProblem(const QString& problem) {
    if (std::exchange(draftProblemTold_, true)) {
        return;
    }
    MsgBox(QStringLiteral("Unsaved drawing cannot be kept for recovery after a crash.\n\n%1\n\n"
                          "Save the drawing to keep it.")
               .arg(problem),
           vbOKOnly + vbExclamation, QStringLiteral("Anatomical Diagram"));
}

// A window closed with nothing unsaved leaves no draft; one closed with unsaved drawing keeps it
// up to date for the next opening.
void frmAnatomicalDiagram::finishDrafts() {
    if (tmrDraft) {
        tmrDraft->stop();
    }
    if (!draftFolder_.isEmpty()) {
        frontBackState_.draftWriteDue = sideState_.draftWriteDue = true;
        writeDrafts();
        draftWriter_.waitForAll();
        dropRestoredEarlierDrafts(frontBackParts());
        dropRestoredEarlierDrafts(sideParts());
        draftWriter_.waitForAll();
    }
    windowClaim_.release();
    draftFolder_.clear();
    // The rasters this showing opened with go with it.
    frontBackState_.openedRaster = sideState_.openedRaster = QImage();
}

} // namespace talven
