/*
 * Manages the lifetime of VARIANT values and converts them to text, objects and calendar dates.
 * Clearing and copying first check the type tag, because it decides which union member is live and
 * whether the variant owns a string or an object reference. The conversions first follow nested
 * references, then switch on the tag, and write their output only when they succeed. Date text
 * passes through the range check and dateToDateTime, which shares its day-zero convention with
 * dateTimeToDate.
 */
#include "platform/com/variant.h"

#include "platform/com/text.h"

#include <QLocale>

#include <cmath>
#include <cstring>

namespace talven::com {

namespace {

constexpr qint64 MillisecondsPerDay = 86400000;
// 1 January 100 and the day after 31 December 9999, in days from day zero.
constexpr double FirstDay = -657434.0;
constexpr double DayAfterLast = 2958466.0;
// Hosts pass a by-reference variant that points to a value; a few links more are tolerated.
constexpr int MostReferenceLinks = 8;

QDate dayZero() {
    return QDate(1899, 12, 30);
}

bool holdsOwnedValue(VARTYPE type) {
    return type == VT_BSTR || type == VT_DISPATCH || type == VT_UNKNOWN;
}

// Accepts the tags this code can clear and copy. Empty and Null have no by-reference form, while a
// nested variant is accepted only by reference; arrays and other kinds are rejected.
bool knownType(VARTYPE type) {
    const VARTYPE base = type & ~VT_BYREF;
    switch (base) {
    case VT_EMPTY:
    case VT_NULL:
        return !(type & VT_BYREF);
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_UNKNOWN:
        return true;
    case VT_VARIANT:
        return type & VT_BYREF;
    default:
        return false;
    }
}

// The caller picks the digits to suit the type's precision: a float 0.1 widened to double would
// show as 0.100000001490116 with 15 digits, but gives 0.1 with 7.
QString numberText(double value, int digits) {
    // The platform writes the exponent in capitals with at least two digits (1E+20, 1E-05).
    return QString::number(value, 'g', digits).toUpper();
}

} // namespace

void initVariant(VARIANT* value) {
    if (value) {
        std::memset(value, 0, sizeof *value);
        value->vt = VT_EMPTY;
    }
}

HRESULT clearVariant(VARIANT* value) {
    if (!value) {
        return E_INVALIDARG;
    }
    // An unknown tag leaves the value untouched, since there is no telling what it would have to
    // release.
    if (!knownType(value->vt)) {
        return DISP_E_BADVARTYPE;
    }
    // The whole tag is compared, VT_BYREF included, so a by-reference string or object falls to
    // the default: it belongs to whoever holds the storage and must not be freed here.
    switch (value->vt) {
    case VT_BSTR:
        freeText(value->bstrVal);
        break;
    case VT_DISPATCH:
        if (value->pdispVal) {
            value->pdispVal->Release();
        }
        break;
    case VT_UNKNOWN:
        if (value->punkVal) {
            value->punkVal->Release();
        }
        break;
    default:
        break;
    }
    // Resetting to Empty drops the stale pointer, so clearing the same variant again releases
    // nothing twice.
    initVariant(value);
    return S_OK;
}

HRESULT copyVariant(VARIANT* destination, const VARIANT* source) {
    if (!destination || !source) {
        return E_INVALIDARG;
    }
    if (destination == source) {
        return S_OK;
    }
    if (!knownType(source->vt)) {
        return DISP_E_BADVARTYPE;
    }
    // The bitwise copy is enough for numbers, dates and by-reference values, which go on pointing
    // to the same storage as the source. A string needs its own block, or both variants would free
    // the same one.
    VARIANT copy = *source;
    if (source->vt == VT_BSTR && source->bstrVal) {
        copy.bstrVal = allocText(source->bstrVal, textLength(source->bstrVal));
        if (!copy.bstrVal) {
            return E_OUTOFMEMORY;
        }
    }
    // The string was duplicated before this point so that running out of memory leaves the
    // destination's old value in place. If the destination cannot be cleared, the duplicate is
    // freed again and the destination stays as it was.
    const HRESULT cleared = clearVariant(destination);
    if (FAILED(cleared)) {
        if (source->vt == VT_BSTR) {
            freeText(copy.bstrVal);
        }
        return cleared;
    }
    // Both object kinds can be counted through punkVal, because IDispatch derives from IUnknown
    // and the pointers share the union. Strings are left out, having been duplicated above.
    if (holdsOwnedValue(copy.vt) && copy.vt != VT_BSTR && copy.punkVal) {
        copy.punkVal->AddRef();
    }
    *destination = copy;
    return S_OK;
}

const VARIANT* dereferenced(const VARIANT& value) {
    const VARIANT* current = &value;
    // Eight links are followed and a ninth gives null. A reference whose pointer is null ends the
    // walk and is returned as it is, for the caller to reject.
    for (int links = 0; current->vt == (VT_BYREF | VT_VARIANT) && current->pvarVal; ++links) {
        if (links == MostReferenceLinks) {
            return nullptr;
        }
        current = current->pvarVal;
    }
    return current;
}

HRESULT variantToText(const VARIANT& original, QString* text) {
    const VARIANT* followed = dereferenced(original);
    if (!followed) {
        return DISP_E_TYPEMISMATCH;
    }
    const VARIANT& value = *followed;
    const bool byRef = value.vt & VT_BYREF;
    // The typed pointers share the union with byref, so this one test covers each by-reference
    // read below.
    if (byRef && !value.byref) {
        return DISP_E_TYPEMISMATCH;
    }
    switch (value.vt & ~VT_BYREF) {
    case VT_EMPTY:
        *text = QString();
        return S_OK;
    case VT_BSTR:
        *text = toQString(byRef ? *value.pbstrVal : value.bstrVal);
        return S_OK;
    case VT_I2:
        *text = QString::number(byRef ? *value.piVal : value.iVal);
        return S_OK;
    case VT_I4:
        *text = QString::number(byRef ? *value.plVal : value.lVal);
        return S_OK;
    case VT_R4:
        *text = numberText(byRef ? *static_cast<const float*>(value.byref) : value.fltVal, 7);
        return S_OK;
    case VT_R8:
        *text = numberText(byRef ? *value.pdblVal : value.dblVal, 15);
        return S_OK;
    case VT_BOOL:
        *text = (byRef ? *value.pboolVal : value.boolVal) ? QStringLiteral("True")
                                                          : QStringLiteral("False");
        return S_OK;
    case VT_DATE: {
        const DATE date = byRef ? *value.pdate : value.date;
        if (!dateInRange(date)) {
            return DISP_E_OVERFLOW;
        }
        const QDateTime moment = dateToDateTime(date);
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        // The year unpadded: 1/1/100, not 1/1/0100.
        const QString day = us.toString(moment.date(), QStringLiteral("M/d/")) +
                            QString::number(moment.date().year());
        const QString time = us.toString(moment.time(), QStringLiteral("h:mm:ss AP"));
        // Day zero stands for a time without a date: 0.5 gives "12:00:00 PM", 2.0 gives "1/1/1900"
        // and 2.25 gives "1/1/1900 6:00:00 AM".
        if (std::trunc(date) == 0) {
            *text = time;
        } else if (moment.time() == QTime(0, 0)) {
            *text = day;
        } else {
            *text = day + QLatin1Char(' ') + time;
        }
        return S_OK;
    }
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

HRESULT variantToDispatch(const VARIANT& original, ComPtr<IDispatch>* object) {
    const VARIANT* followed = dereferenced(original);
    if (!followed) {
        return DISP_E_TYPEMISMATCH;
    }
    const VARIANT& value = *followed;
    switch (value.vt) {
    case VT_DISPATCH:
        *object = ComPtr<IDispatch>(value.pdispVal);
        return S_OK;
    case VT_DISPATCH | VT_BYREF:
        if (!value.ppdispVal) {
            return DISP_E_TYPEMISMATCH;
        }
        *object = ComPtr<IDispatch>(*value.ppdispVal);
        return S_OK;
    case VT_UNKNOWN:
    case VT_UNKNOWN | VT_BYREF: {
        IUnknown* unknown =
            value.vt & VT_BYREF ? (value.ppunkVal ? *value.ppunkVal : nullptr) : value.punkVal;
        if (!unknown) {
            object->reset();
            return S_OK;
        }
        // The query fills a local pointer first, so a refusal leaves the caller's object
        // unchanged.
        ComPtr<IDispatch> dispatch;
        if (FAILED(
                unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.put())))) {
            return DISP_E_TYPEMISMATCH;
        }
        *object = std::move(dispatch);
        return S_OK;
    }
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

bool dateInRange(DATE date) {
    // Also false for NaN.
    return date > FirstDay - 1.0 && date < DayAfterLast;
}

// Day and time of day are worked out apart, so a change of daylight saving time in between does
// not move the clock.
QDateTime dateToDateTime(DATE date) {
    if (!dateInRange(date)) {
        return QDateTime();
    }
    qint64 days = qint64(std::trunc(date));
    // The whole part picks the day and the size of the fraction the time, whatever the sign: -1.25
    // is 29 December 1899 at 6:00, not 28 December at 18:00.
    qint64 milliseconds = std::llround(std::fabs(date - std::trunc(date)) * MillisecondsPerDay);
    if (milliseconds >= MillisecondsPerDay) {
        milliseconds -= MillisecondsPerDay;
        days += date < 0 ? -1 : 1;
    }
    return QDateTime(dayZero().addDays(days), QTime::fromMSecsSinceStartOfDay(int(milliseconds)));
}

DATE dateTimeToDate(const QDateTime& dateTime) {
    const qint64 days = dayZero().daysTo(dateTime.date());
    const double fraction = dateTime.time().msecsSinceStartOfDay() / double(MillisecondsPerDay);
    // Before day zero the fraction is subtracted, so that its size remains the time of day: 29
    // December 1899 at 6:00 is day -1 and becomes -1.25, which dateToDateTime reads back as the
    // same moment.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

} // namespace talven::com
