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
}

} // namespace talven
