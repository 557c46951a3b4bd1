#include "platform/printer/system_printer.h"

#include "platform/toolkit/toolkit_error.h"

#include <QPrinterInfo>

#include <cups/cups.h>

#include <cstring>

namespace talven::toolkit {

namespace {

// Whether the print server's queue of this name takes jobs now (true for a printer the print
// server does not know, which Qt then reports on).
bool acceptingJobs(const QString& name) {
    cups_dest_t* destination = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.toLocal8Bit(), nullptr);
    if (!destination) {
        return true;
    }
    const char* accepting =
        cupsGetOption("printer-is-accepting-jobs", destination->num_options, destination->options);
    const bool result = !accepting || std::strcmp(accepting, "false") != 0;
    cupsFreeDests(1, destination);
    return result;
}

[[noreturn]] void refused(const QString& printer, const QString& reason) {
    throw ToolkitError(482, QStringLiteral("Printer error: the printer %1 refused the print job "
                                           "(%2); nothing was printed")
                                .arg(printer, reason));
}

// A QPrinter made without a default printer stays "valid" and quietly writes a nameless PDF,
// so the printer is looked up here first.
QPrinterInfo defaultPrinter() {
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (printer.isNull()) {
        throw ToolkitError(482, QStringLiteral("Printer error: no default printer is set up on "
                                               "this computer; nothing was printed"));
    }
    if (printer.state() == QPrinter::Error) {
        throw ToolkitError(482, QStringLiteral("Printer error: the printer %1 is off line or "
                                               "stopped; nothing was printed")
                                    .arg(printer.printerName()));
    }
    if (!acceptingJobs(printer.printerName())) {
        refused(printer.printerName(), QStringLiteral("it is not accepting jobs"));
    }
    return printer;
}

} // namespace

void SystemPrinterBackend::checkReady() {
    defaultPrinter();
}

std::unique_ptr<QPagedPaintDevice> SystemPrinterBackend::makeDevice() {
    auto printer = std::make_unique<QPrinter>(defaultPrinter(), QPrinter::HighResolution);
    // The job's name in the print queue, which other users of the printer may see: the title
    // alone, never what the document says about whom.
    printer->setDocName(documentInfo().title.isEmpty()
                            ? QStringLiteral("Medical examination report")
                            : documentInfo().title);
    printer->setFullPage(false);
    return printer;
}

void SystemPrinterBackend::jobSent(QPagedPaintDevice& device) {
    QPrinter& printer = static_cast<QPrinter&>(device);
    if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted) {
        refused(printer.printerName(), QStringLiteral("the job was not sent"));
    }
    // The job has just been handed to the print server on this thread; Qt does not pass on
    // the server's answer, the print server's client library keeps it.
    if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        refused(printer.printerName(), QString::fromLocal8Bit(cupsLastErrorString()));
    }
}

} // namespace talven::toolkit
