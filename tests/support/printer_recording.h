#pragma once

#include "platform/printer/printer.h"
#include "platform/printer/recording_printer.h"

#include <memory>

// Sends what the Printer object prints into a recording while it lives, so that no test prints
// on a real printer; the previous back end comes back afterwards.
class PrinterRecording {
public:
    explicit PrinterRecording(double paperWidth = 12240) {
        auto recording = std::make_unique<talven::toolkit::RecordingPrinterBackend>(paperWidth);
        backend = recording.get();
        previous_ = talven::toolkit::Printer().setBackend(std::move(recording));
    }
    ~PrinterRecording() { talven::toolkit::Printer().setBackend(std::move(previous_)); }
    PrinterRecording(const PrinterRecording&) = delete;
    PrinterRecording& operator=(const PrinterRecording&) = delete;

    talven::toolkit::RecordingPrinterBackend* backend;

private:
    std::unique_ptr<talven::toolkit::PrinterBackend> previous_;
};
