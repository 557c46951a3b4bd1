/*
 * Recomputes the hash chain of the stored image history and lists where the table disagrees with
 * it. The database renders dates and numbers as text in the query itself, and the fields are then
 * escaped, joined and hashed here. Rows arrive sorted by pair and version, so one pass with a few
 * running values, reset at each new pair, is enough. A problem found is recorded and the walk goes
 * on, so one bad entry does not hide later ones.
 */
#include "storage/image_history/history_chain.h"

#include "platform/data/driver_handles.h"
#include "platform/data/sha256.h"

#include <QSqlQuery>

namespace talven::storage {

namespace {

// The escaping keeps fields apart: a null gives \N while a text of those same two characters gives
// \\N, and a line feed inside a note cannot pass for the one that joins fields.
QString fieldText(const QVariant& value) {
    if (value.isNull()) {
        return QStringLiteral("\\N");
    }
    QString text = value.toString();
    // Backslashes go first; in the other order the backslash brought in for a line feed would
    // itself be doubled.
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'\n', QStringLiteral("\\n"));
    return text;
}

// How each dialect renders the columns its triggers hash as text; the triggers use the same
// expressions.
struct Renderings {
    // The returns below fill these by position, so a change of order here must be made in each of
    // them.
    QString transDate, changedAt, fileSize, versionNo;
};

// These expressions must give the same characters as the triggers' own, or unaltered entries would
// be reported as altered. A connection that is neither SQLite nor SQL Server gets the to_char
// form.
Renderings renderingsOf(const data::Connection& connection) {
    if (data::detail::isSqlite(connection.database())) {
        return {QStringLiteral("CAST(TransDate AS TEXT)"),
                QStringLiteral("CAST(ChangedAt AS TEXT)"), QStringLiteral("CAST(FileSize AS TEXT)"),
                QStringLiteral("CAST(VersionNo AS TEXT)")};
    }
    if (connection.isSqlServer()) {
        return {QStringLiteral("CONVERT(nvarchar(30), TransDate, 121)"),
                QStringLiteral("CONVERT(nvarchar(30), ChangedAt, 121)"),
                QStringLiteral("CONVERT(nvarchar(12), FileSize)"),
                QStringLiteral("CONVERT(nvarchar(12), VersionNo)")};
    }
    return {QStringLiteral("to_char(TransDate, 'YYYY-MM-DD HH24:MI:SS.US')"),
            QStringLiteral("to_char(ChangedAt, 'YYYY-MM-DD HH24:MI:SS.US')"),
            QStringLiteral("CAST(FileSize AS TEXT)"), QStringLiteral("CAST(VersionNo AS TEXT)")};
}

// A null and an empty string both convert to empty text, so nullness is compared separately to
// keep them as different pairs.
bool samePair(const QVariant& a, const QVariant& b) {
    return a.isNull() == b.isNull() && a.toString() == b.toString();
}

} // namespace

QByteArray historyEntryHash(const QVariantList& fields, bool utf16) {
    QStringList texts;
    texts.reserve(fields.size());
    for (const QVariant& field : fields) {
        texts.append(fieldText(field));
    }
    const QString message = texts.join(u'\n');
    QByteArray bytes;
    if (utf16) {
        bytes.resize(message.size() * 2);
        for (qsizetype i = 0; i < message.size(); ++i) {
            // The low byte is written first whatever the machine's own byte order: U+20AC becomes
            // AC 20.
            const char16_t unit = message.at(i).unicode();
            bytes[2 * i] = char(unit & 0xff);
            bytes[2 * i + 1] = char(unit >> 8);
        }
    } else {
        bytes = message.toUtf8();
    }
    return data::sha256(bytes).toHex();
}

HistoryCheck checkImageHistory(const data::Connection& connection,
                               const std::optional<QString>& idNum) {
    const Renderings as = renderingsOf(connection);
    // The reads below go by position in this list, so a column added or moved shifts their
    // indexes. VersionNo is fetched twice: as a number for counting and as text for hashing.
    QString sql =
        QStringLiteral("SELECT IDNum, FileName, VersionNo, %1 AS VersionText, PrevHash, "
                       "EntryHash, ChangeKind, HospNum, DoctorID, %2 AS TransDateText, FileType, "
                       "%3 AS FileSizeText, imgnote, PatImage, %4 AS ChangedAtText, ChangedBy, "
                       "ReplacedByDoctorID FROM %5")
            .arg(as.versionNo, as.transDate, as.fileSize, as.changedAt,
                 QLatin1String(ImageHistoryTable));
    QVariantList values;
    if (idNum) {
        sql += QStringLiteral(" WHERE IDNum = ?");
        values.append(*idNum);
    }
    // HistID settles the order of rows that share a version number.
    sql += QStringLiteral(" ORDER BY IDNum, FileName, VersionNo, HistID");

    HistoryCheck check;
    QSqlQuery query = connection.runQuery(sql, values);
    const bool utf16 = connection.isSqlServer();
    QVariant pairIdNum, pairFileName;
    QString previousChangedAt;
    QString previousHash;
    bool inPair = false;
    int expected = 1;
    while (query.next()) {
        const QVariant entryIdNum = query.value(0);
        const QVariant entryFileName = query.value(1);
        const int version = query.value(2).toInt();
        const QString linked = query.value(4).toString().trimmed();
        const QString stored = query.value(5).toString().trimmed().toLower();
        // inPair covers the first row, whose null IDNum and FileName could otherwise match the
        // still empty pair.
        if (!inPair || !samePair(entryIdNum, pairIdNum) || !samePair(entryFileName, pairFileName)) {
            ++check.images;
            pairIdNum = entryIdNum;
            pairFileName = entryFileName;
            previousHash.clear();
            previousChangedAt.clear();
            expected = 1;
            inPair = true;
        }
        ++check.entries;
        const auto report = [&](const QString& what) {
            check.problems.append({entryIdNum.toString(), entryFileName.toString(), version, what});
        };
        // After version 2 the expected number is 3: a row numbered 5 reports versions 3 to 4
        // missing, a row numbered 4 reports only version 3, and a second 2 is reported as used
        // twice.
        if (version > expected) {
            report(expected == version - 1 ? QStringLiteral("version %1 is missing").arg(expected)
                                           : QStringLiteral("versions %1 to %2 are missing")
                                                 .arg(expected)
                                                 .arg(version - 1));
        } else if (version < expected) {
            report(QStringLiteral("the version number is used twice"));
        }
        // The first entry of a pair must have no link, as previousHash is empty then. An entry
        // missing from the middle shows up both as a gap and as a broken link on the entry after
        // it.
        if (linked != previousHash) {
            report(previousHash.isEmpty()
                       ? QStringLiteral("it is linked to an entry that is not there")
                       : QStringLiteral("its link to the entry before it is broken (an entry "
                                        "was removed, moved or changed)"));
        }
        const QByteArray image = query.value(13).toByteArray();
        const QVariant imageHash = query.value(13).isNull()
                                       ? QVariant()
                                       : QVariant(QString::fromLatin1(data::sha256(image).toHex()));
        // The order is part of the hash. The link goes in as this row holds it, not as
        // previousHash, so a broken link alone does not count as altered content; an empty link is
        // hashed as null.
        const QVariantList fields = {linked.isEmpty() ? QVariant() : QVariant(linked),
                                     query.value(3),
                                     query.value(6),
                                     query.value(7),
                                     entryIdNum,
                                     query.value(8),
                                     query.value(9),
                                     entryFileName,
                                     query.value(10),
                                     query.value(11),
                                     query.value(12),
                                     imageHash,
                                     query.value(14),
                                     query.value(15),
                                     query.value(16)};
        if (QString::fromLatin1(historyEntryHash(fields, utf16)) != stored) {
            report(QStringLiteral("its content does not match its hash (the entry was altered)"));
        }
        // Every dialect renders the time as YYYY-MM-DD hh:mm:ss.fraction, which sorts as text.
        const QString changedAt = query.value(14).toString();
        // Equal times pass, and the first entry of a pair has nothing to be compared with.
        if (!previousChangedAt.isEmpty() && changedAt < previousChangedAt) {
            report(QStringLiteral("it is dated before the entry before it"));
        }
        previousChangedAt = changedAt;
        // The stored hash is carried on, not the recomputed one, so an altered entry is reported
        // for itself and does not also break the link of the next.
        previousHash = stored;
        // Counting resumes from the row found, so one gap is reported once; a repeated 2 leaves
        // the expected number at 3.
        expected = std::max(expected, version + 1);
    }
    return check;
}

} // namespace talven::storage
