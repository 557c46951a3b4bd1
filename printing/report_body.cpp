/*
 * Sizes and places what lies below the report's header, and gathers the print job's document
 * information. The fixed Y of the "PREPARED BY:" line ties the page together: the picture must end
 * above it, and the employee's name beside it must end above the foot of the page. The name is
 * fitted and drawn by fitItem and printItem, and the Y returned tells the caller where the next
 * line may go.
 */
#include "printing/report_layout.h"

#include "editor/frmAnatomicalDiagram.h"
#include "host/clsAnatomicalDiagram.h"
#include "host/modAD.h"

#include <algorithm>

namespace talven {

using namespace toolkit;

namespace {

constexpr double BoxWidth = 12000;
constexpr double BoxHeight = 10000;
constexpr float PreparedByY = 14500;
// The box ends this far above the "PREPARED BY:" line, as the layout has it at Y 4200.
constexpr double BoxToPreparedBy = 300;
// The room the employee's name keeps above the foot of the printable area.
constexpr double FootMargin = 360;

} // namespace

QSizeF diagramBox(PrinterObject& printer, float x, float y) {
    // At the layout's Y 4200 the height left is 14500 - 300 - 4200 = 10000, so the scale is 1. A
    // header 500 longer gives 0.95 and a box of 11400 x 9500.
    const double scale = std::min({1.0, (printer.ScaleWidth() - x) / BoxWidth,
                                   (PreparedByY - BoxToPreparedBy - y) / BoxHeight});
    return QSizeF(BoxWidth * scale, BoxHeight * scale);
}

float printPreparedBy(PrinterObject& printer, const QString& employeeName) {
    printer.setCurrentY(PreparedByY);
    printer.setCurrentX(4000);
    printer.Print(QStringLiteral("PREPARED BY:"));

    const double size = printer.FontSize();
    printer.setFontSize(MinimumFontSize);
    const double foot = printer.ScaleHeight() - FootMargin;
    // Counted with the line height of the smallest size, set above, because fitItem wraps only at
    // that size.
    const int lines = std::max(1, int((foot - PreparedByY) / printer.TextHeight(employeeName)));
    const FittedItem name = fitItem(printer, QString(), employeeName, size,
                                    printer.Width() - RightMargin - 8000, lines);
    const float under = printItem(printer, name, 8000, PreparedByY);
    printer.setFontSize(size);
    // The label is measured after its own size is back. A name drawn smaller can end above the
    // label's foot, so the lower of the two counts.
    return std::max(under, float(PreparedByY + printer.TextHeight(QStringLiteral("PREPARED BY:"))));
}

DocumentInfo reportDocumentInfo(const frmAnatomicalDiagram& form, const QString& employeeName,
                                const QString& version) {
    const QString admission = objAD()->mvarIdNum;
    DocumentInfo info;
    info.title = QStringLiteral("Medical Examination Report");
    info.author = employeeName;
    info.subject = QStringLiteral("Anatomical diagram of %1, admission number %2, examined %3")
                       .arg(form.strPatientName, admission,
                            form.dtExamDate.isValid()
                                ? form.dtExamDate.toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                : QStringLiteral("on an unrecorded date"));
    if (!version.isEmpty()) {
        info.subject += QStringLiteral("; ") + version;
    }
    info.keywords = {form.strPatientName, admission};
    info.version = version;
    info.describedDate = form.dtExamDate;
    return info;
}

} // namespace talven
