#include "editor/frmAnatomicalDiagram.h"

#include "editor/drafts/draft_files.h"
#include "editor/drafts/stored_image_write.h"
#include "platform/toolkit/msg_box.h"

#include <QFile>

namespace talven {

using namespace toolkit;

namespace {

QString draftTime(const QDateTime& writtenAt) {
    return writtenAt.toLocalTime().toString(QStringLiteral("d MMM yyyy HH:mm"));
}

} // namespace

// A draft that is damaged or not of this canvas's size is removed without a word; one that names
// another admission or file is left alone and not shown. Every other draft is offered: it exists
// only while there was unsaved work, and clocks of two workstations (and a column that keeps only
// minutes) cannot tell whether the stored image holds it. When the stored image was written after
// the draft, the question says so, and by whom.
void frmAnatomicalDiagram::offerDrafts() {
    struct Found {
        CanvasParts parts;
        drafts::Draft draft;
        std::optional<drafts::StoredImageWrite> laterWrite;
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
        if (!draft || draft->raster.size() != parts.canvas->raster().size()) {
            draftWriter_.remove(path);
            continue;
        }
        auto stored = drafts::storedImageWrite(draftAdmission_, draftNameOf(parts));
        if (stored && stored->at < draft->writtenAt) {
            stored.reset();
        }
        found.push_back({parts, *draft, stored});
    }
    if (found.empty()) {
        return;
    }

    QString views;
    for (const Found& each : found) {
        views += QStringLiteral("    %1, as drawn at %2\n")
                     .arg(viewNameOf(each.parts.canvas), draftTime(each.draft.writtenAt));
        if (each.laterWrite) {
            const QString by = each.laterWrite->doctorId.isEmpty()
                                   ? QString()
                                   : QStringLiteral(" by %1").arg(each.laterWrite->doctorId);
            views += QStringLiteral("    (its stored image is newer: saved at %1%2)\n")
                         .arg(draftTime(each.laterWrite->at), by);
        }
    }
    const QString question =
        QStringLiteral("Drawing on this admission's diagrams was not saved when the editor last "
                       "closed:\n\n%1\nDo you want to restore it?\n\nYes puts the drawing back on "
                       "the diagram (Save stores it). No discards it.")
            .arg(views);
    // Only No discards: a question closed without an answer is asked again at the next opening.
    const int answer = MsgBox(question, vbYesNo + vbQuestion, QStringLiteral("Anatomical Diagram"));
    if (answer != vbYes && answer != vbNo) {
        for (const Found& each : found) {
            (each.parts.canvas == Picture1 ? draftHeldFB_ : draftHeldSide_) = true;
        }
        return;
    }
    for (const Found& each : found) {
        if (answer == vbYes) {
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

} // namespace talven
