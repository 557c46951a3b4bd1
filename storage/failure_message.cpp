/*
 * Both functions rethrow the exception being handled and sort it by type, so they need no
 * exception argument but must be called while a catch block is active; with nothing to rethrow,
 * the bare throw ends the program through std::terminate.
 */
#include "storage/failure_message.h"

#include "platform/toolkit/msg_box.h"
#include "platform/toolkit/toolkit_error.h"
#include "storage/database_failure_words.h"

#include <exception>
#include <new>

namespace talven {

QString currentFailureDescription() {
    try {
        throw;
    } catch (const toolkit::ToolkitError& failure) {
        return failureDescription(failure);
    } catch (const std::bad_alloc&) {
        // bad_alloc is itself a std::exception, so this handler has to stand before the general
        // one.
        return QStringLiteral("Out of memory");
    } catch (const std::exception& failure) {
        return QString::fromLocal8Bit(failure.what());
    } catch (...) {
        return QStringLiteral("Unexpected failure");
    }
}

void showCurrentFailure(const QString& whatNext) {
    QString description;
    try {
        throw;
    } catch (const data::DatabaseError& failure) {
        const QString plain = plainWords(failure.kind());
        if (plain.isEmpty() || whatNext.isEmpty()) {
            description = databaseFailureText(failure);
        } else {
            description =
                plain + u' ' + whatNext + QStringLiteral("\n\nDetails: ") + failure.driverText();
        }
    } catch (...) {
        // This handler is still active, so the called function can rethrow the same exception
        // again.
        description = currentFailureDescription();
    }
    // A failure without plain words of its own still says what becomes of the drawing.
    if (!whatNext.isEmpty() && !description.contains(whatNext)) {
        description += QStringLiteral("\n\n") + whatNext;
    }
    toolkit::MsgBox(description, toolkit::vbOKOnly);
}

} // namespace talven
