#include "storage/failure_message.h"

#include "platform/data/database_failure.h"
#include "platform/toolkit/msg_box.h"
#include "platform/toolkit/toolkit_error.h"

#include <exception>
#include <new>

namespace talven {

QString currentFailureDescription() {
    try {
        throw;
    } catch (const toolkit::ToolkitError& failure) {
        return failure.Description();
    } catch (const std::bad_alloc&) {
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
        const QString plain = data::plainWords(failure.kind());
        description =
            plain.isEmpty() || whatNext.isEmpty()
                ? failure.Description()
                : plain + u' ' + whatNext + QStringLiteral("\n\nDetails: ") + failure.driverText();
    } catch (...) {
        description = currentFailureDescription();
    }
    toolkit::MsgBox(description, toolkit::vbOKOnly);
}

} // namespace talven
