/*
 * Ties the name of a fuzz target to the check that runs on its input, through one table built on
 * the first call. The file also cuts one raw input into several texts, for checks that need more
 * than one.
 */
#include "fuzz/properties/properties.h"

namespace talven::fuzz {

const QList<Target>& targets() {
    static const QList<Target> all = {
        {"bitmap", checkBitmap},
        {"picture", checkPicture},
        {"draft", checkDraft},
        {"connection_string", checkConnectionString},
        {"registry_text", checkRegistryText},
        {"sql_server_names", checkSqlServerNames},
        {"report_text", checkReportText},
        {"pdf_metadata", checkPdfMetadata},
    };
    return all;
}

Property propertyOf(const QString& name) {
    for (const Target& target : targets()) {
        if (name == QLatin1String(target.name)) {
            return target.check;
        }
    }
    // An unknown name gives a null property, so test the result before calling it.
    return nullptr;
}

// Cuts at no more than count - 1 NUL bytes, so the last field keeps any further ones: with count
// 2, a NUL b NUL c gives "a" and "b NUL c". Missing fields are filled up as null strings, so a
// check may index up to count - 1.
QStringList fieldsOf(const QByteArray& input, int count) {
    QStringList fields;
    qsizetype start = 0;
    while (fields.size() < count - 1) {
        const qsizetype nul = input.indexOf('\0', start);
        if (nul < 0) {
            break;
        }
        fields.append(QString::fromUtf8(input.constData() + start, nul - start));
        start = nul + 1;
    }
    fields.append(QString::fromUtf8(input.constData() + start, input.size() - start));
    while (fields.size() < count) {
        fields.append(QString());
    }
    return fields;
}

} // namespace talven::fuzz
