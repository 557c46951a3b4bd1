/*
 * Runs a print job through a QPainter on a paged device, taking positions and sizes in twips (1440
 * to the inch) and scaling them to device dots. startJob makes the job's device, the draw calls
 * need that open job, and endJob or abortJob takes the device away again. Measuring uses the job's
 * device while there is one, and otherwise a metrics device that is kept between jobs.
 */
#include "platform/printer/paged_device_backend.h"

#include "platform/toolkit/toolkit_error.h"

#include <QFontMetricsF>

namespace talven::toolkit {

PagedDeviceBackend::~PagedDeviceBackend() {
    // A subclass's cancel can no longer be reached here; the job's output is simply ended.
    if (painter_.isActive()) {
        painter_.end();
    }
}

QPagedPaintDevice& PagedDeviceBackend::metricsDevice() {
    if (!metrics_) {
        metrics_ = makeMetricsDevice();
    }
    return *metrics_;
}

QPagedPaintDevice& PagedDeviceBackend::current() {
    return job_ ? *job_ : metricsDevice();
}

double PagedDeviceBackend::devicePerTwip(QPagedPaintDevice& device) {
    // At 1200 dpi, 720 twips become 720 * 1200 / 1440 = 600 dots. The horizontal resolution serves
    // both axes.
    return device.logicalDpiX() / 1440.0;
}

double PagedDeviceBackend::paperWidth() {
    // A point is 20 twips, so paper 595 points wide gives 11900.
    return current().pageLayout().fullRect(QPageLayout::Point).width() * 20.0;
}

QSizeF PagedDeviceBackend::printableSize() {
    return current().pageLayout().paintRect(QPageLayout::Point).size() * 20.0;
}

double PagedDeviceBackend::textWidth(const QFont& font, const QString& text) {
    QPagedPaintDevice& device = current();
    return QFontMetricsF(font, &device).horizontalAdvance(text) / devicePerTwip(device);
}

double PagedDeviceBackend::lineHeight(const QFont& font) {
    QPagedPaintDevice& device = current();
    return QFontMetricsF(font, &device).height() / devicePerTwip(device);
}

void PagedDeviceBackend::startJob() {
    job_ = makeDevice();
    if (!painter_.begin(job_.get())) {
        // job_ is emptied before the hook runs, so measuring falls back to the metrics device and
        // a later abortJob finds nothing to drop.
        std::unique_ptr<QPagedPaintDevice> failed = std::move(job_);
        jobDropped(*failed);
        throw ToolkitError(482,
                           QStringLiteral("Printer error: the print job could not be started"));
    }
}

void PagedDeviceBackend::drawText(QPointF topLeft, const QFont& font, const QString& text) {
    const double scale = devicePerTwip(*job_);
    const QFont deviceFont(font, job_.get());
    painter_.setFont(deviceFont);
    const QFontMetricsF metrics(deviceFont, job_.get());
    // QPainter places text by its baseline, so the ascent moves it down from the top edge the
    // caller gave.
    painter_.drawText(QPointF(topLeft.x() * scale, topLeft.y() * scale + metrics.ascent()), text);
}

void PagedDeviceBackend::drawPicture(const QImage& picture, const QRectF& box) {
    const double scale = devicePerTwip(*job_);
    const QRectF target(box.x() * scale, box.y() * scale, box.width() * scale,
                        box.height() * scale);
    // The picture goes into the page once, at its own size and losslessly (line drawings get
    // ringing from JPEG); the page scales it to the box.
    painter_.setRenderHint(QPainter::LosslessImageRendering);
    painter_.drawImage(target, picture);
}

void PagedDeviceBackend::endJob() {
    const bool ended = painter_.end();
    // The local keeps the device alive for the hooks, while job_ is already empty should one of
    // them throw.
    std::unique_ptr<QPagedPaintDevice> sent = std::move(job_);
    if (!ended || failed(*sent)) {
        jobDropped(*sent);
        throw ToolkitError(482, QStringLiteral("Printer error: the printer did not take the print "
                                               "job; nothing was printed"));
    }
    jobSent(*sent);
}

void PagedDeviceBackend::abortJob() {
    if (!job_) {
        return;
    }
    if (painter_.isActive()) {
        // Ending the painter completes the output, so the cancel has to come first.
        cancel(*job_);
        painter_.end();
    }
    std::unique_ptr<QPagedPaintDevice> dropped = std::move(job_);
    jobDropped(*dropped);
}

} // namespace talven::toolkit
