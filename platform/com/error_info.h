#pragma once

#include "prjTalvenDLL/com.h"

#include <QString>

namespace talven::com {

// The failure a member reports beside its status, kept for the calling thread until the caller
// takes it (GetErrorInfo), the next failure replaces it or the next call clears it.
void setErrorInfo(const GUID& interfaceId, const QString& source, const QString& description);
void clearErrorInfo();
// Hands the kept failure over (S_FALSE and null when there is none) and forgets it.
HRESULT takeErrorInfo(IErrorInfo** info);

// Fills in what Invoke returns with DISP_E_EXCEPTION; the caller frees the texts.
void fillExceptionInfo(EXCEPINFO* exception, HRESULT status, const QString& source,
                       const QString& description);

} // namespace talven::com
