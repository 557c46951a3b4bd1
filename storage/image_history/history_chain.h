#pragma once

#include "platform/data/connection.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

namespace talven::storage {

// The image history (patient_data.tbpatientimagehistory) that the database's triggers write:
// one entry per replaced or deleted stored image, numbered 1, 2, ... per (IDNum, FileName),
// each carrying the SHA-256 of the entry before it and of its own content.

inline constexpr const char* ImageHistoryTable = "patient_data.tbpatientimagehistory";

// The hashed content of an entry, in this order: the previous entry's hash, the version number,
// the kind of change, HospNum, IDNum, DoctorID, TransDate, FileName, FileType, FileSize,
// imgnote, the SHA-256 of PatImage (hex), ChangedAt, ChangedBy, ReplacedByDoctorID; each as the
// database renders it as text, a null value as \N, backslashes doubled and line feeds written
// \n, the fields joined by line feeds. The text is hashed as UTF-8, or as UTF-16LE on SQL
// Server, whose triggers hash nvarchar text. Returns 64 lowercase hex digits.
QByteArray historyEntryHash(const QVariantList& fields, bool utf16);

struct HistoryProblem {
    QString idNum;
    QString fileName;
    int versionNo = 0;
    QString what;
};

struct HistoryCheck {
    int images = 0;  // (IDNum, FileName) pairs with entries
    int entries = 0; // entries read
    QList<HistoryProblem> problems;
    bool intact() const { return problems.isEmpty(); }
};

// Walks the chain of every pair, or of one admission's pairs, and reports each gap (a version
// missing or doubled), each entry whose content no longer matches its hash and each broken
// link (an entry removed, put in another place or its predecessor changed). The last entry of
// a chain removed together with nothing else cannot be told from a chain that ended there.
// Throws data::DatabaseError when the history cannot be read.
HistoryCheck checkImageHistory(const data::Connection& connection,
                               const std::optional<QString>& idNum = std::nullopt);

} // namespace talven::storage
