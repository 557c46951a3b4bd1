/*
 * Builds the text for a failure in steps: a fixed sentence chosen by kind, that sentence joined
 * with the driver's text, and an entry point that takes any toolkit failure and sends database
 * failures through the first two. An empty sentence is the signal between the steps that a kind
 * has no wording of its own.
 */
#include "storage/database_failure_words.h"

namespace talven {

QString plainWords(data::FailureKind kind) {
    using data::FailureKind;
    switch (kind) {
    case FailureKind::ConnectionLost:
        return QStringLiteral("The connection to the hospital database was lost.");
    case FailureKind::TimedOut:
        return QStringLiteral("The hospital database did not answer within the time limit.");
    case FailureKind::Busy:
        return QStringLiteral("The hospital database is busy: another workstation is holding "
                              "these records. Try again in a moment.");
    case FailureKind::ReadOnly:
        return QStringLiteral("The hospital database can only be read from here, so nothing can "
                              "be stored.");
    case FailureKind::TableMissing:
        return QStringLiteral("A table the editor needs is missing from the hospital database.");
    case FailureKind::PermissionDenied:
        return QStringLiteral("The hospital database does not allow this login to do that.");
    case FailureKind::Serialization:
        return QStringLiteral("Another workstation was storing the same records at the same "
                              "moment.");
    case FailureKind::DiskFull:
        return QStringLiteral("The hospital database's disk is full, so nothing could be stored "
                              "there.");
    case FailureKind::Other:
        break;
    }
    // Other ends here, and so would a value outside the enumeration. The switch has no default,
    // which lets a compiler warn about a kind added without a case.
    return {};
}

QString databaseFailureText(const data::DatabaseError& failure) {
    const QString plain = plainWords(failure.kind());
    if (plain.isEmpty()) {
        return failure.driverText();
    }
    return plain + QStringLiteral("\n\nDetails: ") + failure.driverText();
}

QString failureDescription(const toolkit::ToolkitError& failure) {
    // The object's real type decides, so a DatabaseError passed as its base still gets the
    // database wording; for other types the pointer cast gives null rather than throwing.
    if (const auto* database = dynamic_cast<const data::DatabaseError*>(&failure)) {
        return databaseFailureText(*database);
    }
    return failure.Description();
}

} // namespace talven
