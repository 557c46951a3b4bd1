#pragma once

#include "platform/printer/printer_backend.h"

#include <QPagedPaintDevice>
#include <QPainter>

#include <memory>

namespace talven::toolkit {

// Printing through a Qt paged paint device (a QPrinter, a QPdfWriter), one device per print
// job, in the device's own resolution. Subclasses say which device, printer and paper.
class PagedDeviceBackend : public PrinterBackend {
public:
    ~PagedDeviceBackend() override;

    double paperWidth() override;
    QSizeF printableSize() override;
    double textWidth(const QFont& font, const QString& text) override;
    double lineHeight(const QFont& font) override;
    void setDocumentInfo(const DocumentInfo& info) override { documentInfo_ = info; }
    void startJob() override;
    void drawText(QPointF topLeft, const QFont& font, const QString& text) override;
    void drawPicture(const QImage& picture, const QRectF& box) override;
    void endJob() override;
    void abortJob() override;

protected:
    // A device set up for the next print job (throws when there is none to be had).
    virtual std::unique_ptr<QPagedPaintDevice> makeDevice() = 0;
    // A device of the same paper and resolution for measuring between jobs; it is never
    // painted on.
    virtual std::unique_ptr<QPagedPaintDevice> makeMetricsDevice() { return makeDevice(); }
    // Checks the job that has just been sent; throws when it did not go through.
    virtual void jobSent(QPagedPaintDevice& device) = 0;
    // Cleans up after a dropped job.
    virtual void jobDropped(QPagedPaintDevice& device) { (void)device; }
    // Stops a job whose painter is still open, so that ending the painter sends nothing.
    virtual void cancel(QPagedPaintDevice& device) { (void)device; }
    // Whether the device failed while the job was painted.
    virtual bool failed(QPagedPaintDevice& device) {
        (void)device;
        return false;
    }
    const DocumentInfo& documentInfo() const { return documentInfo_; }

private:
    QPagedPaintDevice& current();
    QPagedPaintDevice& metricsDevice();
    static double devicePerTwip(QPagedPaintDevice& device);

    DocumentInfo documentInfo_;
    std::unique_ptr<QPagedPaintDevice> metrics_;
    std::unique_ptr<QPagedPaintDevice> job_;
    QPainter painter_;
};

} // namespace talven::toolkit
