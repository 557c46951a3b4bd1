/*
 * Translates in both directions between run-time error numbers and HRESULT failure codes. A number
 * travels in the low 16 bits under a fixed upper half, by which errorFromStatus recognises it and
 * takes it back out; other statuses go through a table of known failures, then a numeric fallback.
 */
#include "platform/com/status.h"

#include <cstdint>

namespace talven::com {

HRESULT statusFromErrorNumber(int number) {
    // A larger number would spill into the facility bits, so it is refused along with zero and
    // negatives. 438 is 0x1B6, giving 0x800A01B6, which errorFromStatus turns back into 438.
    if (number <= 0 || number > 0xFFFF) {
        return E_FAIL;
    }
    return HRESULT(0x80000000u | (TALVEN_FACILITY_CONTROL << 16) | std::uint32_t(number));
}

RuntimeError errorFromStatus(HRESULT status) {
    const std::uint32_t code = std::uint32_t(status);
    if ((code & 0xFFFF0000u) == (0x80000000u | (TALVEN_FACILITY_CONTROL << 16))) {
        return {int(code & 0xFFFF), QStringLiteral("Application-defined or object-defined error")};
    }
    switch (status) {
    case E_OUTOFMEMORY:
        return {7, QStringLiteral("Out of memory")};
    case DISP_E_TYPEMISMATCH:
        return {13, QStringLiteral("Type mismatch")};
    case DISP_E_UNKNOWNNAME:
    case DISP_E_MEMBERNOTFOUND:
        return {438, QStringLiteral("Object doesn't support this property or method")};
    case DISP_E_BADPARAMCOUNT:
        return {450, QStringLiteral("Wrong number of arguments or invalid property assignment")};
    case DISP_E_NONAMEDARGS:
        return {446, QStringLiteral("Object doesn't support named arguments")};
    case DISP_E_PARAMNOTFOUND:
        return {448, QStringLiteral("Named argument not found")};
    case E_NOINTERFACE:
        return {430, QStringLiteral("Class does not support Automation or does not support "
                                    "expected interface")};
    default:
        // The number stays the signed, negative status; the text uses the unsigned code to get
        // eight hex digits.
        return {int(status),
                QStringLiteral("Automation error 0x%1")
                    .arg(QString::number(code, 16).toUpper().rightJustified(8, QLatin1Char('0')))};
    }
}

} // namespace talven::com
