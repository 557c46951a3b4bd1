#pragma once

#include "platform/printer/paged_device_backend.h"
#include "platform/toolkit/checked_file.h"

#include <QDateTime>
#include <QPageSize>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace talven::toolkit {

// Prints each print job into a new PDF file in a folder (report-0001.pdf, report-0002.pdf, ...,
// never overwriting one), on the given paper or else the system's default paper size (Letter
// when none is set up), with positions measured from the page's corner. A page is rendered in a
// private folder and then copied into a report file created exclusively with mode 0600: a name
// taken in any form, a planted link included, is skipped to the next number, never followed.
// The files are PDF/A-1b (fonts embedded, an sRGB output intent) with the document information
// in their metadata. A report file appears only when the whole page was written and reads back
// as a PDF document; otherwise the job fails with the reason (a full disk, a file size limit)
// and no file of it is left.
class PdfPrinterBackend : public PagedDeviceBackend {
public:
    explicit PdfPrinterBackend(QString folder, std::optional<QPageSize> paper = std::nullopt);
    ~PdfPrinterBackend() override { abortJob(); }

    void checkReady() override;
    void startJob() override;
    // The files written so far, in order.
    const QStringList& files() const { return files_; }

protected:
    std::unique_ptr<QPagedPaintDevice> makeDevice() override;
    std::unique_ptr<QPagedPaintDevice> makeMetricsDevice() override;
    void jobSent(QPagedPaintDevice& device) override;
    void jobDropped(QPagedPaintDevice& device) override;

private:
    std::unique_ptr<QPdfWriter> makeWriter(const QString& fileName) const;
    std::unique_ptr<QPdfWriter> makeWriter(QIODevice* device) const;
    void setPage(QPdfWriter& writer) const;
    // The rendering of the job just ended, whole, or the reason it is not.
    QByteArray renderedPage();

    QString folder_;
    std::unique_ptr<QTemporaryDir> rendering_;
    int jobs_ = 0;
    QPageSize paper_;
    QStringList files_;
    QString rendered_; // the private file the job in progress is rendered into
    std::unique_ptr<CheckedFile> renderedFile_;
    QDateTime jobStart_; // the creation time its metadata gives, to the second
};

// The system's default paper size; Letter when none is set up.
QPageSize systemDefaultPaper();

} // namespace talven::toolkit
