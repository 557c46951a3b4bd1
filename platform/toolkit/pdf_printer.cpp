#include "platform/toolkit/pdf_printer.h"

#include "platform/toolkit/pdf_metadata.h"
#include "platform/toolkit/toolkit_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <paper.h>

#include <cstdlib>

namespace talven::toolkit {

QPageSize systemDefaultPaper() {
    paperinit();
    QPageSize size(QPageSize::Letter);
    if (char* name = systempapername()) {
        if (const paper* known = paperinfo(name)) {
            const QPageSize named(QSizeF(paperpswidth(known), paperpsheight(known)),
                                  QPageSize::Point, QString(), QPageSize::FuzzyMatch);
            if (named.isValid()) {
                size = named;
            }
        }
        std::free(name);
    }
    paperdone();
    return size;
}

PdfPrinterBackend::PdfPrinterBackend(QString folder, std::optional<QPageSize> paper)
    : folder_(std::move(folder)), paper_(paper ? *paper : systemDefaultPaper()) {}

void PdfPrinterBackend::checkReady() {
    if (!QDir().mkpath(folder_) || !QFileInfo(folder_).isWritable()) {
        throw ToolkitError(482, QStringLiteral("Printer error: cannot write PDF files into the "
                                               "folder %1; nothing was printed")
                                    .arg(QDir::toNativeSeparators(folder_)));
    }
}

QString PdfPrinterBackend::nextFileName() const {
    const QDir dir(folder_);
    for (int number = 1;; ++number) {
        const QString name =
            dir.filePath(QStringLiteral("report-%1.pdf").arg(number, 4, 10, QLatin1Char('0')));
        if (!QFileInfo::exists(name)) {
            return name;
        }
    }
}

namespace {

const QString CreatorTool = QStringLiteral("prjTalvenDLL");

QDateTime toTheSecond(QDateTime time) {
    const QTime clock = time.time();
    time.setTime(QTime(clock.hour(), clock.minute(), clock.second()));
    return time;
}

} // namespace

std::unique_ptr<QPdfWriter> PdfPrinterBackend::makeWriter(const QString& fileName) const {
    auto writer = std::make_unique<QPdfWriter>(fileName);
    writer->setResolution(1200);
    writer->setPageLayout(
        QPageLayout(paper_, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    return writer;
}

std::unique_ptr<QPagedPaintDevice> PdfPrinterBackend::makeMetricsDevice() {
    return makeWriter(QString());
}

std::unique_ptr<QPagedPaintDevice> PdfPrinterBackend::makeDevice() {
    checkReady();
    jobFile_ = nextFileName();
    auto writer = makeWriter(jobFile_);
    const DocumentInfo& info = documentInfo();
    const QString title =
        info.title.isEmpty() ? QStringLiteral("Medical examination report") : info.title;
    writer->setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    writer->setTitle(title);
    writer->setCreator(CreatorTool);
    DocumentInfo described = info;
    described.title = title;
    writer->setDocumentXmpMetadata(pdfaXmpPacket(
        described, jobStart_, CreatorTool, QStringLiteral("Qt ") + QLatin1String(qVersion())));
    return writer;
}

// The metadata repeats the creation time that the writer puts into the document information
// as the job starts, to the second; a job whose start crossed into the next second is started
// again, so the two agree.
void PdfPrinterBackend::startJob() {
    for (int attempt = 1;; ++attempt) {
        jobStart_ = toTheSecond(QDateTime::currentDateTime());
        PagedDeviceBackend::startJob();
        if (toTheSecond(QDateTime::currentDateTime()) == jobStart_ || attempt == 3) {
            return;
        }
        abortJob();
    }
}

void PdfPrinterBackend::jobSent(QPagedPaintDevice& device) {
    (void)device;
    const QFileInfo written(jobFile_);
    if (!written.exists() || written.size() == 0) {
        throw ToolkitError(482, QStringLiteral("Printer error: the PDF file %1 could not be "
                                               "written; nothing was printed")
                                    .arg(QDir::toNativeSeparators(jobFile_)));
    }
    files_.append(jobFile_);
}

void PdfPrinterBackend::jobDropped(QPagedPaintDevice& device) {
    (void)device;
    QFile::remove(jobFile_);
}

} // namespace talven::toolkit
