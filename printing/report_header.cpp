#include "editor/frmAnatomicalDiagram.h"

#include "platform/toolkit/printer.h"
#include "platform/toolkit/vb_types.h"

namespace talven {

using namespace toolkit;

namespace {

// One line of the header: a new font size (0 keeps the current one), its Y (negative: none,
// the line follows its neighbour), its X (negative: centred) and its text.
struct HeaderLine {
    double fontSize;
    float y;
    float x;
    QString text;
};

constexpr float Centred = -1;
constexpr float NoY = -1;

} // namespace

void frmAnatomicalDiagram::PrintReportHeader() {
    PrinterObject& printer = Printer();
    // The paper width less two one-inch margins, in the 16-bit arithmetic of the layout.
    const std::int16_t available = CInt(printer.Width() - 2880);
    printer.setFontName(QStringLiteral("Arial"));

    const HeaderLine lines[] = {
        {20, 1000, Centred, QStringLiteral("VELDRA MEDICAL CENTER")},
        {12, 1400, Centred, QStringLiteral("Casmere, Del Varo")},
        {14, 1650, Centred, QStringLiteral("MEDICAL EXAMINATION REPORT")},
        {10, 2100, 500, QStringLiteral("NAME:  ") + strPatientName},
        {0, NoY, 9000, QStringLiteral("BP:  ") + strBP},
        {0, 2400, 500, QStringLiteral("ADDRESS:  ") + strAddress},
        {0, NoY, 9000, QStringLiteral("HR:  ") + strHR},
        {0, 2700, 500, QStringLiteral("ALLEGED CASE:  ") + strAllegedCase},
        {0, NoY, 9000, QStringLiteral("RR:  ") + strRR},
        {0, 3000, 500,
         QStringLiteral("DATE & TIME OF EXAMINATION:  ") + generalDateText(dtExamDate)},
        {0, 3500, Centred, QStringLiteral("ANATOMICAL DIAGRAM")},
    };
    for (const HeaderLine& line : lines) {
        if (line.fontSize > 0) {
            printer.setFontSize(line.fontSize);
        }
        if (line.y != NoY) {
            printer.setCurrentY(line.y);
        }
        if (line.x == Centred) {
            const std::int16_t textWidth = CInt(printer.TextWidth(line.text));
            printer.setCurrentX(float(subtractInt16(available, textWidth) / 2.0 + 1440));
        } else {
            printer.setCurrentX(line.x);
        }
        printer.Print(line.text);
    }
    printer.setCurrentY(4200);
}

} // namespace talven
