/*
 * Converts numbers, text and dates by the toolkit's rules, raising ToolkitError 13 for text that
 * is no number and 6 for a result out of range. Dates that cannot be read raise nothing:
 * toDateTime returns an invalid value, which generalDateText turns into empty text. Both date
 * functions take the regional time format from timeFormatOf, so text written by one can be read by
 * the other.
 */
#include "platform/toolkit/vb_types.h"

#include "platform/toolkit/toolkit_error.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace talven::toolkit {

std::int32_t CLng(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok) {
        throw ToolkitError(13, QStringLiteral("Type mismatch"));
    }
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(value);
    if (rounded < std::numeric_limits<std::int32_t>::min() ||
        rounded > std::numeric_limits<std::int32_t>::max()) {
        throw ToolkitError(6, QStringLiteral("Overflow"));
    }
    return std::int32_t(rounded);
}

namespace {

[[noreturn]] void overflow() {
    throw ToolkitError(6, QStringLiteral("Overflow"));
}

std::int16_t checkedInt16(long long value) {
    if (value < std::numeric_limits<std::int16_t>::min() ||
        value > std::numeric_limits<std::int16_t>::max()) {
        overflow();
    }
    return std::int16_t(value);
}

// The regional long time format without its time zone, which a general date does not show.
QString timeFormatOf(const QLocale& locale) {
    // Takes out a run of the zone letter t with the blanks before it: "HH:mm:ss t" becomes
    // "HH:mm:ss".
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
    return locale.timeFormat(QLocale::LongFormat).remove(zone).trimmed();
}

} // namespace

std::int16_t CInt(double value) {
    // This has to come first, because NaN compares false with both limits and would pass the range
    // test.
    if (!std::isfinite(value)) {
        overflow();
    }
    const double rounded = std::nearbyint(value);
    // The range is tested after rounding: 32767.4 becomes 32767 and passes, 32767.5 becomes 32768
    // and overflows, and -32768.5 becomes -32768 and passes.
    if (rounded < -32768.0 || rounded > 32767.0) {
        overflow();
    }
    return std::int16_t(rounded);
}

std::int16_t subtractInt16(std::int16_t a, std::int16_t b) {
    // The wider type holds the true difference, so -32768 minus 1 arrives as -32769 and is caught
    // instead of wrapping.
    return checkedInt16(static_cast<long long>(a) - static_cast<long long>(b));
}

QString generalDateText(const QDateTime& value) {
    if (!value.isValid()) {
        return QString();
    }
    const QLocale locale = QLocale::system();
    const QString date = locale.toString(value.date(), QLocale::ShortFormat);
    if (value.time() == QTime(0, 0)) {
        return date;
    }
    return date + QLatin1Char(' ') + locale.toString(value.time(), timeFormatOf(locale));
}

QDateTime toDateTime(const QVariant& value) {
    if (value.metaType().id() == QMetaType::QDateTime) {
        return value.toDateTime();
    }
    if (value.metaType().id() == QMetaType::QDate) {
        return QDateTime(value.toDate(), QTime(0, 0));
    }
    const QString text = value.toString().trimmed();
    if (text.isEmpty()) {
        return QDateTime();
    }
    QString iso = text;
    // Index 10 is the place just after a yyyy-MM-dd date. Only the copy is changed, as the
    // regional attempts below need the text as it came.
    if (iso.size() > 10 && iso.at(10) == QLatin1Char(' ')) {
        iso[10] = QLatin1Char('T');
    }
    QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (date.isValid()) {
            parsed = QDateTime(date, QTime(0, 0));
        }
    }
    if (!parsed.isValid()) {
        const QLocale locale = QLocale::system();
        parsed = locale.toDateTime(text, locale.dateFormat(QLocale::ShortFormat) +
                                             QLatin1Char(' ') + timeFormatOf(locale));
        if (!parsed.isValid()) {
            const QDate date = locale.toDate(text, QLocale::ShortFormat);
            if (date.isValid()) {
                parsed = QDateTime(date, QTime(0, 0));
            }
        }
    }
    // Local wall-clock time, as the database keeps it: no zone is shown or converted.
    if (parsed.isValid() && parsed.timeSpec() != Qt::LocalTime) {
        // Rebuilding from date and time keeps the digits: 14:30 marked as UTC becomes 14:30 local
        // time, where a conversion would shift it.
        parsed = QDateTime(parsed.date(), parsed.time());
    }
    return parsed;
}

} // namespace talven::toolkit
