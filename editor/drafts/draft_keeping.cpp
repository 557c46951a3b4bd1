#include "editor/frmAnatomicalDiagram.h"

#include "editor/drafts/draft_files.h"
#include "editor/text/text_cursor.h"
#include "host/clsAnatomicalDiagram.h"
#include "host/modAD.h"
#include "platform/os/paths.h"
#include "platform/os/system_directory.h"
#include "platform/toolkit/msg_box.h"

#include <utility>

namespace talven {

using namespace toolkit;

// Drafts belong to the admission and file names this showing was opened with, whatever the
// diagram object is given later; a canvas without both names has no draft.
void frmAnatomicalDiagram::startDrafts() {
    draftDueFB_ = draftDueSide_ = false;
    storedFB_ = storedSide_ = false;
    saveFailedFB_ = saveFailedSide_ = false;
    draftHeldFB_ = draftHeldSide_ = false;
    draftAdmission_ = objAD()->mvarIdNum;
    draftNameFB_ = objAD()->FrontBack();
    draftNameSide_ = objAD()->Side();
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

// A draft whose question was closed without an answer is left as it is for the next opening:
// nothing of this showing writes or removes it.
QString frmAnatomicalDiagram::draftPathOf(const CanvasParts& parts) const {
    const QString name = draftNameOf(parts);
    const bool held = parts.canvas == Picture1 ? draftHeldFB_ : draftHeldSide_;
    if (draftFolder_.isEmpty() || draftAdmission_.isEmpty() || name.isEmpty() || held) {
        return {};
    }
    return drafts::draftPath(draftFolder_, draftAdmission_, name);
}

void frmAnatomicalDiagram::draftChanged(const CanvasParts& parts) {
    noteDrawingChanged(parts);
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
        const bool note = lblText != nullptr && labelParts(lblText).canvas == parts.canvas &&
                          !withoutCursor(lblText->Caption()).isEmpty();
        const bool keptAfterFailure = lastSaveFailed(parts) && (*parts.changed || *parts.cleared);
        if ((blnDirty && hasUnsavedChanges(parts)) || keptAfterFailure || note) {
            const VBBoolean changed = note ? True : *parts.changed;
            const VBBoolean cleared = note ? False : *parts.cleared;
            draftWriter_.write(path, {draftAdmission_, draftNameOf(parts),
                                      QDateTime::currentDateTimeUtc(), changed, cleared,
                                      draftRaster(parts)});
        } else {
            draftWriter_.remove(path);
        }
    }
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
    // A first stored image lets the report's query find the patient's name.
    if (!patientNamed_) {
        showPatientInCaption();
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
    }
    draftFolder_.clear();
}

} // namespace talven
