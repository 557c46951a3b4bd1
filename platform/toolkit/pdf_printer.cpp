#include "platform/toolkit/pdf_printer.h"

#include "platform/os/private_files.h"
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
    for (int number = 1; number < std::numeric_limits<int>::max(); ++number) {
        const QString name =
            dir.filePath(QStringLiteral("report-%1.pdf").arg(number, 4, 10, QLatin1Char('0')));
        const int fd = os::createExclusiveFile(name);
        if (fd >= 0) {
            return {name, fd};
        }
        if (errno != EEXIST) {
            notWritten(name);
        }
    }
    notWritten(dir.filePath(QStringLiteral("report.pdf")));
}

} // namespace

std::unique_ptr<QPrinter> PdfPrinterBackend::makePrinter() {
    checkReady();
    if (!rendering_ || !rendering_->isValid()) {
        rendering_ = std::make_unique<QTemporaryDir>();
        if (!rendering_->isValid()) {
            notWritten(rendering_->path());
        }
    }
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(rendering_->filePath(QStringLiteral("job-%1.pdf").arg(++jobs_)));
    printer->setDocName(QStringLiteral("Medical examination report"));
    printer->setCreator(QStringLiteral("prjTalvenDLL"));
    printer->setPageLayout(
        QPageLayout(paper_, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    printer->setFullPage(true);
    return printer;
}

void PdfPrinterBackend::jobSent(QPrinter& printer) {
    const QString rendered = printer.outputFileName();
    const os::ReadOutcome page = os::readRegularFile(rendered, std::numeric_limits<int>::max());
    QFile::remove(rendered);
    if (!page.bytes || page.bytes->isEmpty()) {
        notWritten(QDir(folder_).filePath(QStringLiteral("report.pdf")));
    }
    const auto [name, fd] = createReportFile(folder_);
    QFile report;
    if (!report.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
    }
    const bool written = report.isOpen() && report.write(*page.bytes) == page.bytes->size() &&
                         report.flush() && ::fsync(fd) == 0;
    report.close();
    if (!written) {
        QFile::remove(name);
        notWritten(name);
    }
    files_.append(name);
}

void PdfPrinterBackend::jobDropped(QPrinter& printer) {
    // Only the private rendering exists yet; no report file was made for the job.
    QFile::remove(printer.outputFileName());
}

} // namespace talven::toolkit
