#include "editor/frmAnatomicalDiagram.h"

#include "editor/drafts/draft_files.h"
#include "editor/drafts/stored_image_time.h"
#include "host/clsAnatomicalDiagram.h"
#include "host/modAD.h"
#include "platform/os/paths.h"
#include "platform/toolkit/msg_box.h"

#include <QFile>

namespace talven {

using namespace toolkit;

namespace {

QString viewName(bool frontBack) {
    return frontBack ? QStringLiteral("Front and Back Views") : QStringLiteral("Side Views");
}

QString draftTime(const QDateTime& writtenAt) {
    return writtenAt.toLocalTime().toString(QStringLiteral("d MMM yyyy HH:mm"));
}

} // namespace

// Drafts belong to the admission and file names this showing was opened with, whatever the
// diagram object is given later; a canvas without both names has no draft.
void frmAnatomicalDiagram::startDrafts() {
    draftDueFB_ = draftDueSide_ = false;
    draftAdmission_ = objAD()->mvarIdNum;
    draftNameFB_ = objAD()->FrontBack();
    draftNameSide_ = objAD()->Side();
    draftFolder_ = strDrive.isEmpty() ? QString() : drafts::draftFolder(os::toNativePath(strDrive));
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
    return drafts::draftPath(draftFolder_, draftAdmission_, name);
}

// A draft that is damaged, not of this canvas's size, or no newer than the stored image is
// removed without a word; one that names another admission or file is left alone and not shown.
void frmAnatomicalDiagram::offerDrafts() {
    struct Found {
        CanvasParts parts;
        drafts::Draft draft;
    };
    std::vector<Found> found;
    for (const CanvasParts& parts : {frontBackParts(), sideParts()}) {
        const QString path = draftPathOf(parts);
        if (path.isEmpty() || !QFile::exists(path)) {
            continue;
        }
        const auto contents = drafts::readDraftFile(path);
        const auto draft = contents ? drafts::decodeDraft(*contents) : std::nullopt;
        if (draft &&
            (draft->admission != draftAdmission_ || draft->fileName != draftNameOf(parts))) {
            continue;
        }
        const auto stored =
            draft ? drafts::storedImageTime(draftAdmission_, draftNameOf(parts)) : std::nullopt;
        if (!draft || draft->raster.size() != parts.canvas->raster().size() ||
            (stored && draft->writtenAt <= *stored)) {
            draftWriter_.remove(path);
            continue;
        }
        found.push_back({parts, *draft});
    }
    if (found.empty()) {
        return;
    }

    QString views;
    for (const Found& each : found) {
        views += QStringLiteral("    %1, as drawn at %2\n")
                     .arg(viewName(each.parts.canvas == Picture1), draftTime(each.draft.writtenAt));
    }
    const QString question =
        QStringLiteral("Drawing on this admission's diagrams was not saved when the editor last "
                       "closed:\n\n%1\nDo you want to restore it?\n\nYes puts the drawing back on "
                       "the diagram (Save stores it). No discards it.")
            .arg(views);
    const bool restore =
        MsgBox(question, vbYesNo + vbQuestion, QStringLiteral("Anatomical Diagram")) == vbYes;
    for (const Found& each : found) {
        if (restore) {
            restoreDraft(each.parts, each.draft);
        } else {
            draftWriter_.remove(draftPathOf(each.parts));
        }
    }
}

// The restored drawing is an action like any other (undo brings back the opened image), and
// the canvas counts as changed, or cleared if that is what the draft was, so Save stores it and
// Exit asks. Its draft stays until it is saved or discarded.
void frmAnatomicalDiagram::restoreDraft(const CanvasParts& parts, const drafts::Draft& draft) {
    commitOpenActions();
    beginAction(parts);
    parts.canvas->restorePixels(draft.raster, QPoint(0, 0));
    parts.history->commit(parts.canvas->raster());
    blnDirty = True;
    *parts.cleared = draft.cleared;
    *parts.changed = draft.cleared ? draft.changed : True;
}

void frmAnatomicalDiagram::draftChanged(const CanvasParts& parts) {
    (parts.canvas == Picture1 ? draftDueFB_ : draftDueSide_) = true;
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
// written on the writer's thread); one without has its draft removed.
void frmAnatomicalDiagram::writeDrafts() {
    if (tmrDraft) {
        tmrDraft->stop();
    }
    for (const CanvasParts& parts : {frontBackParts(), sideParts()}) {
        bool& due = parts.canvas == Picture1 ? draftDueFB_ : draftDueSide_;
        const QString path = draftPathOf(parts);
        if (!due || path.isEmpty()) {
            continue;
        }
        due = false;
        if (blnDirty && (*parts.changed || *parts.cleared)) {
            draftWriter_.write(path, {draftAdmission_, draftNameOf(parts),
                                      QDateTime::currentDateTimeUtc(), *parts.changed,
                                      *parts.cleared, parts.canvas->raster().copy()});
        } else {
            draftWriter_.remove(path);
        }
    }
}

void frmAnatomicalDiagram::writeDraftsNow() {
    writeDrafts();
    draftWriter_.waitForAll();
}

void frmAnatomicalDiagram::canvasSaved(PictureBox* canvas) {
    const CanvasParts parts = canvas == Picture1 ? frontBackParts() : sideParts();
    parts.history->noteSaved();
    (canvas == Picture1 ? draftDueFB_ : draftDueSide_) = false;
    const QString path = draftPathOf(parts);
    if (!path.isEmpty()) {
        draftWriter_.remove(path);
    }
}

// A window closed with nothing unsaved leaves no draft; one closed with unsaved drawing (its
// close box, or a save that failed on the way out) keeps it up to date for the next opening.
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
