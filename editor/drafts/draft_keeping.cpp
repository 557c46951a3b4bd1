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
    draftDueFB_ = draftDueSide_ = false;
    storedFB_ = storedSide_ = false;
    saveFailedFB_ = saveFailedSide_ = false;
    earlierDraftsFB_.clear();
    earlierDraftsSide_.clear();
    lastChangeFB_ = lastChangeSide_ = QDateTime();
    openedRasterFB_ = Picture1->raster().copy();
    openedRasterSide_ = Picture2->raster().copy();
    windowId_ = QUuid::createUuid().toString(QUuid::Id128);
    windowOpenedAt_ = QDateTime::currentDateTimeUtc();
    draftAdmission_ = objAD()->mvarIdNum;
    draftNameFB_ = objAD()->FrontBack();
    draftNameSide_ = objAD()->Side();
    openedOverFB_ = drawnOverOf(frontBackParts());
    openedOverSide_ = drawnOverOf(sideParts());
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
    return parts.canvas == Picture1 ? draftNameFB_ : draftNameSide_;
}

QString frmAnatomicalDiagram::draftPathOf(const CanvasParts& parts) const {
    const QString name = draftNameOf(parts);
    if (draftFolder_.isEmpty() || draftAdmission_.isEmpty() || name.isEmpty()) {
        return {};
    }
    return drafts::draftPath(draftFolder_, draftAdmission_, name, windowId_);
}

QString frmAnatomicalDiagram::draftFileOf(const toolkit::PictureBox* canvas) const {
    auto* self = const_cast<frmAnatomicalDiagram*>(this);
    return draftPathOf(canvas == Picture1 ? self->frontBackParts() : self->sideParts());
}

std::optional<drafts::DrawnOver> frmAnatomicalDiagram::drawnOverOf(const CanvasParts& parts) const {
    const QString name = draftNameOf(parts);
    const std::optional<StoredRow> row = storedRowSeen(name);
    if (!row) {
        return std::nullopt;
    }
    return drafts::DrawnOver{*row, row->imageDigest};
}

void frmAnatomicalDiagram::draftChanged(const CanvasParts& parts) {
    noteDrawingChanged(parts);
    (parts.canvas == Picture1 ? lastChangeFB_ : lastChangeSide_) = QDateTime::currentDateTimeUtc();
    draftDue(parts);
}

// The canvas's draft is written again soon, whether or not its drawing changed.
void frmAnatomicalDiagram::draftDue(const CanvasParts& parts) {
    (parts.canvas == Picture1 ? draftDueFB_ : draftDueSide_) = true;
    (parts.canvas == Picture1 ? storedFB_ : storedSide_) = false;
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
        bool& due = parts.canvas == Picture1 ? draftDueFB_ : draftDueSide_;
        const QString path = draftPathOf(parts);
        if (!due || path.isEmpty()) {
            continue;
        }
        due = false;
        const bool note = noteBeingTypedOn(parts);
        if (keepsDraft(parts)) {
            const VBBoolean changed = note ? True : *parts.changed;
            const VBBoolean cleared = note ? False : *parts.cleared;
            const QDateTime& changedAt = parts.canvas == Picture1 ? lastChangeFB_ : lastChangeSide_;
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
    const bool stored = parts.canvas == Picture1 ? storedFB_ : storedSide_;
    return (*parts.changed || *parts.cleared) && !stored;
}

bool frmAnatomicalDiagram::lastSaveFailed(const CanvasParts& parts) const {
    return parts.canvas == Picture1 ? saveFailedFB_ : saveFailedSide_;
}

void frmAnatomicalDiagram::canvasSaveFailed(PictureBox* canvas) {
    (canvas == Picture1 ? saveFailedFB_ : saveFailedSide_) = true;
    draftDue(canvas == Picture1 ? frontBackParts() : sideParts());
}

void frmAnatomicalDiagram::writeDraftsNow() {
    writeDrafts();
    draftWriter_.waitForAll();
}

// The earlier windows' drafts of the canvas end with the save too, unless one holds drawing the
// save did not (its question dismissed, other drawing saved): that one stays for the next
// opening, which tells that its stored image has changed, and a save of it asks before replacing.
void frmAnatomicalDiagram::canvasSaved(PictureBox* canvas) {
    const CanvasParts parts = canvas == Picture1 ? frontBackParts() : sideParts();
    parts.history->noteSaved();
    (canvas == Picture1 ? draftDueFB_ : draftDueSide_) = false;
    (canvas == Picture1 ? storedFB_ : storedSide_) = true;
    (canvas == Picture1 ? saveFailedFB_ : saveFailedSide_) = false;
    const QString path = draftPathOf(parts);
    if (!path.isEmpty()) {
        draftWriter_.remove(path);
    }
    const QImage saved = canvas->raster();
    QList<EarlierDraft>& earlier = earlierDraftsOf(parts);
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
    const QImage& opened = parts.canvas == Picture1 ? openedRasterFB_ : openedRasterSide_;
    const std::optional<drafts::DrawnOver>& openedOver =
        parts.canvas == Picture1 ? openedOverFB_ : openedOverSide_;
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
    QList<EarlierDraft>& earlier = earlierDraftsOf(parts);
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
        draftDueFB_ = draftDueSide_ = true;
        writeDrafts();
        draftWriter_.waitForAll();
        dropRestoredEarlierDrafts(frontBackParts());
        dropRestoredEarlierDrafts(sideParts());
        draftWriter_.waitForAll();
    }
    windowClaim_.release();
    draftFolder_.clear();
}

} // namespace talven
