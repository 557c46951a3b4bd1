/*
 * Turns Printer calls into calls on the current back end, and keeps the print position, the font
 * and whether a job is open. The first text or picture opens the job; EndDoc sends it and KillDoc
 * drops it, and both then clear the position and the document information. Measuring opens no job.
 * The system's printer is used until another back end is set.
 */
#include "platform/printer/printer.h"

#include "platform/printer/system_printer.h"
#include "platform/toolkit/toolkit_error.h"

namespace talven::toolkit {

PrinterObject::PrinterObject() : fontName_(QStringLiteral("Arial")), font_(fontName_) {
    font_.setPointSizeF(10);
}

PrinterObject::~PrinterObject() = default;

void PrinterObject::setFontName(const QString& name) {
    fontName_ = name;
    font_.setFamily(name);
}

void PrinterObject::setFontSize(double points) {
    // Written as a negation so that NaN is refused as well; 2160 itself is accepted.
    if (!(points > 0) || points > 2160) {
        throw ToolkitError(380,
                           QStringLiteral("Invalid property value (font size %1)").arg(points));
    }
    font_.setPointSizeF(points);
}

double PrinterObject::Width() {
    return backend().paperWidth();
}

double PrinterObject::ScaleWidth() {
    return backend().printableSize().width();
}

double PrinterObject::ScaleHeight() {
    return backend().printableSize().height();
}

double PrinterObject::TextWidth(const QString& text) {
    return backend().textWidth(font_, text);
}

double PrinterObject::TextHeight(const QString& text) {
    (void)text; // one line, whatever it holds
    return backend().lineHeight(font_);
}

void PrinterObject::setDocumentInfo(const DocumentInfo& info) {
    backend().setDocumentInfo(info);
}

void PrinterObject::Print(const QString& item) {
    startJobIfNeeded();
    // The position moves only after the text is drawn, so a failure leaves it as it was.
    backend().drawText(QPointF(currentX_, currentY_), font_, item);
    currentX_ = 0;
    currentY_ = float(currentY_ + backend().lineHeight(font_));
}

void PrinterObject::PaintPicture(const StdPicture& picture, float x, float y, float width,
                                 float height) {
    // Checked before the job starts, so a missing picture does not open one.
    if (picture.isNull()) {
        throw ToolkitError(481, QStringLiteral("Invalid picture: there is no picture to print"));
    }
    startJobIfNeeded();
    backend().drawPicture(picture.image(), QRectF(x, y, width, height));
}

void PrinterObject::EndDoc() {
    // With no job open, document information already set stays for the next job.
    if (!jobOpen_) {
        return;
    }
    // Cleared before sending, so that after a failure the next output starts a new job.
    jobOpen_ = false;
    currentX_ = 0;
    currentY_ = 0;
    try {
        backend().endJob();
    } catch (...) {
        backend().abortJob();
        backend().setDocumentInfo({});
        throw;
    }
    backend().setDocumentInfo({});
}

void PrinterObject::KillDoc() {
    if (jobOpen_) {
        jobOpen_ = false;
        backend().abortJob();
    }
    // Tests the member itself, because backend() would create the system back end just to clear
    // it.
    if (backend_) {
        backend_->setDocumentInfo({});
    }
    currentX_ = 0;
    currentY_ = 0;
}

void PrinterObject::checkReady() {
    backend().checkReady();
}

void PrinterObject::startJobIfNeeded() {
    if (!jobOpen_) {
        // The flag follows startJob: if that throws, no job counts as open.
        backend().startJob();
        jobOpen_ = true;
    }
}

std::unique_ptr<PrinterBackend> PrinterObject::setBackend(std::unique_ptr<PrinterBackend> next) {
    // Must run while the old back end is still held, so that its job is dropped there. After a
    // null next, backend() creates the system back end when needed.
    KillDoc();
    std::unique_ptr<PrinterBackend> previous = std::move(backend_);
    backend_ = std::move(next);
    return previous;
}

PrinterBackend& PrinterObject::backend() {
    if (!backend_) {
        backend_ = std::make_unique<SystemPrinterBackend>();
    }
    return *backend_;
}

PrinterObject& Printer() {
    static PrinterObject printer;
    return printer;
}

} // namespace talven::toolkit
