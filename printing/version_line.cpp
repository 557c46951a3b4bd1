#include "printing/report_layout.h"

#include "storage/stored_row.h"

namespace talven {

using namespace toolkit;

namespace {

// The version line sits this far under the page's last line, at the left edge of
// "PREPARED BY:".
constexpr float VersionLineGap = 60;
constexpr float VersionLineX = 4000;

QString savedAt(const QVariant& transDate) {
    const QDateTime time = transDate.toDateTime();
    if (time.isValid()) {
        return time.toString(QStringLiteral("d MMM yyyy HH:mm:ss"));
    }
    return transDate.toString();
}

} // namespace

QString storedVersionText(const std::optional<StoredRow>& row) {
    if (!row || row->state != StoredRow::State::Row) {
        return {};
    }
    const QString when = row->transDate.isNull() ? QString() : savedAt(row->transDate);
    const QString who = row->doctorId.toString();
    QString text = QStringLiteral("Stored version");
    text += when.isEmpty() ? QStringLiteral(" (no save time recorded)")
                           : QStringLiteral(" saved %1").arg(when);
    text += who.isEmpty() ? QStringLiteral(", no DoctorID recorded")
                          : QStringLiteral(" by %1").arg(who);
    return text;
}

void printVersionLine(PrinterObject& printer, const QString& text, float underY) {
    if (text.isEmpty()) {
        return;
    }
    const double size = printer.FontSize();
    printer.setFontSize(MinimumFontSize);
    // Within the printable area even when the employee's name took the room down to its foot.
    const float y = std::min(float(underY + VersionLineGap),
                             float(printer.ScaleHeight() - printer.TextHeight(text)));
    printer.setCurrentX(VersionLineX);
    printer.setCurrentY(y);
    printer.Print(text);
    printer.setFontSize(size);
}

} // namespace talven
