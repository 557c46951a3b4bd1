#include "storage/failure_message.h"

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

void showCurrentFailure() {
    toolkit::MsgBox(currentFailureDescription(), toolkit::vbOKOnly);
}

} // namespace talven
