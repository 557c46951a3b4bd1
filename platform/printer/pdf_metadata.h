#pragma once

#include "platform/printer/printer_backend.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace talven::toolkit {

// The XMP metadata packet of a PDF/A-1b document. The archival standard has the packet repeat
// what the document information dictionary says: its title, creator tool, producer and
// creation time, which are given here as the PDF writer puts them there. Author, subject,
// keywords and the date described are kept in the Dublin Core properties.
QByteArray pdfaXmpPacket(const DocumentInfo& info, const QDateTime& created,
                         const QString& creatorTool, const QString& producer);

} // namespace talven::toolkit
