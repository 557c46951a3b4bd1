#pragma once

#include "platform/toolkit/printer_backend.h"

#include <QPainter>
#include <QPrinter>

#include <memory>

namespace talven::toolkit {

// Printing through a QPrinter, one QPrinter per print job, in the printer's own resolution.
// Subclasses say which printer and paper.
class QPrinterBackend : public PrinterBackend {
public:
    ~QPrinterBackend() override;

    double paperWidth() override;
    double textWidth(const QFont& font, const QString& text) override;
    double lineHeight(const QFont& font) override;
    void startJob() override;
    void drawText(QPointF topLeft, const QFont& font, const QString& text) override;
    void drawPicture(const QImage& picture, const QRectF& box) override;
    void endJob() override;
    void abortJob() override;

protected:
    // A printer set up for the next print job (throws when there is none to be had).
    virtual std::unique_ptr<QPrinter> makePrinter() = 0;
    // Checks the job that has just been sent; throws when it did not go through.
    virtual void jobSent(QPrinter& printer) = 0;
    // Cleans up after a dropped job.
    virtual void jobDropped(QPrinter& printer) { (void)printer; }
    // The printer used for measuring between jobs.
    QPrinter& metricsPrinter();

private:
    QPrinter& current();
    double devicePerTwip(QPrinter& printer) const;

    std::unique_ptr<QPrinter> metrics_;
    std::unique_ptr<QPrinter> job_;
    QPainter painter_;
};

} // namespace talven::toolkit
