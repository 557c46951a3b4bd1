#pragma once

#include <QByteArray>
#include <QString>

namespace talven::toolkit {

// Whether the bytes are a whole PDF file as a writer ends one: the header first, and at the end
// the cross-reference offset and the end-of-file marker, the offset pointing at the
// cross-reference table. A file cut short anywhere lacks the end. Empty when whole, the reason
// otherwise.
QString pdfFileProblem(const QByteArray& bytes);

} // namespace talven::toolkit
