/*
 * Fits a label and its value into a given width and prints the result, and replaces characters
 * that the printer's font cannot show. fitItem only measures and decides: it first tries smaller
 * sizes for one line, then cuts the value into lines at the smallest size. printItem draws exactly
 * those lines, so both must measure a right-to-left value in the same way, apart from its label.
 * Both leave the printer at another font size, which callers that need the old one put back
 * themselves.
 */
#include "printing/report_layout.h"

#include "platform/toolkit/font_coverage.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace talven {

using namespace toolkit;

namespace {

const QString Ellipsis = QStringLiteral("\u2026");

// The positions of the text at which a boundary of this kind lies, after the first character.
QList<qsizetype> boundaries(const QString& text, QTextBoundaryFinder::BoundaryType type) {
    QList<qsizetype> positions;
    QTextBoundaryFinder finder(type, text);
    // The finder returns -1 when it is past the end, which stops the loop. The positions are
    // therefore above 0 and ascending, and 0 is free to mean "none" in longestFitting.
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        positions.append(at);
    }
    return positions;
}

qsizetype skipBlanks(const QString& text, qsizetype at) {
    while (at < text.size() && text.at(at).isSpace()) {
        ++at;
    }
    return at;
}

// The largest of the positions after start whose piece of text from start (its trailing blanks
// left out) passes the test; 0 when none does. Wider pieces never pass where a narrower one
// fails, so the search halves.
template <typename Fits>
qsizetype longestFitting(const QList<qsizetype>& positions, qsizetype start, Fits fits) {
    // With positions 4, 9 and 15 and start 4, the search covers 9 and 15. If 9 fits and 15 does
    // not, low ends on 15 and the result is 9; if 9 fails too, low stays at first and the result
    // is 0.
    auto first = std::upper_bound(positions.begin(), positions.end(), start);
    auto low = first;
    auto high = positions.end();
    while (low != high) {
        auto middle = low + (high - low) / 2;
        if (fits(*middle)) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low == first ? 0 : *(low - 1);
}

} // namespace

FittedItem fitItem(PrinterObject& printer, const QString& label, const QString& value, double size,
                   double width, int maxLines) {
    const QString whole = label + value;
    const bool rightToLeft = value.isRightToLeft();
    // The first line's right-to-left value is printed apart from its label; every other line,
    // whatever it begins with, is printed as one text.
    const auto textWidth = [&](const QString& text, bool labelled) {
        if (!rightToLeft || !labelled || label.isEmpty()) {
            return printer.TextWidth(text);
        }
        return printer.TextWidth(label) + printer.TextWidth(text.mid(label.size()));
    };
    // From size 10 this tries 10, 9.5 and so on down to 7. Half points are exact in a double, so
    // the last step really reaches 7.
    for (double points = size; points >= MinimumFontSize; points -= 0.5) {
        printer.setFontSize(points);
        if (textWidth(whole, true) <= width) {
            return {points, {whole}, 0, label, width, rightToLeft};
        }
    }
    printer.setFontSize(MinimumFontSize);
    FittedItem item{MinimumFontSize, {}, printer.TextWidth(label), label, width, rightToLeft};
    if (item.indent > width / 2) {
        item.indent = 0; // a label too wide for a column under the value leaves the whole width
    }
    const QList<qsizetype> breaks = boundaries(value, QTextBoundaryFinder::Line);
    const QList<qsizetype> characters = boundaries(value, QTextBoundaryFinder::Grapheme);
    qsizetype start = skipBlanks(value, 0);
    // The second condition gives a blank value one line too, so that its label is still printed.
    while (start < value.size() || item.lines.isEmpty()) {
        const QString lead = item.lines.isEmpty() ? label : QString();
        const double room = item.lines.isEmpty() ? width : width - item.indent;
        const auto piece = [&](qsizetype end, const QString& tail = QString()) {
            // An end of 0 means that nothing fitted and can lie before start. The length is then
            // held at 0, which leaves only the lead and the tail.
            QString text = lead + value.mid(start, qMax<qsizetype>(0, end - start));
            // Only the value's blanks are cut off; those that end the label are the gap before the
            // value.
            while (text.size() > lead.size() && text.back().isSpace()) {
                text.chop(1);
            }
            return text + tail;
        };
        const auto fits = [&](const QString& tail) {
            return [&, tail](qsizetype end) {
                return textWidth(piece(end, tail), !lead.isEmpty()) <= room;
            };
        };
        qsizetype end = longestFitting(breaks, start, fits(QString()));
        if (end == 0) {
            end = longestFitting(characters, start, fits(QString()));
        }
        // Not even one character fits. One is taken all the same, although it passes the width,
        // because otherwise start would not move and the loop would not end.
        if (end == 0 && start < value.size()) {
            end = *std::upper_bound(characters.begin(), characters.end(), start);
        }
        const bool lastLine = item.lines.size() + 1 >= maxLines;
        // Blanks at the cut belong to neither line. If only blanks are left, next reaches the end
        // of the value and the line gets no ellipsis.
        const qsizetype next = skipBlanks(value, end);
        if (lastLine && next < value.size()) {
            // The cut is searched again with the ellipsis included in the width, and between
            // characters, so that the last line holds as much as it can.
            item.lines.append(piece(longestFitting(characters, start, fits(Ellipsis)), Ellipsis));
            break;
        }
        item.lines.append(piece(end));
        start = next;
    }
    return item;
}

float printItem(PrinterObject& printer, const FittedItem& item, float x, float y) {
    printer.setFontSize(item.fontSize);
    printer.setCurrentY(y);
    for (qsizetype i = 0; i < item.lines.size(); ++i) {
        const float lineX = i == 0 ? x : float(x + item.indent);
        if (!item.rightToLeft) {
            printer.setCurrentX(lineX);
            printer.Print(item.lines[i]);
            continue;
        }
        QString value = item.lines[i];
        float valueX = lineX;
        if (i == 0 && !item.label.isEmpty() && value.startsWith(item.label)) {
            // Printing the label moves the printer down a line, so its Y is kept and set back for
            // the value.
            const float lineY = printer.CurrentY();
            printer.setCurrentX(x);
            printer.Print(item.label);
            printer.setCurrentY(lineY);
            value = value.mid(item.label.size());
            valueX = float(x + printer.TextWidth(item.label));
        }
        if (item.lines.size() > 1) {
            valueX = float(x + item.width - printer.TextWidth(value));
        }
        printer.setCurrentX(valueX);
        printer.Print(value);
    }
    return printer.CurrentY();
}

QString printableText(const QString& text, QStringList* missing) {
    QFont font(Printer().FontName());
    font.setPointSizeF(10);
    return withDrawableCharacters(font, text, missing);
}

} // namespace talven
