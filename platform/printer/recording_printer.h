#pragma once

#include "platform/printer/printer_backend.h"

#include <QImage>
#include <QList>
#include <QSizeF>

#include <optional>

namespace talven::toolkit {

// One operation that reached the printer.
struct PrinterOperation {
    enum Kind { StartJob, Text, Picture, EndJob, AbortJob };
    Kind kind;
    QPointF position; // twips; text: its top-left corner
    QSizeF size;      // picture: the box it was stretched to
    QString fontName; // text: the font asked for
    double fontSize = 0;
    QString text;
    QImage picture;
};

// A printer that keeps every operation, for tests. It measures text like a 1200 dpi printer,
// prints on paper of the given size (Letter by default), all of it printable, and can be told
// to fail.
class RecordingPrinterBackend : public PrinterBackend {
public:
    explicit RecordingPrinterBackend(double paperWidthTwips = 12240,
                                     double paperHeightTwips = 15840);

    // Makes the next operations of this kind throw a printer error with this description
    // (StartJob also fails checkReady); an empty description stops it.
    void failAt(PrinterOperation::Kind kind, const QString& description);

    const QList<PrinterOperation>& operations() const { return operations_; }
    // The operations of each print job that was sent, in order.
    QList<QList<PrinterOperation>> sentJobs() const;

    void checkReady() override;
    double paperWidth() override { return paperWidth_; }
    QSizeF printableSize() override { return QSizeF(paperWidth_, paperHeight_); }
    void setDocumentInfo(const DocumentInfo& info) override { documentInfo_ = info; }
    // The document information in force for the last job started.
    const DocumentInfo& jobDocumentInfo() const { return jobDocumentInfo_; }
    double textWidth(const QFont& font, const QString& text) override;
    double lineHeight(const QFont& font) override;
    void startJob() override;
    void drawText(QPointF topLeft, const QFont& font, const QString& text) override;
    void drawPicture(const QImage& picture, const QRectF& box) override;
    void endJob() override;
    void abortJob() override;

private:
    void failIfAsked(PrinterOperation::Kind kind) const;

    double paperWidth_;
    double paperHeight_;
    DocumentInfo documentInfo_;
    DocumentInfo jobDocumentInfo_;
    QImage reference_;
    QList<PrinterOperation> operations_;
    std::optional<PrinterOperation::Kind> failingKind_;
    QString failure_;
};

} // namespace talven::toolkit
