/*
 * Prints each job as a PDF file in two stages. startJob fixes the creation time, which makeDevice
 * then needs for the metadata of the PDF/A writer it opens on a private temporary file. Once the
 * job is sent, jobSent takes the finished rendering from renderedPage, copies it into a newly
 * created report file and compares what reads back. rendered_ and renderedFile_ carry the
 * rendering between these calls, and failures are thrown as ToolkitError 482.
 */
#include "platform/printer/pdf_printer.h"

#include "platform/os/private_files.h"
#include "platform/os/write_all.h"
#include "platform/printer/pdf_file_check.h"
#include "platform/printer/pdf_metadata.h"
#include "platform/toolkit/toolkit_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <paper.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace talven::toolkit {

// libpaper's calls must lie between paperinit and paperdone. Letter stays when there is no name,
// the name is unknown or its size is not valid.
QPageSize systemDefaultPaper() {
    paperinit();
    QPageSize size(QPageSize::Letter);
    if (char* name = systempapername()) {
        if (const paper* known = paperinfo(name)) {
            // libpaper gives sizes in points; the fuzzy match lets a size slightly off a standard
            // one count as that standard size.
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

// The system paper is looked up only here, and only when none is given, so a later change of the
// setting does not reach this object.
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

// Both values go in with one arg call, so a %2 inside a file name is not taken for the place of
// the reason.
[[noreturn]] void notWritten(const QString& file, const QString& reason = {}) {
    throw ToolkitError(482, (reason.isEmpty() ? QStringLiteral("Printer error: the PDF file %1 "
                                                               "could not be written; nothing "
                                                               "was printed")
                                              : QStringLiteral("Printer error: the PDF file %1 "
                                                               "could not be written (%2); "
                                                               "nothing was printed"))
                                .arg(QDir::toNativeSeparators(file), reason));
}

// The page could not be made whole where it is rendered, before any report file exists.
[[noreturn]] void notRendered(const QString& folder, const QString& reason) {
    throw ToolkitError(482, QStringLiteral("Printer error: no report could be written into the "
                                           "folder %1 (%2); nothing was printed")
                                .arg(QDir::toNativeSeparators(folder), reason));
}

QString errnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The next free report number's file, created empty, exclusively and never through a link.
std::pair<QString, int> createReportFile(const QString& folder) {
    const QDir dir(folder);
    // The search starts at 1 for each job, so gaps are filled: with 0001 and 0003 taken, the next
    // file is 0002.
    for (int number = 1; number < std::numeric_limits<int>::max(); ++number) {
        const QString name =
            dir.filePath(QStringLiteral("report-%1.pdf").arg(number, 4, 10, QLatin1Char('0')));
        const int fd = os::createExclusiveFile(name);
        if (fd >= 0) {
            return {name, fd};
        }
        // Only a taken name moves on to the next number; another error, such as a missing
        // permission, ends the search.
        if (errno != EEXIST) {
            notWritten(name, errnoText(errno));
        }
    }
    notWritten(dir.filePath(QStringLiteral("report.pdf")));
}

// Writes every byte into the file and makes them durable. Empty when it could, the system's
// reason otherwise: QFile keeps only "Unknown error" for a write that failed (a full disk).
QString writeWhole(int fd, const QByteArray& bytes) {
    // fsync runs only after a full write, so errno still belongs to the call that failed. The
    // descriptor stays open for the caller to close.
    if (!os::writeAll(fd, bytes) || ::fsync(fd) != 0) {
        return errnoText(errno);
    }
    return {};
}

} // namespace

namespace {

const QString CreatorTool = QStringLiteral("prjTalvenDLL");

// Drops the fraction of a second: 10:15:30.742 becomes 10:15:30.000, so times can be compared by
// whole seconds.
QDateTime toTheSecond(QDateTime time) {
    const QTime clock = time.time();
    time.setTime(QTime(clock.hour(), clock.minute(), clock.second()));
    return time;
}

} // namespace

// Shared by the printing and the measuring device, so text measured on one fits the other. Zero
// margins put the origin at the paper's corner; at 1200 dpi an inch of 1440 twips is 1200 dots.
void PdfPrinterBackend::setPage(QPdfWriter& writer) const {
    writer.setResolution(1200);
    writer.setPageLayout(
        QPageLayout(paper_, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
}

std::unique_ptr<QPdfWriter> PdfPrinterBackend::makeWriter(const QString& fileName) const {
    auto writer = std::make_unique<QPdfWriter>(fileName);
    setPage(*writer);
    return writer;
}

// The writer writes into a file opened here, whose write errors (a full disk) it would not
// report itself.
std::unique_ptr<QPdfWriter> PdfPrinterBackend::makeWriter(QIODevice* device) const {
    auto writer = std::make_unique<QPdfWriter>(device);
    setPage(*writer);
    return writer;
}

std::unique_ptr<QPagedPaintDevice> PdfPrinterBackend::makeMetricsDevice() {
    return makeWriter(QString());
}

std::unique_ptr<QPagedPaintDevice> PdfPrinterBackend::makeDevice() {
    checkReady();
    // The temporary folder is kept for later jobs and made anew only when there is none or it is
    // not valid.
    if (!rendering_ || !rendering_->isValid()) {
        rendering_ = std::make_unique<QTemporaryDir>();
        if (!rendering_->isValid()) {
            notRendered(folder_, QStringLiteral("no temporary folder can be made in %1: %2")
                                     .arg(QDir::toNativeSeparators(QDir::tempPath()),
                                          rendering_->errorString()));
        }
    }
    // The counter never goes back, so a restarted job gets a file name of its own.
    rendered_ = rendering_->filePath(QStringLiteral("job-%1.pdf").arg(++jobs_));
    // The writer does not own its device, so this member must keep the file alive until the job is
    // sent or dropped.
    renderedFile_ = std::make_unique<CheckedFile>(rendered_);
    if (!renderedFile_->openForWriting()) {
        notRendered(
            folder_,
            QStringLiteral("the page cannot be written into the temporary folder %1: %2")
                .arg(QDir::toNativeSeparators(rendering_->path()), renderedFile_->problem()));
    }
    auto writer = makeWriter(renderedFile_.get());
    const DocumentInfo& info = documentInfo();
    const QString title =
        info.title.isEmpty() ? QStringLiteral("Medical examination report") : info.title;
    writer->setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    writer->setTitle(title);
    writer->setCreator(CreatorTool);
    // The packet needs the title actually set on the writer, the fallback included, not the
    // possibly empty one in info.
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
    // A start at 10:00:00.995 that ends at 10:00:01.010 gives two different seconds, so the job is
    // dropped and started again. The third attempt stands whatever the clock says.
    for (int attempt = 1;; ++attempt) {
        jobStart_ = toTheSecond(QDateTime::currentDateTime());
        PagedDeviceBackend::startJob();
        if (toTheSecond(QDateTime::currentDateTime()) == jobStart_ || attempt == 3) {
            return;
        }
        abortJob();
    }
}

QByteArray PdfPrinterBackend::renderedPage() {
    // Taken out of the member so that the file is released on every way out, exceptions included.
    const std::unique_ptr<CheckedFile> file = std::move(renderedFile_);
    const QString writeProblem = file ? file->finish() : QString();
    const os::ReadOutcome page = os::readRegularFile(rendered_, std::numeric_limits<int>::max());
    // Removed before the checks below, because each of them may throw and would leave the
    // rendering behind.
    QFile::remove(rendered_);
    const QString folder = QDir::toNativeSeparators(QFileInfo(rendered_).absolutePath());
    if (!writeProblem.isEmpty()) {
        notRendered(folder_, QStringLiteral("the page could not be written into the temporary "
                                            "folder %1: %2")
                                 .arg(folder, writeProblem));
    }
    if (!page.bytes) {
        notRendered(folder_, page.problem);
    }
    if (const QString problem = pdfFileProblem(*page.bytes); !problem.isEmpty()) {
        notRendered(folder_, QStringLiteral("the page written into the temporary folder %1 is not "
                                            "whole: %2")
                                 .arg(folder, problem));
    }
    return *page.bytes;
}

void PdfPrinterBackend::jobSent(QPagedPaintDevice& device) {
    (void)device;
    // Comes first: if the rendering is not whole, this throws before a report number is taken.
    const QByteArray page = renderedPage();
    const auto [name, fd] = createReportFile(folder_);
    QString problem = writeWhole(fd, page);
    // close runs whether or not the write succeeded, and its error counts only when there is no
    // earlier one.
    if (::close(fd) != 0 && problem.isEmpty()) {
        problem = errnoText(errno);
    }
    // The file as it reads back from where it was written, not the bytes meant for it.
    if (problem.isEmpty()) {
        const os::ReadOutcome written = os::readRegularFile(name, std::numeric_limits<int>::max());
        if (!written.bytes) {
            problem = written.problem;
        } else if (*written.bytes != page) {
            problem = QStringLiteral("it reads back different from the page written");
        } else {
            problem = pdfFileProblem(*written.bytes);
        }
    }
    if (!problem.isEmpty()) {
        // Removing the file also frees its number for the next job.
        QFile::remove(name);
        notWritten(name, problem);
    }
    files_.append(name);
}

void PdfPrinterBackend::jobDropped(QPagedPaintDevice& device) {
    (void)device;
    // Only the private rendering exists yet; no report file was made for the job.
    renderedFile_.reset();
    QFile::remove(rendered_);
}

} // namespace talven::toolkit
