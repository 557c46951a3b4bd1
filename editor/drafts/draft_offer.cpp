#include "editor/frmAnatomicalDiagram.h"

#include "editor/drafts/draft_files.h"
#include "editor/drafts/stored_image_write.h"
#include "editor/drafts/window_claim.h"
#include "platform/toolkit/msg_box.h"

#include <algorithm>
#include <map>

namespace talven {

using namespace toolkit;

namespace {

QString draftTime(const QDateTime& at) {
    return at.toLocalTime().toString(QStringLiteral("d MMM yyyy HH:mm"));
}

// Two windows are often opened within one minute: the seconds tell them apart.
QString windowTime(const QDateTime& at) {
    return at.toLocalTime().toString(QStringLiteral("d MMM yyyy HH:mm:ss"));
}

// One draft found for a canvas, and what the question says of its stored image.
struct Found {
    frmAnatomicalDiagram::CanvasParts parts;
    QString path;
    drafts::Draft draft;
    QString storedNote;
};

// "(its stored image is newer: saved at ... by ...)" for a stored row, each part when known.
QString newerNote(const QDateTime& at, const QString& doctorId) {
    const QString when =
        at.isValid() ? QStringLiteral(": saved at %1").arg(draftTime(at)) : QString();
    const QString by = doctorId.isEmpty() ? QString() : QStringLiteral(" by %1").arg(doctorId);
    return QStringLiteral("(its stored image is newer%1%2)").arg(when, by);
}

} // namespace

// Every draft of this admission's two file names is looked at: this window's earlier naming and
// the drafts of every window that is not open now (a window still open keeps its own). A draft
// that is damaged or not of this canvas's size, or that holds exactly what the canvas opened
// with, is removed without a word; one that names another admission or file is left alone and
// not shown. The others are offered, a question for each window, the latest first; a canvas
// restored from one window's draft leaves the other windows' drafts of it for the next opening.
void frmAnatomicalDiagram::offerDrafts() {
    // The drafts found, by window; the windows are asked about by their latest drawing.
    std::map<QString, std::vector<Found>> byWindow;
    for (const CanvasParts& parts : {frontBackParts(), sideParts()}) {
        const QString name = draftNameOf(parts);
        if (draftFolder_.isEmpty() || draftAdmission_.isEmpty() || name.isEmpty()) {
            continue;
        }
        for (const drafts::DraftFile& file :
             drafts::draftFilesOf(draftFolder_, draftAdmission_, name)) {
            if (file.windowId == windowId_ ||
                (!file.windowId.isEmpty() &&
                 drafts::WindowClaim::isHeld(draftFolder_, file.windowId))) {
                continue;
            }
            const auto contents = drafts::readDraftFile(file.path);
            const auto draft = contents ? drafts::decodeDraft(*contents) : std::nullopt;
            if (draft && (draft->admission != draftAdmission_ || draft->fileName != name ||
                          draft->windowId != file.windowId)) {
                continue;
            }
            // A draft that shows what the canvas opened with holds nothing unsaved: its save
            // ended before the draft went. Only where the canvas shows the stored image (or
            // there is none, for a clear) is the canvas what is stored.
            const std::optional<drafts::DrawnOver>& opened = parts.state->openedOver;
            const bool nothingUnsaved =
                draft && opened && draft->raster == parts.canvas->raster() &&
                (draft->cleared == False ? opened->row.state == StoredRow::State::Row
                                         : opened->row.state == StoredRow::State::None);
            if (!draft || draft->raster.size() != parts.canvas->raster().size() || nothingUnsaved) {
                draftWriter_.remove(file.path);
                continue;
            }
            byWindow[file.windowId].push_back(
                {parts, file.path, *draft, storedNoteOf(parts, *draft)});
        }
    }
    std::vector<std::vector<Found>> windows;
    for (auto& [id, found] : byWindow) {
        windows.push_back(std::move(found));
    }
    const auto latest = [](const std::vector<Found>& found) {
        QDateTime at;
        for (const Found& each : found) {
            at = std::max(at, each.draft.writtenAt);
        }
        return at;
    };
    std::sort(windows.begin(), windows.end(),
              [&](const auto& a, const auto& b) { return latest(a) > latest(b); });

    std::vector<const PictureBox*> restored;
    for (const std::vector<Found>& found : windows) {
        std::vector<const Found*> asked;
        for (const Found& each : found) {
            if (std::find(restored.begin(), restored.end(), each.parts.canvas) != restored.end()) {
                each.parts.state->earlierDrafts.append({each.path, each.draft, false});
            } else {
                asked.push_back(&each);
            }
        }
        if (asked.empty()) {
            continue;
        }
        QString views;
        for (const Found* each : asked) {
            views += QStringLiteral("    %1, as drawn at %2\n")
                         .arg(viewNameOf(each->parts.canvas), draftTime(each->draft.writtenAt));
            if (!each->storedNote.isEmpty()) {
                views += QStringLiteral("    %1\n").arg(each->storedNote);
            }
        }
        const drafts::Draft& first = asked.front()->draft;
        const QString closed =
            first.windowOpenedAt.isValid()
                ? QStringLiteral("an editor window last closed (the window opened at %1)")
                      .arg(windowTime(first.windowOpenedAt))
                : QStringLiteral("the editor last closed");
        const QString question =
            QStringLiteral("Drawing on this admission's diagrams was not saved when %1:\n\n%2\n"
                           "Do you want to restore it?\n\nYes puts the drawing back on the "
                           "diagram (Save stores it). No discards it.")
                .arg(closed, views);
        // Only No discards: a question closed without an answer is asked again at the next
        // opening.
        const int answer =
            MsgBox(question, vbYesNo + vbQuestion, QStringLiteral("Anatomical Diagram"));
        for (const Found* each : asked) {
            if (answer == vbYes) {
                restoreDraft(each->parts, each->draft);
                each->parts.state->earlierDrafts.append({each->path, each->draft, true});
                restored.push_back(each->parts.canvas);
            } else if (answer == vbNo) {
                draftWriter_.remove(each->path);
            } else {
                each->parts.state->earlierDrafts.append({each->path, each->draft, false});
            }
        }
        if (answer == vbYes) {
            // The restored drawing is kept by this window's own drafts from now on.
            writeDraftsNow();
            dropRestoredEarlierDrafts(frontBackParts());
            dropRestoredEarlierDrafts(sideParts());
        }
    }
}

// Whether the stored image is still the one the draft was drawn over: known from the row the
// draft records and the row this window opened. A draft without that record (of the earlier
// format, or of a name the window did not read) is compared by time with the stored image's
// latest write, which two workstations' clocks can get wrong.
QString frmAnatomicalDiagram::storedNoteOf(const CanvasParts& parts, const drafts::Draft& draft) {
    const QString name = draftNameOf(parts);
    const std::optional<drafts::DrawnOver>& opened = parts.state->openedOver;
    if (draft.drawnOver && opened && opened->row.state != StoredRow::State::Unread) {
        if (draft.drawnOver->sameImage(opened->row, opened->imageHash)) {
            return {};
        }
        if (opened->row.state == StoredRow::State::None) {
            return QStringLiteral("(its stored image has been deleted since)");
        }
        return newerNote(toDateTime(opened->row.transDate),
                         opened->row.doctorId.toString().trimmed());
    }
    const auto stored = drafts::storedImageWrite(draftAdmission_, name);
    if (stored && stored->at >= draft.writtenAt) {
        return newerNote(stored->at, stored->doctorId);
    }
    return {};
}

// The restored drawing is an action like any other (undo brings back the opened image), and
// the canvas counts as changed, or cleared if that is what the draft was, so Save stores it and
// Exit asks. A save of it asks before it replaces a stored image other than the one the drawing
// was made over.
void frmAnatomicalDiagram::restoreDraft(const CanvasParts& parts, const drafts::Draft& draft) {
    commitOpenActions();
    beginAction(parts);
    parts.canvas->restorePixels(draft.raster, QPoint(0, 0));
    parts.history->commit(parts.canvas->raster());
    blnDirty = True;
    *parts.cleared = draft.cleared;
    *parts.changed = draft.cleared ? draft.changed : True;
    if (draft.drawnOver) {
        rememberStoredRow(draftNameOf(parts), draft.drawnOver->row);
    }
    draftChanged(parts);
    // Its drafts keep saying when the drawing was made.
    parts.state->lastChangedAt = draft.writtenAt;
}

} // namespace talven
