#pragma once

// Where the editor's report pages go. By default every page is a print job on the system's
// default printer.

#include "prjTalvenDLL/com.h"

// Makes every later report page a new PDF file in folder (report-0001.pdf, report-0002.pdf, ...;
// files already there are kept), on the system's default paper size. A null or empty folder
// sends the pages to the system's default printer again. The folder is made when a page is
// printed; E_OUTOFMEMORY or E_FAIL when the destination could not be set.
TALVEN_API HRESULT TALVEN_STDCALL prjTalvenDLL_PrintToFolder(LPCOLESTR folder);
