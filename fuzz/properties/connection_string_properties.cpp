#include "fuzz/properties/properties.h"

#include "platform/data/connection_string.h"
#include "platform/toolkit/toolkit_error.h"

namespace talven::fuzz {

namespace {

const char* const Keys[] = {"Provider", "Data Source", "Mode", "Command Timeout",
                            "DRIVER",   "SERVER",      "PWD"};

QString withOut(QString text, const QString& characters) {
    for (const QChar c : characters) {
        text.remove(c);
    }
    return text;
}

} // namespace

// Any text: every key's value is a piece of the text, the time limit is a number of seconds in
// its range or a toolkit error. A value put in braces, or plainly without the separators,
// among other keys, comes back as it was written.
Verdict checkConnectionString(const QByteArray& input) {
    const QString text = QString::fromUtf8(input);
    Verdict verdict;
    for (const char* key : Keys) {
        const QString value = data::connectionStringValue(text, QLatin1String(key));
        if (!text.contains(value)) {
            verdict.problem = QStringLiteral("the value of %1 is not in the text").arg(key);
            return verdict;
        }
    }
    try {
        const int seconds = data::timeLimitOf(text);
        verdict.outcome = QStringLiteral("time limit %1").arg(seconds);
        if (seconds < 1 || seconds > 3600) {
            verdict.problem = QStringLiteral("a time limit of %1 seconds").arg(seconds);
            return verdict;
        }
    } catch (const toolkit::ToolkitError&) {
        verdict.outcome = QStringLiteral("time limit refused");
    }

    const QString braced = withOut(text, QStringLiteral("}"));
    const QString bracedString =
        QStringLiteral("Provider=SQLite; Data Source = {%1};Mode=ReadWrite").arg(braced);
    if (data::connectionStringValue(bracedString, QStringLiteral("data source")) != braced ||
        data::connectionStringValue(bracedString, QStringLiteral("MODE")) !=
            QLatin1String("ReadWrite")) {
        verdict.problem = QStringLiteral("a braced value does not come back as written");
        return verdict;
    }
    const QString plain = withOut(text, QStringLiteral(";{}\"")).trimmed();
    const QString plainString = QStringLiteral("DRIVER={FreeTDS};UID=%1;PWD=x").arg(plain);
    if (data::connectionStringValue(plainString, QStringLiteral("UID")) != plain ||
        data::connectionStringValue(plainString, QStringLiteral("PWD")) != QLatin1String("x")) {
        verdict.problem = QStringLiteral("a plain value does not come back as written");
    }
    return verdict;
}

} // namespace talven::fuzz
