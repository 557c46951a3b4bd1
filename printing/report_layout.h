#pragma once

#include "platform/printer/printer.h"

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>

namespace talven {

class frmAnatomicalDiagram;
struct StoredRow;
namespace versions {
struct EarlierVersion;
}

// The page's right margin, one inch inside the paper's edge: no text of the report passes it.
inline constexpr double RightMargin = 1440;
// The smallest text size a value is drawn at to fit its room.
inline constexpr double MinimumFontSize = 7;
// Lines a header value may take at the smallest size; beyond them it ends with an ellipsis.
inline constexpr int MaximumItemLines = 6;

// One item of the report page (a label and its value) as it fits the room it has.
struct FittedItem {
    double fontSize = 10;
    QStringList lines; // the first begins with the label
    double indent = 0; // where the lines after the first begin, from the item's X
    QString label;
    double width = 0;
    // A right-to-left value is printed apart from its label, and when it takes more than one
    // line each of its lines ends at the item's right edge, where right-to-left lines begin.
    bool rightToLeft = false;
};

// Fits label and value into a width: on one line at the layout's size when they fit there,
// else on one line at the largest smaller size in half points, down to MinimumFontSize, at
// which they fit; else at MinimumFontSize on as many lines as they need, up to maxLines, the
// lines after the first beginning under the value. Lines break between words, inside a word
// only where the word alone is wider than the line. What does not fit into maxLines is cut and
// the last line ends with an ellipsis. Measures with the printer's font, whose size it changes.
FittedItem fitItem(toolkit::PrinterObject& printer, const QString& label, const QString& value,
                   double size, double width, int maxLines);

// Prints a fitted item with its top-left corner at (x, y), each line as one Print (the label
// and a right-to-left value as two); returns the Y under its last line. The printer keeps the
// item's font size.
float printItem(toolkit::PrinterObject& printer, const FittedItem& item, float x, float y);

// The box of the diagram whose top-left corner is at (x, y): 12000 x 10000 twips, made smaller
// with its proportions kept where it would pass the printable width, or where a header that
// took more lines than its layout has pushed it down onto the "PREPARED BY:" line.
QSizeF diagramBox(toolkit::PrinterObject& printer, float x, float y);

// The text as the report's font can print it: characters no installed font can draw become a
// visible replacement mark, named in missing.
QString printableText(const QString& text, QStringList* missing = nullptr);

// The "PREPARED BY:" line with the employee's name, which is drawn smaller and continues below,
// down to the foot of the printable area, when it would pass the page's right margin. Returns
// the Y under its last line.
float printPreparedBy(toolkit::PrinterObject& printer, const QString& employeeName);

// Which stored version a page shows: "Stored version saved 26 Dec 2026 10:15:03 by DR-2" from
// the row's TransDate and DoctorID; empty when the window knows no stored row.
QString storedVersionText(const std::optional<StoredRow>& row);

// Which earlier version of the image history a page shows, and when and by whom it was replaced
// or deleted: "Earlier version 1, saved 26 Dec 2026 09:41:02 by DR-2; replaced 26 Dec 2026
// 09:50:55 by dbuser, doctor DR-3".
QString earlierVersionText(const versions::EarlierVersion& version);

// The version line in a small font at X 4000, just under underY (the page's last line), and
// within the printable area; nothing for an empty text. A text wider than the room to the
// page's right margin goes on below, up to three lines. Moves nothing else of the page.
void printVersionLine(toolkit::PrinterObject& printer, const QString& text, float underY);

// The report page's document information: its title, the patient, the admission, the
// examination and who prepared it.
// The version text, when there is one, is its version too.
toolkit::DocumentInfo reportDocumentInfo(const frmAnatomicalDiagram& form,
                                         const QString& employeeName, const QString& version = {});

} // namespace talven
