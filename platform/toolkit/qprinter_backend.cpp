/*
 * Prints and measures in twips on a QPrinter, converting to device dots from the printer's
 * resolution. startJob makes a printer and opens the painter on it; drawText and drawPicture need
 * that open job, and endJob or abortJob closes it. Measuring works at any time: it uses the job's
 * printer while there is one, otherwise a measuring printer made on first use and kept.
 */
#include "platform/toolkit/qprinter_backend.h"

#include "platform/toolkit/toolkit_error.h"

#include <QFontMetricsF>

namespace talven::toolkit {

QPrinterBackend::~QPrinterBackend() {
    // The abort comes before end, because ending the painter alone would finish the document.
    if (painter_.isActive()) {
        job_->abort();
        painter_.end();
    }
}

QPrinter& QPrinterBackend::metricsPrinter() {
    if (!metrics_) {
        metrics_ = makePrinter();
    }
    return *metrics_;
}

QPrinter& QPrinterBackend::current() {
    return job_ ? *job_ : metricsPrinter();
}

double QPrinterBackend::devicePerTwip(QPrinter& printer) const {
    // A twip is 1/1440 inch, so at 600 dots per inch a length of 1440 twips becomes 600 dots.
    return printer.resolution() / 1440.0;
}

double QPrinterBackend::paperWidth() {
    return current().pageLayout().fullRect(QPageLayout::Point).width() * 20.0;
}

double QPrinterBackend::textWidth(const QFont& font, const QString& text) {
    QPrinter& printer = current();
    return QFontMetricsF(font, &printer).horizontalAdvance(text) / devicePerTwip(printer);
}

double QPrinterBackend::lineHeight(const QFont& font) {
    QPrinter& printer = current();
    return QFontMetricsF(font, &printer).height() / devicePerTwip(printer);
}

void QPrinterBackend::startJob() {
    job_ = makePrinter();
    if (!painter_.begin(job_.get())) {
        // Without this reset, current() would go on measuring with the printer that failed to
        // start.
        job_.reset();
        throw ToolkitError(482,
                           QStringLiteral("Printer error: the print job could not be started"));
    }
}

void QPrinterBackend::drawText(QPointF topLeft, const QFont& font, const QString& text) {
    const double scale = devicePerTwip(*job_);
    const QFont deviceFont(font, job_.get());
    painter_.setFont(deviceFont);
    const QFontMetricsF metrics(deviceFont, job_.get());
    // QPainter puts the baseline at the given point, so the ascent is added to make topLeft the
    // top of the line.
    painter_.drawText(QPointF(topLeft.x() * scale, topLeft.y() * scale + metrics.ascent()), text);
}

void QPrinterBackend::drawPicture(const QImage& picture, const QRectF& box) {
    const double scale = devicePerTwip(*job_);
    const QRectF target(box.x() * scale, box.y() * scale, box.width() * scale,
                        box.height() * scale);
    // The picture goes into the page once, at its own size and losslessly (line drawings get
    // ringing from JPEG); the page scales it to the box.
    painter_.setRenderHint(QPainter::LosslessImageRendering);
    painter_.drawImage(target, picture);
}

void QPrinterBackend::endJob() {
    const bool ended = painter_.end();
    // The job leaves job_ before its outcome is checked, so a throw below leaves none behind and a
    // later abortJob returns at once.
    std::unique_ptr<QPrinter> sent = std::move(job_);
    if (!ended || sent->printerState() == QPrinter::Error) {
        jobDropped(*sent);
        throw ToolkitError(482, QStringLiteral("Printer error: the printer did not take the print "
                                               "job; nothing was printed"));
    }
    jobSent(*sent);
}

void QPrinterBackend::abortJob() {
    if (!job_) {
        return;
    }
    if (painter_.isActive()) {
        job_->abort();
        painter_.end();
    }
    std::unique_ptr<QPrinter> dropped = std::move(job_);
    jobDropped(*dropped);
}

} // namespace talven::toolkit
