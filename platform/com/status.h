#pragma once

#include "prjTalvenDLL/com.h"

#include <QString>

namespace talven::com {

// The status a component returns for its run-time error number n: 0x800A0000 + n.
HRESULT statusFromErrorNumber(int number);

// The run-time error a failing status stands for, with the platform's description: the
// component's own numbers come back as they were raised, the dispatch failures as the errors a
// late-bound call reports (438 for a name the object does not answer, 13 for a type
// mismatch...), anything else as the status itself, an "Automation error".
struct RuntimeError {
    int number;
    QString description;
};
RuntimeError errorFromStatus(HRESULT status);

} // namespace talven::com
