#include "editor/frmAnatomicalDiagram.h"

namespace talven {

std::optional<StoredRow> frmAnatomicalDiagram::storedRowSeen(const QString& fileName) const {
    const auto seen = storedRowsSeen_.constFind(fileName);
    if (seen == storedRowsSeen_.cend()) {
        return std::nullopt;
    }
    return *seen;
}

void frmAnatomicalDiagram::rememberStoredRow(const QString& fileName, const StoredRow& row,
                                             const QByteArray& imageHash) {
    storedRowsSeen_.insert(fileName, row);
    storedImageHashesSeen_.insert(fileName, imageHash);
}

QByteArray frmAnatomicalDiagram::storedImageHashSeen(const QString& fileName) const {
    return storedImageHashesSeen_.value(fileName);
}

} // namespace talven
