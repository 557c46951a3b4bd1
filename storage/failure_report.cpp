/*
 * Turns the exception being handled into a Failure record, which is either shown at once or merged
 * into a list that exists while a CommandFailures is open. That list is one static object without
 * a lock, shared by the guards and reportViewFailure. The outermost guard creates it, empties it
 * in show() and removes it when destroyed, so show() has to run before the guard goes or the
 * collected failures are dropped untold.
 */
#include "storage/failure_report.h"

#include "platform/toolkit/msg_box.h"
#include "storage/database_failure_words.h"
#include "storage/failure_message.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace talven {

namespace {

struct Failure {
    ViewFailure what;
    QString plain;  // the plain words of a database failure, else empty
    QString detail; // the driver's text, or the whole description when there are no plain words
    QStringList views;
};

// No value means that no command is collecting; an empty list means that one is and nothing has
// failed yet.
std::optional<QList<Failure>>& collected() {
    static std::optional<QList<Failure>> failures;
    return failures;
}

// The views "front" and "back" give "the front and the back"; a single view gives just "the
// front".
QString joined(const QStringList& views) {
    QStringList named;
    for (const QString& view : views) {
        named.append(QStringLiteral("the ") + view);
    }
    return named.join(QStringLiteral(" and "));
}

QString message(const Failure& failure) {
    if (failure.plain.isEmpty()) {
        // A failure without plain words of its own still says what becomes of the drawing.
        return failure.what == ViewFailure::NotStored
                   ? failure.detail +
                         QStringLiteral("\n\nThe drawing stays in the window; Save tries again.")
                   : failure.detail;
    }
    // Stays empty only for a value outside the enumeration; the three known cases each fill it.
    QString consequence;
    switch (failure.what) {
    case ViewFailure::NotShown:
        consequence = QStringLiteral("The stored drawing of %1 is not shown; a save asks before "
                                     "it replaces it.")
                          .arg(joined(failure.views));
        break;
    case ViewFailure::NotStored:
        consequence = QStringLiteral("The drawing stays in the window; Save tries again.\nNot "
                                     "stored: %1.")
                          .arg(joined(failure.views));
        break;
    case ViewFailure::NotDeleted:
        consequence =
            QStringLiteral("The stored image of %1 was not deleted.").arg(joined(failure.views));
        break;
    }
    return failure.plain + u' ' + consequence + QStringLiteral("\n\nDetails: ") + failure.detail;
}

Failure currentFailure(const QString& viewName, ViewFailure what) {
    try {
        throw;
    } catch (const data::DatabaseError& failure) {
        return {what, plainWords(failure.kind()), failure.driverText(), {viewName}};
    } catch (...) {
        // The empty plain text makes message() show the detail as the whole description, and makes
        // reportViewFailure compare details instead of plain words.
        return {what, QString(), currentFailureDescription(), {viewName}};
    }
}

} // namespace

CommandFailures::CommandFailures() {
    // A guard opened inside another finds the list already there and leaves outermost_ false, so
    // its show() and destructor do nothing.
    if (!collected()) {
        collected().emplace();
        outermost_ = true;
    }
}

CommandFailures::~CommandFailures() {
    if (outermost_) {
        collected().reset();
    }
}

void CommandFailures::show() {
    if (!outermost_) {
        return;
    }
    // The list is copied and emptied before the first box opens, so a failure reported while a box
    // is up would join the emptied list and not disturb the one being walked.
    const QList<Failure> failures = *collected();
    collected()->clear();
    for (const Failure& failure : failures) {
        toolkit::MsgBox(message(failure), toolkit::vbOKOnly);
    }
}

void reportViewFailure(const QString& viewName, ViewFailure what) {
    const Failure failure = currentFailure(viewName, what);
    if (!collected()) {
        toolkit::MsgBox(message(failure), toolkit::vbOKOnly);
        return;
    }
    for (Failure& earlier : *collected()) {
        // One plain failure is one message whatever each statement's driver said (a second
        // view's load finds the command's time used up by the first one's).
        const bool same = failure.plain.isEmpty() ? earlier.detail == failure.detail
                                                  : earlier.plain == failure.plain;
        // The kind of consequence must match too, since it selects the sentence. Two views that
        // fail to load on the same lock become one record with two names, keeping the first one's
        // driver text.
        if (earlier.what == failure.what && same) {
            if (!earlier.views.contains(viewName)) {
                earlier.views.append(viewName);
            }
            return;
        }
    }
    collected()->append(failure);
}

} // namespace talven
