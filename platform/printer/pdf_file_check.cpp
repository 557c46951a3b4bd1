/*
 * Checks a PDF's first bytes, then reads its tail backwards from the end marker to the offset and
 * startxref, and last looks where the offset points.
 */
#include "platform/printer/pdf_file_check.h"

namespace talven::toolkit {

QString pdfFileProblem(const QByteArray& bytes) {
    if (!bytes.startsWith("%PDF-")) {
        return QStringLiteral("it does not begin as a PDF document");
    }
    QByteArray end = bytes.right(1024).trimmed();
    if (!end.endsWith("%%EOF")) {
        return QStringLiteral("it ends before the end of the PDF document");
    }
    // Drops the five characters of the end marker; the last line left is then the offset, with
    // startxref before it.
    end.chop(5);
    end = end.trimmed();
    const qsizetype lastLine = end.lastIndexOf('\n');
    const QByteArray offsetText = end.mid(lastLine + 1).trimmed();
    const QByteArray beforeOffset = end.left(lastLine < 0 ? 0 : lastLine).trimmed();
    bool number = false;
    const qlonglong offset = offsetText.toLongLong(&number);
    if (!beforeOffset.endsWith("startxref") || !number || offset <= 0 || offset >= bytes.size() ||
        bytes.mid(offset, 4) != "xref") {
        return QStringLiteral("its table of contents is missing or damaged");
    }
    return {};
}

} // namespace talven::toolkit
