#include "platform/toolkit/pdf_printer.h"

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

std::unique_ptr<QPrinter> PdfPrinterBackend::makePrinter() {
    checkReady();
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(nextFileName());
    printer->setDocName(QStringLiteral("Medical examination report"));
    printer->setCreator(QStringLiteral("prjTalvenDLL"));
    printer->setPageLayout(
        QPageLayout(paper_, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    printer->setFullPage(true);
    return printer;
}

void PdfPrinterBackend::jobSent(QPrinter& printer) {
    const QFileInfo written(printer.outputFileName());
    if (!written.exists() || written.size() == 0) {
        throw ToolkitError(482, QStringLiteral("Printer error: the PDF file %1 could not be "
                                               "written; nothing was printed")
                                    .arg(QDir::toNativeSeparators(printer.outputFileName())));
    }
    files_.append(printer.outputFileName());
}

void PdfPrinterBackend::jobDropped(QPrinter& printer) {
    QFile::remove(printer.outputFileName());
}

} // namespace talven::toolkit
