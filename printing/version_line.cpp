/*
 * Words the line that tells which stored or earlier version a page shows, and prints it under the
 * page's last line. The two text functions leave out or replace the parts for which the row holds
 * no value, so the line never shows an empty date or doctor. printVersionLine takes the finished
 * text from either of them and leaves the printer's font size as it found it.
 */
#include "printing/report_layout.h"

#include "editor/versions/earlier_versions.h"
#include "storage/stored_row.h"

namespace talven {

using namespace toolkit;

namespace {

// The version line sits this far under the page's last line, at the left edge of
// "PREPARED BY:".
constexpr float VersionLineGap = 60;
constexpr float VersionLineX = 4000;
// Lines the version text may take before it ends with an ellipsis.
constexpr int VersionLineLines = 3;

QString savedAt(const QVariant& transDate) {
    const QDateTime time = transDate.toDateTime();
    if (time.isValid()) {
        return time.toString(QStringLiteral("d MMM yyyy HH:mm:ss"));
    }
    // A value that does not convert to a date is shown as its own text, so the page still tells
    // what is stored.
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

QString earlierVersionText(const versions::EarlierVersion& version) {
    QString text = QStringLiteral("Earlier version %1").arg(version.versionNo);
    const QString when = version.transDate.isNull() ? QString() : savedAt(version.transDate);
    // With neither time nor doctor the whole "saved" part is dropped; with a doctor alone it reads
    // ", saved by DR-2".
    if (!when.isEmpty() || !version.doctorId.isEmpty()) {
        text += QStringLiteral(", saved");
        text += when.isEmpty() ? QString() : QStringLiteral(" ") + when;
        text +=
            version.doctorId.isEmpty() ? QString() : QStringLiteral(" by %1").arg(version.doctorId);
    }
    text += version.deleted() ? QStringLiteral("; deleted %1 by %2")
                              : QStringLiteral("; replaced %1 by %2");
    text = text.arg(changedAtText(version), version.changedBy);
    if (!version.deleted() && !version.replacedBy.isEmpty()) {
        text += QStringLiteral(", doctor %1").arg(version.replacedBy);
    }
    return text;
}

void printVersionLine(PrinterObject& printer, const QString& text, float underY) {
    if (text.isEmpty()) {
        return;
    }
    const double size = printer.FontSize();
    // The starting size is already the smallest, so the text is not shrunk first: it either fits
    // on one line or wraps.
    const FittedItem item = fitItem(printer, QString(), text, MinimumFontSize,
                                    printer.Width() - RightMargin - VersionLineX, VersionLineLines);
    // Within the printable area even when the employee's name took the room down to its foot.
    printer.setFontSize(item.fontSize);
    const float height = float(item.lines.size() * printer.TextHeight(text));
    // With underY 14800 the line would start at 14860. If the printable height is 15200 and three
    // lines take 480, the limit is 14720, and the line moves up to that.
    const float y = std::min(float(underY + VersionLineGap), float(printer.ScaleHeight() - height));
    printItem(printer, item, VersionLineX, y);
    printer.setFontSize(size);
}

} // namespace talven
