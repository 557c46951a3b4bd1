/*
 * Chooses where printing goes by replacing the Printer object's backend: a null or empty folder
 * selects the system printer, any other text the PDF backend for that folder.
 */
#include "prjTalvenDLL/printing.h"

#include "platform/printer/pdf_printer.h"
#include "platform/printer/printer.h"
#include "platform/printer/system_printer.h"

#include <new>

TALVEN_API HRESULT TALVEN_STDCALL prjTalvenDLL_PrintToFolder(LPCOLESTR folder) {
    // Callers may use this from C, so exceptions end here as status codes.
    try {
        const QString path = folder ? QString::fromUtf16(folder) : QString();
        if (path.isEmpty()) {
            talven::toolkit::Printer().setBackend(
                std::make_unique<talven::toolkit::SystemPrinterBackend>());
        } else {
            talven::toolkit::Printer().setBackend(
                std::make_unique<talven::toolkit::PdfPrinterBackend>(path));
        }
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}
