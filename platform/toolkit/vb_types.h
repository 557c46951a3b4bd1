#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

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

// A number to a 16-bit integer the way the toolkit converts it: a fraction rounds half to
// even; a value out of range is an overflow.
std::int16_t CInt(double value);
// 16-bit integer subtraction; a result out of range is an overflow.
std::int16_t subtractInt16(std::int16_t a, std::int16_t b);

// A date-time in the system's general date format: the regional short date followed by the
// time, or the date alone when the time is exactly midnight. An invalid date-time is empty.
QString generalDateText(const QDateTime& value);
// Text (or a driver's date-time value) to a date-time: ISO 8601 dates and date-times, with a
// space or a T between date and time and an optional fraction of a second, or the regional
// short date with an optional time. Anything else is an invalid date-time.
QDateTime toDateTime(const QVariant& value);

} // namespace talven::toolkit
