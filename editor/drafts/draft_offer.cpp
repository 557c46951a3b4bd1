#include "editor/frmAnatomicalDiagram.h"

#include "editor/drafts/draft_files.h"
#include "editor/drafts/stored_image_time.h"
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

} // namespace talven
