#include "editor/frmAnatomicalDiagram.h"

#include "platform/printer/printer.h"
#include "platform/toolkit/vb_types.h"
#include "printing/report_layout.h"

#include <algorithm>

namespace talven {

using namespace toolkit;

namespace {

// A row of the patient details: the left-hand item at its Y and, unless the label is empty,
// the right-hand item on the line below it.
struct DetailsRow {
    float y;
    QString label;
    QString value;
    QString rightLabel;
    QString rightValue;
};

constexpr float LeftX = 500;
constexpr float RightX = 9000;
// A left-hand value ends this far before the right-hand column; a right-hand one at the
// page's right margin.
constexpr double ColumnGap = 120;

} // namespace

void frmAnatomicalDiagram::PrintReportHeader() {
    PrinterObject& printer = Printer();
    // The paper width less two one-inch margins, in the 16-bit arithmetic of the layout.
    const std::int16_t available = CInt(printer.Width() - 2880);
    printer.setFontName(QStringLiteral("Arial"));
    const auto centred = [&](double size, float y, const QString& text) {
        printer.setFontSize(size);
        printer.setCurrentY(y);
        const std::int16_t textWidth = CInt(printer.TextWidth(text));
        printer.setCurrentX(float(subtractInt16(available, textWidth) / 2.0 + 1440));
        printer.Print(text);
    };
    centred(20, 1000, QStringLiteral("VELDRA MEDICAL CENTER"));
    centred(12, 1400, QStringLiteral("Casmere, Del Varo"));
    centred(14, 1650, QStringLiteral("MEDICAL EXAMINATION REPORT"));

    // The details in two columns. A value too long for its room is drawn smaller, and beyond
    // that goes on below in its column, moving the items under it down, and with them the rest
    // of the page; values that fit keep the layout's places.
    printer.setFontSize(10);
    const double line = printer.TextHeight(QString());
    const double leftWidth = RightX - ColumnGap - LeftX;
    const double rightWidth = printer.Width() - RightMargin - RightX;
    const DetailsRow rows[] = {
        {2100, QStringLiteral("NAME:  "), printableText(strPatientName), QStringLiteral("BP:  "),
         printableText(strBP)},
        {2400, QStringLiteral("ADDRESS:  "), printableText(strAddress), QStringLiteral("HR:  "),
         printableText(strHR)},
        {2700, QStringLiteral("ALLEGED CASE:  "), printableText(strAllegedCase),
         QStringLiteral("RR:  "), printableText(strRR)},
        {3000,
         QStringLiteral("DATE & TIME OF EXAMINATION:  "),
         generalDateText(dtExamDate),
         {},
         {}},
    };
    float leftBottom = 0;
    float rightBottom = 0;
    for (const DetailsRow& row : rows) {
        const float y = std::max(row.y, leftBottom);
        leftBottom = printItem(
            printer, fitItem(printer, row.label, row.value, 10, leftWidth, MaximumItemLines), LeftX,
            y);
        if (!row.rightLabel.isEmpty()) {
            const FittedItem right =
                fitItem(printer, row.rightLabel, row.rightValue, 10, rightWidth, MaximumItemLines);
            rightBottom = printItem(printer, right, RightX, std::max(float(y + line), rightBottom));
        }
    }
    const float grown = std::max(0.f, std::max(leftBottom, rightBottom) - float(3000 + line));

    centred(10, 3500 + grown, QStringLiteral("ANATOMICAL DIAGRAM"));
    printer.setCurrentY(4200 + grown);
}

} // namespace talven
