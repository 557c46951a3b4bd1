#pragma once

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace talven::toolkit {

// What a print job's document is, for the back ends that keep it with the document (the
// metadata of a PDF file). Empty fields are left out.
struct DocumentInfo {
    QString title;
    QString author;
    QString subject;         // what the document is about, in a sentence
    QStringList keywords;    // words to find it by
    QDateTime describedDate; // when what the document records took place
    QString version;         // which version of the record it shows, in words
};

// Where the Printer object's output goes. Positions and sizes are in twips from the printer's
// origin; text positions are the top-left corner of the text. Every failure is thrown as a
// ToolkitError whose description says what went wrong.
class PrinterBackend {
public:
    virtual ~PrinterBackend() = default;

    // Throws when nothing could be printed now (no printer, printer off line).
    virtual void checkReady() = 0;
    // Width of the paper in twips.
    virtual double paperWidth() = 0;
    // Width and height of the part of the page that can be printed on, from the origin, in
    // twips.
    virtual QSizeF printableSize() = 0;
    // Advance width and line height of text in the printer's own resolution, in twips.
    virtual double textWidth(const QFont& font, const QString& text) = 0;
    virtual double lineHeight(const QFont& font) = 0;

    // The document of the print jobs started from now on.
    virtual void setDocumentInfo(const DocumentInfo& info) { (void)info; }
    virtual void startJob() = 0;
    virtual void drawText(QPointF topLeft, const QFont& font, const QString& text) = 0;
    virtual void drawPicture(const QImage& picture, const QRectF& box) = 0;
    // Ends the page and sends it as one print job.
    virtual void endJob() = 0;
    // Drops a job that was started and not ended; nothing of it is printed.
    virtual void abortJob() = 0;
};

} // namespace talven::toolkit
