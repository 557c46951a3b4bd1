/*
 * Remembers, by file name, the row the window last knew and the writes it has tried since, so that
 * SaveImage can tell its own write from somebody else's.
 */
#include "editor/frmAnatomicalDiagram.h"

namespace talven {

std::optional<StoredRow> frmAnatomicalDiagram::storedRowSeen(const QString& fileName) const {
    const auto seen = storedRowsSeen_.constFind(fileName);
    if (seen == storedRowsSeen_.cend()) {
        return std::nullopt;
    }
    return *seen;
}

void frmAnatomicalDiagram::rememberStoredRow(const QString& fileName, const StoredRow& row) {
    storedRowsSeen_.insert(fileName, row);
    // Once the row is known, earlier attempts no longer explain a difference.
    writeAttempts_.remove(fileName);
}

void frmAnatomicalDiagram::rememberWriteAttempt(const QString& fileName, const QString& doctorId,
                                                const ImageDigest& imageDigest) {
    // Attempts add up until a row is remembered; the time stays empty because holds() compares
    // only doctor and digest.
    writeAttempts_[fileName].append(StoredRow::row({}, doctorId, imageDigest));
}

bool frmAnatomicalDiagram::isOwnWriteAttempt(const QString& fileName, const StoredRow& row) const {
    for (const StoredRow& attempt : writeAttempts_.value(fileName)) {
        if (row.holds(attempt.doctorId.toString(), attempt.imageDigest.value())) {
            return true;
        }
    }
    return false;
}

} // namespace talven
