/*
 * Ties the print backend to the system's default printer. checkReady and makePrinter share one
 * lookup, which raises error 482 when the printer is missing or in error, and each job uses the
 * printer that is the default when the job is made.
 */
#include "platform/toolkit/system_printer.h"

#include "platform/toolkit/toolkit_error.h"

#include <QPrinterInfo>

namespace talven::toolkit {

namespace {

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
    return printer;
}

} // namespace

void SystemPrinterBackend::checkReady() {
    // The printer found is dropped; the call is made for the errors it throws.
    defaultPrinter();
}

std::unique_ptr<QPrinter> SystemPrinterBackend::makePrinter() {
    auto printer = std::make_unique<QPrinter>(defaultPrinter(), QPrinter::HighResolution);
    printer->setDocName(QStringLiteral("Medical examination report"));
    // This puts the painter's origin at the corner of the printable area, while paperWidth still
    // gives the whole sheet.
    printer->setFullPage(false);
    return printer;
}

void SystemPrinterBackend::jobSent(QPrinter& printer) {
    // Aborted counts as a failure here too; endJob has tested only for Error before this call.
    if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted) {
        throw ToolkitError(482, QStringLiteral("Printer error: the printer %1 refused the print "
                                               "job; nothing was printed")
                                    .arg(printer.printerName()));
    }
}

} // namespace talven::toolkit
