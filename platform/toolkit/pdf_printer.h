#pragma once

#include "platform/toolkit/qprinter_backend.h"

#include <QPageSize>

#include <optional>

namespace talven::toolkit {

// Prints each print job into a new PDF file in a folder (report-0001.pdf, report-0002.pdf, ...,
// never overwriting one), on the given paper or else the system's default paper size (Letter
// when none is set up), with positions measured from the page's corner.
class PdfPrinterBackend : public QPrinterBackend {
public:
    explicit PdfPrinterBackend(QString folder, std::optional<QPageSize> paper = std::nullopt);

    void checkReady() override;
    // The files written so far, in order.
    const QStringList& files() const { return files_; }

protected:
    std::unique_ptr<QPrinter> makePrinter() override;
    void jobSent(QPrinter& printer) override;
    void jobDropped(QPrinter& printer) override;

private:
    QString nextFileName() const;

    QString folder_;
    QPageSize paper_;
    QStringList files_;
};

// The system's default paper size; Letter when none is set up.
QPageSize systemDefaultPaper();

} // namespace talven::toolkit
