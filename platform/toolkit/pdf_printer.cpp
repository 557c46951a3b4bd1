/*
 * Renders each print job to a PDF in a temporary folder and copies the finished bytes into a newly
 * numbered report file. startJob fixes the creation time and hands over to the base class;
 * makeDevice builds the writer with that time in its metadata; jobSent publishes the result and
 * jobDropped discards it. Failures to prepare the folder or write a file are thrown as
 * ToolkitError 482.
 */
#include "platform/toolkit/pdf_printer.h"

#include "platform/os/private_files.h"
#include "platform/toolkit/pdf_metadata.h"
#include "platform/toolkit/toolkit_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <paper.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <unistd.h>

namespace talven::toolkit {

// Letter stays in force when libpaper gives no name, does not know the name or reports an unusable
// size. The fuzzy match lets a size rounded to whole points, such as 595 x 842, still count as A4.
// The name is allocated by libpaper and has to be freed here.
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
    if (!os::makeFolders(folder_).isEmpty() || !QFileInfo(folder_).isWritable()) {
        throw ToolkitError(482, QStringLiteral("Printer error: cannot write PDF files into the "
                                               "folder %1; nothing was printed")
                                    .arg(QDir::toNativeSeparators(folder_)));
    }
}

namespace {

[[noreturn]] void notWritten(const QString& file) {
    throw ToolkitError(482, QStringLiteral("Printer error: the PDF file %1 could not be "
                                           "written; nothing was printed")
                                .arg(QDir::toNativeSeparators(file)));
}

// The next free report number's file, created empty, exclusively and never through a link.
std::pair<QString, int> createReportFile(const QString& folder) {
    const QDir dir(folder);
    // The search starts at 1 for each job, so a gap is filled first: with 0001 and 0003 present,
    // the next file is report-0002.pdf. Numbers above 9999 simply grow longer. The caller owns the
    // returned descriptor.
    for (int number = 1; number < std::numeric_limits<int>::max(); ++number) {
        const QString name =
            dir.filePath(QStringLiteral("report-%1.pdf").arg(number, 4, 10, QLatin1Char('0')));
        const int fd = os::createExclusiveFile(name);
        if (fd >= 0) {
            return {name, fd};
        }
        // Only a taken name is worth another try; any other error would probably repeat for every
        // number, so it ends the search.
        if (errno != EEXIST) {
            notWritten(name);
        }
    }
    notWritten(dir.filePath(QStringLiteral("report.pdf")));
}

} // namespace

namespace {

const QString CreatorTool = QStringLiteral("prjTalvenDLL");

// Drops the milliseconds, so that two times within the same second compare equal.
QDateTime toTheSecond(QDateTime time) {
    const QTime clock = time.time();
    time.setTime(QTime(clock.hour(), clock.minute(), clock.second()));
    return time;
}

} // namespace

std::unique_ptr<QPdfWriter> PdfPrinterBackend::makeWriter(const QString& fileName) const {
    auto writer = std::make_unique<QPdfWriter>(fileName);
    // At 1200 units to the inch, one point is 1200 / 72, about 16.7 device units.
    writer->setResolution(1200);
    writer->setPageLayout(
        QPageLayout(paper_, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    return writer;
}

// Shares makeWriter with the real jobs, so both have the same paper and resolution.
std::unique_ptr<QPagedPaintDevice> PdfPrinterBackend::makeMetricsDevice() {
    return makeWriter(QString());
}

std::unique_ptr<QPagedPaintDevice> PdfPrinterBackend::makeDevice() {
    checkReady();
    // The temporary folder is kept from job to job and made anew only when missing or invalid.
    if (!rendering_ || !rendering_->isValid()) {
        rendering_ = std::make_unique<QTemporaryDir>();
        if (!rendering_->isValid()) {
            notWritten(rendering_->path());
        }
    }
    // The counter rises on every call, so a restarted job gets a new rendering name.
    rendered_ = rendering_->filePath(QStringLiteral("job-%1.pdf").arg(++jobs_));
    auto writer = makeWriter(rendered_);
    const DocumentInfo& info = documentInfo();
    const QString title =
        info.title.isEmpty() ? QStringLiteral("Medical examination report") : info.title;
    writer->setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    writer->setTitle(title);
    writer->setCreator(CreatorTool);
    // The title, default included, goes into both the document information and the XMP packet, so
    // the two match.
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
        // A start at 10:00:00.990 that ends at 10:00:01.005 is aborted and repeated with the new
        // second. The third attempt is kept whatever the clock says, so the loop ends.
        if (toTheSecond(QDateTime::currentDateTime()) == jobStart_ || attempt == 3) {
            return;
        }
        abortJob();
    }
}

void PdfPrinterBackend::jobSent(QPagedPaintDevice& device) {
    (void)device;
    const QString rendered = rendered_;
    // The rendering is read whole and removed before a report file is created, so an empty or
    // unreadable one uses up no report number.
    const os::ReadOutcome page = os::readRegularFile(rendered, std::numeric_limits<int>::max());
    QFile::remove(rendered);
    if (!page.bytes || page.bytes->isEmpty()) {
        notWritten(QDir(folder_).filePath(QStringLiteral("report.pdf")));
    }
    const auto [name, fd] = createReportFile(folder_);
    QFile report;
    // Once opened, the QFile closes the descriptor; if opening fails, it must be closed by hand.
    if (!report.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
    }
    // flush comes before fsync, which can only force out data already handed to the system. The
    // first failing step skips the rest.
    const bool written = report.isOpen() && report.write(*page.bytes) == page.bytes->size() &&
                         report.flush() && ::fsync(fd) == 0;
    report.close();
    if (!written) {
        // Removes the incomplete report before throwing, so files_ gains only names whose contents
        // were fully written.
        QFile::remove(name);
        notWritten(name);
    }
    files_.append(name);
}

void PdfPrinterBackend::jobDropped(QPagedPaintDevice& device) {
    (void)device;
    // Only the private rendering exists yet; no report file was made for the job.
    QFile::remove(rendered_);
}

} // namespace talven::toolkit
