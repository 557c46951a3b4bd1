/*
 * Decides whether a save must ask before it changes a stored image, and builds and shows that
 * question. Both functions compare two snapshots of the row: the one the window remembers from
 * opening and the one found now. needsReplaceQuestion only compares them; askToReplaceStoredImage
 * takes the need as given and picks its wording from the same two states. Nothing here reads or
 * writes the database, so the caller has to act on the answer.
 */
#include "storage/replace_question.h"

#include "platform/toolkit/msg_box.h"

#include <QDateTime>

namespace talven {

using namespace toolkit;

namespace {

// "by DR-2 at 26 Dec 2026 10:15", each part only when the row has it.
QString whoAndWhen(const StoredRow& row) {
    // Each part brings its own leading space, so the prompts put %2 directly after "saved": a row
    // with neither doctor nor valid time gives "(saved)", with no stray gap.
    QString text;
    const QString doctor = row.doctorId.toString().trimmed();
    if (!doctor.isEmpty()) {
        text += QStringLiteral(" by ") + doctor;
    }
    const QDateTime when = row.transDate.toDateTime();
    if (when.isValid()) {
        text += QStringLiteral(" at ") + when.toString(QStringLiteral("d MMM yyyy HH:mm"));
    }
    return text;
}

const QString KeptIfNo = QStringLiteral("\n\nNo keeps your drawing in this window, unsaved.");
const QString StoredKeptIfNo = QStringLiteral("\n\nNo keeps the stored drawing; the views "
                                              "cleared in this window stay unsaved.");

} // namespace

// After a failed read there is nothing to compare with, so whatever row is there now needs the
// question, and an absent one does not. Otherwise a difference in either direction counts,
// including a row that has since gone.
bool needsReplaceQuestion(const StoredRow& openedWith, const StoredRow& storedNow) {
    if (openedWith.state == StoredRow::State::Unread) {
        return storedNow.state != StoredRow::State::None;
    }
    return !(openedWith == storedNow);
}

bool askToReplaceStoredImage(const QString& viewName, const StoredRow& openedWith,
                             const StoredRow& storedNow, bool madeHere, StoredImageChange change) {
    const bool deleting = change == StoredImageChange::Delete;
    const QString elsewhere = madeHere ? QStringLiteral("in another window of this workstation")
                                       : QStringLiteral("on another workstation");
    QString prompt;
    // Unread is tested first because the later wordings say that the window opened the stored
    // image, which is untrue after a failed read.
    if (openedWith.state == StoredRow::State::Unread && deleting) {
        prompt = QStringLiteral("The stored %1 of this admission (saved%2) could not be read when "
                                "this window opened, so they were never shown in it.\n\nDo you "
                                "want to delete the stored %1?")
                     .arg(viewName, whoAndWhen(storedNow));
    } else if (openedWith.state == StoredRow::State::Unread) {
        prompt = QStringLiteral("The stored %1 of this admission (saved%2) could not be read when "
                                "this window opened, so your drawing was not made on them.\n\n"
                                "Do you want to replace the stored %1 with the drawing in this "
                                "window?")
                     .arg(viewName, whoAndWhen(storedNow));
    } else if (deleting) {
        // The three values are filled in one pass, so a percent sign in a doctor's ID is not taken
        // for a placeholder.
        prompt = QStringLiteral("The %1 of this admission were saved%2 %3 after this window "
                                "opened them.\n\nDo you want to delete that drawing?")
                     .arg(viewName, whoAndWhen(storedNow), elsewhere);
    } else if (storedNow.state == StoredRow::State::None) {
        // With no row left there is no doctor or time to name, so %2 is the place here.
        prompt = QStringLiteral("The stored %1 of this admission were deleted %2 after this "
                                "window opened them.\n\nDo you want to store the drawing in this "
                                "window?")
                     .arg(viewName, elsewhere);
    } else {
        prompt = QStringLiteral("The %1 of this admission were saved%2 %3 after this window "
                                "opened them.\n\nDo you want to replace that drawing with the one "
                                "in this window?")
                     .arg(viewName, whoAndWhen(storedNow), elsewhere);
    }
    // Return keeps the other drawing: replacing or deleting it takes a deliberate Yes.
    return MsgBox(prompt + (deleting ? StoredKeptIfNo : KeptIfNo),
                  vbYesNo + vbExclamation + vbDefaultButton2,
                  QStringLiteral("Anatomical Diagram")) == vbYes;
}

} // namespace talven
