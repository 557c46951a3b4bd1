#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace talven::toolkit {

// Booleans are 16-bit integers: True is -1 (all bits set), False is 0.
using VBBoolean = std::int16_t;
inline constexpr VBBoolean True = -1;
inline constexpr VBBoolean False = 0;

// The date-time value zero: midnight of 30 December 1899.
inline QDateTime zeroDate() {
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

// Text to a 32-bit integer the way the toolkit converts it: blanks around are ignored, a
// fraction rounds half to even; text that is no number is a type mismatch.
std::int32_t CLng(const QString& text);

} // namespace talven::toolkit
