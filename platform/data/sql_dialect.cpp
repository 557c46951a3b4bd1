/*
 * Doubles the dot after known database names in one pass over the statement, from left to right.
 * Text in quotes or brackets is copied unchanged; at each other position the scan asks whether a
 * database name starts there.
 */
#include "platform/data/sql_dialect.h"

namespace talven::data {

namespace {

bool isNameCharacter(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') ||
           c == QLatin1Char('#') || c == QLatin1Char('$');
}

// The length of the database name that starts at position, followed by a single dot and a
// name character; 0 when there is none.
qsizetype databaseNameAt(const QString& sql, qsizetype position, const QStringList& databases) {
    // After a name character or a dot this is the tail of a longer or already qualified name:
    // "mystation.t" and "x.station.t" stay as they are.
    if (position > 0 && (isNameCharacter(sql[position - 1]) || sql[position - 1] == u'.')) {
        return 0;
    }
    for (const QString& database : databases) {
        const qsizetype end = position + database.size();
        if (end + 1 < sql.size() &&
            QStringView(sql)
                    .mid(position, database.size())
                    .compare(database, Qt::CaseInsensitive) == 0 &&
            sql[end] == u'.' && sql[end + 1] != u'.' &&
            (isNameCharacter(sql[end + 1]) || sql[end + 1] == u'[' || sql[end + 1] == u'"')) {
            return database.size();
        }
    }
    return 0;
}

} // namespace

QStringList namedDatabases() {
    return {QStringLiteral("patient_data"), QStringLiteral("station"),
            QStringLiteral("Build_File")};
}

QString toSqlServerNames(const QString& sql, const QStringList& databases) {
    QString rewritten;
    rewritten.reserve(sql.size() + 8);
    QChar closing;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!closing.isNull()) {
            rewritten += c;
            // A doubled quote closes the text and the next character reopens it, so 'it''s' is
            // still copied whole.
            if (c == closing) {
                closing = QChar();
            }
            continue;
        }
        if (c == u'\'' || c == u'"') {
            closing = c;
            rewritten += c;
            continue;
        }
        if (c == u'[') {
            closing = QLatin1Char(']');
            rewritten += c;
            continue;
        }
        if (const qsizetype length = databaseNameAt(sql, i, databases)) {
            // The name keeps the case it was written in. For "station.t" the length is 7, so i
            // moves from 0 to the dot at 7 and the loop goes on at 8, the "t".
            rewritten += QStringView(sql).mid(i, length);
            rewritten += QLatin1String("..");
            i += length; // the dot
            continue;
        }
        rewritten += c;
    }
    return rewritten;
}

} // namespace talven::data
