#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace talven::fuzz {

// What one input did: a short description of its outcome ("refused", "read 5x3 RGB32"), and
// what went wrong, empty when every property of the parser held.
struct Verdict {
    QString outcome;
    QString problem;
};

// Runs one parser of outside input on the bytes and checks what it must always do with them.
using Property = Verdict (*)(const QByteArray& input);

struct Target {
    const char* name; // the fuzz target's and its corpus folders' name
    Property check;
};

// Every parser that is fuzzed, by name.
const QList<Target>& targets();
Property propertyOf(const QString& name);

// The parsers of pictures: the bitmap reader compared with Qt's, and the whole picture load.
Verdict checkBitmap(const QByteArray& input);
Verdict checkPicture(const QByteArray& input);
// The draft reader, both on the bytes as a file and on them as a draft's sealed contents.
Verdict checkDraft(const QByteArray& input);
Verdict checkConnectionString(const QByteArray& input);
Verdict checkRegistryText(const QByteArray& input);
Verdict checkSqlServerNames(const QByteArray& input);
// The report's line breaking and the PDF metadata packet; both need a QGuiApplication.
Verdict checkReportText(const QByteArray& input);
Verdict checkPdfMetadata(const QByteArray& input);

// The input split at its NUL bytes into at most count fields (the last keeps the rest), each
// decoded from UTF-8; the missing ones empty.
QStringList fieldsOf(const QByteArray& input, int count);

} // namespace talven::fuzz
