#include "fuzz/properties/properties.h"

#include "platform/data/sql_dialect.h"

namespace talven::fuzz {

// A statement in, a statement out that names the same tables: the rewrite only doubles dots
// (each after a database's name), and a rewritten statement has nothing left to rewrite.
Verdict checkSqlServerNames(const QByteArray& input) {
    const QString sql = QString::fromUtf8(input);
    const QString rewritten = data::toSqlServerNames(sql);
    Verdict verdict{QStringLiteral("%1 names rewritten").arg(rewritten.size() - sql.size()), {}};
    qsizetype i = 0;
    for (qsizetype j = 0; j < rewritten.size(); ++j) {
        if (i < sql.size() && rewritten[j] == sql[i]) {
            ++i;
        } else if (rewritten[j] != u'.' || j == 0 || rewritten[j - 1] != u'.') {
            verdict.problem = QStringLiteral("the rewrite changed more than the dots at %1").arg(j);
            return verdict;
        }
    }
    if (i != sql.size()) {
        verdict.problem = QStringLiteral("the rewrite dropped the statement's end");
    } else if (data::toSqlServerNames(rewritten) != rewritten) {
        verdict.problem = QStringLiteral("the rewritten statement is rewritten again");
    }
    return verdict;
}

} // namespace talven::fuzz
