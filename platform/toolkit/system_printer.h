#pragma once

#include "platform/toolkit/qprinter_backend.h"

namespace talven::toolkit {

// The system's default printer (through CUPS on Linux), on its default paper, with positions
// measured from the top-left corner of its printable area.
class SystemPrinterBackend : public QPrinterBackend {
public:
    void checkReady() override;

protected:
    std::unique_ptr<QPrinter> makePrinter() override;
    void jobSent(QPrinter& printer) override;
};

} // namespace talven::toolkit
