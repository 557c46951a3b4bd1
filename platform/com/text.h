#pragma once

#include "prjTalvenDLL/com.h"

#include <QString>

#include <cstddef>

namespace talven::com {

// The length-prefixed text: a 32-bit byte count, the UTF-16 characters, a zero character; the
// pointer addresses the first character.
BSTR allocText(const OLECHAR* characters, std::size_t length);
void freeText(BSTR text);
UINT textLength(BSTR text);
UINT textByteLength(BSTR text);

// All characters of the text, embedded zeros included; the empty string for null.
QString toQString(BSTR text);
// A new text; throws std::bad_alloc when memory runs out.
BSTR toBstr(const QString& text);

} // namespace talven::com
