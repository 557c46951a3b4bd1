#pragma once

#include "platform/com/com_ptr.h"
#include "prjTalvenDLL/com.h"

#include <QDateTime>
#include <QString>

namespace talven::com {

void initVariant(VARIANT* value);
HRESULT clearVariant(VARIANT* value);
HRESULT copyVariant(VARIANT* destination, const VARIANT* source);

// A variant that clears itself.
class Variant {
public:
    Variant() { initVariant(&value_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    Variant(Variant&& other) noexcept : value_(other.value_) { initVariant(&other.value_); }
    ~Variant() { clearVariant(&value_); }

    VARIANT* get() { return &value_; }
    const VARIANT* get() const { return &value_; }
    const VARIANT& operator*() const { return value_; }
    const VARIANT* operator->() const { return &value_; }

private:
    VARIANT value_;
};

// The variant a by-reference variant points to, followed to the end; the variant itself
// otherwise. Null when the chain is longer than a few links: a variant that refers to itself
// (or a loop of them) would otherwise be followed forever.
const VARIANT* dereferenced(const VARIANT& value);

// The value as text, the way the platform converts it for the locale 1033: empty for Empty,
// numbers in decimal (at most 15 significant digits), True/False, dates as M/d/yyyy h:mm:ss AM.
// DISP_E_TYPEMISMATCH for Null, objects, other kinds and endless references; DISP_E_OVERFLOW
// for a date outside the years 100 to 9999.
HRESULT variantToText(const VARIANT& value, QString* text);

// The object in the value (null for the no-object value). DISP_E_TYPEMISMATCH when the value
// is no object, or an unknown-interface object that has no dispatch interface.
HRESULT variantToDispatch(const VARIANT& value, ComPtr<IDispatch>* object);

// Date values: days since midnight of 30 December 1899, the fraction the time of day (also for
// dates before it, where the fraction counts forward from midnight of the day). A date holds
// 1 January 100 to 31 December 9999; dateToDateTime gives an invalid QDateTime outside that
// range (and for NaN).
bool dateInRange(DATE date);
QDateTime dateToDateTime(DATE date);
DATE dateTimeToDate(const QDateTime& dateTime);

} // namespace talven::com
