#pragma once

#include "platform/toolkit/toolkit_error.h"
#include "storage/database_failure_words.h"

#include <QString>

namespace talven {

// Runs work on a scratch file. Its failure is thrown again in the storage layer's words: the
// sentence says what became of the image, and the platform's description (the file and the
// reason the system gave) follows as the detail.
template <class Work> auto onScratchFile(const QString& sentence, Work&& work) -> decltype(work()) {
    try {
        return work();
    } catch (const toolkit::ToolkitError& failure) {
        throw toolkit::ToolkitError(failure.Number(), sentence + QStringLiteral("\n\nDetails: ") +
                                                          failureDescription(failure));
    }
}

} // namespace talven
