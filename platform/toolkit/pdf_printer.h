#pragma once

#include "platform/toolkit/qprinter_backend.h"

#include <QPageSize>
#include <QTemporaryDir>

#include <memory>

#include <optional>

namespace talven::toolkit {

// Prints each print job into a new PDF file in a folder (report-0001.pdf, report-0002.pdf, ...,
// never overwriting one), on the given paper or else the system's default paper size (Letter
// when none is set up), with positions measured from the page's corner. A page is rendered in a
// private folder and then copied into a report file created exclusively with mode 0600: a name
// taken in any form, a planted link included, is skipped to the next number, never followed.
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
    QString folder_;
    std::unique_ptr<QTemporaryDir> rendering_;
    int jobs_ = 0;
    QPageSize paper_;
    QStringList files_;
};

// The system's default paper size; Letter when none is set up.
QPageSize systemDefaultPaper();

} // namespace talven::toolkit
