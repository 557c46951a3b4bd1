/*
 * Keeps a list of the job and drawing calls that reach it instead of printing, and can be set to
 * throw on one chosen kind of call. Text is measured through a one-pixel image that serves only to
 * carry the resolution. sentJobs rebuilds the jobs from the list afterwards.
 */
#include "platform/printer/recording_printer.h"

#include "platform/toolkit/toolkit_error.h"

#include <QFontMetricsF>

namespace talven::toolkit {

namespace {
constexpr double ReferenceDpi = 1200;
}

RecordingPrinterBackend::RecordingPrinterBackend(double paperWidthTwips, double paperHeightTwips)
    : paperWidth_(paperWidthTwips), paperHeight_(paperHeightTwips),
      reference_(1, 1, QImage::Format_RGB32) {
    // Qt wants dots per metre: 1200 / 0.0254 is about 47244.09, and adding 0.5 before the cut to
    // int rounds it to 47244.
    const int dotsPerMeter = int(ReferenceDpi / 0.0254 + 0.5);
    reference_.setDotsPerMeterX(dotsPerMeter);
    reference_.setDotsPerMeterY(dotsPerMeter);
}

void RecordingPrinterBackend::failAt(PrinterOperation::Kind kind, const QString& description) {
    if (description.isEmpty()) {
        failingKind_.reset();
    } else {
        failingKind_ = kind;
    }
    failure_ = description;
}

void RecordingPrinterBackend::failIfAsked(PrinterOperation::Kind kind) const {
    // With no failure set the optional is empty and equals no kind.
    if (failingKind_ == kind) {
        throw ToolkitError(482, failure_);
    }
}

QList<QList<PrinterOperation>> RecordingPrinterBackend::sentJobs() const {
    QList<QList<PrinterOperation>> jobs;
    QList<PrinterOperation> job;
    // A job counts only at its EndJob; what a dropped one left is cleared by the next StartJob.
    // StartJob, Text, AbortJob, StartJob, Picture, EndJob gives one job holding the picture.
    for (const PrinterOperation& operation : operations_) {
        if (operation.kind == PrinterOperation::StartJob) {
            job.clear();
        } else if (operation.kind == PrinterOperation::EndJob) {
            jobs.append(job);
        } else if (operation.kind != PrinterOperation::AbortJob) {
            job.append(operation);
        }
    }
    return jobs;
}

void RecordingPrinterBackend::checkReady() {
    failIfAsked(PrinterOperation::StartJob);
}

double RecordingPrinterBackend::textWidth(const QFont& font, const QString& text) {
    // Converts dots to twips: 600 dots at 1200 dpi are half an inch, 720 twips.
    return QFontMetricsF(font, &reference_).horizontalAdvance(text) * 1440 / ReferenceDpi;
}

double RecordingPrinterBackend::lineHeight(const QFont& font) {
    return QFontMetricsF(font, &reference_).height() * 1440 / ReferenceDpi;
}

void RecordingPrinterBackend::startJob() {
    failIfAsked(PrinterOperation::StartJob);
    // A copy, so information set later does not change what this job had.
    jobDocumentInfo_ = documentInfo_;
    operations_.append({PrinterOperation::StartJob, {}, {}, {}, 0, {}, {}});
}

void RecordingPrinterBackend::drawText(QPointF topLeft, const QFont& font, const QString& text) {
    failIfAsked(PrinterOperation::Text);
    operations_.append(
        {PrinterOperation::Text, topLeft, {}, font.family(), font.pointSizeF(), text, {}});
}

void RecordingPrinterBackend::drawPicture(const QImage& picture, const QRectF& box) {
    failIfAsked(PrinterOperation::Picture);
    operations_.append({PrinterOperation::Picture, box.topLeft(), box.size(), {}, 0, {}, picture});
}

void RecordingPrinterBackend::endJob() {
    failIfAsked(PrinterOperation::EndJob);
    operations_.append({PrinterOperation::EndJob, {}, {}, {}, 0, {}, {}});
}

void RecordingPrinterBackend::abortJob() {
    // There is no failure check here: PrinterObject::EndDoc calls this while handling a failed
    // endJob, and a throw would replace that error.
    operations_.append({PrinterOperation::AbortJob, {}, {}, {}, 0, {}, {}});
}

} // namespace talven::toolkit
