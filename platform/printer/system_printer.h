#pragma once

#include "platform/printer/paged_device_backend.h"

#include <QPrinter>

namespace talven::toolkit {

// The system's default printer (through CUPS on Linux), on its default paper, with positions
// measured from the top-left corner of its printable area.
class SystemPrinterBackend : public PagedDeviceBackend {
public:
    ~SystemPrinterBackend() override { abortJob(); }
    void checkReady() override;

protected:
    std::unique_ptr<QPagedPaintDevice> makeDevice() override;
    void jobSent(QPagedPaintDevice& device) override;
    void cancel(QPagedPaintDevice& device) override { static_cast<QPrinter&>(device).abort(); }
    bool failed(QPagedPaintDevice& device) override {
        return static_cast<QPrinter&>(device).printerState() == QPrinter::Error;
    }
};

} // namespace talven::toolkit
