#include "fuzz/properties/properties.h"

#include "platform/printer/recording_printer.h"
#include "printing/report_layout.h"

#include <QTextBoundaryFinder>

namespace talven::fuzz {

namespace {

QString withoutBlanks(const QString& text) {
    QString kept;
    for (const QChar c : text) {
        if (!c.isSpace()) {
            kept += c;
        }
    }
    return kept;
}

// One grapheme or less: what a reader sees as one character, its marks included.
bool atMostOneCharacter(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype first = finder.toNextBoundary();
    return first < 0 || first >= text.size();
}

QString problemOf(toolkit::PrinterObject& printer, const QString& label, const QString& value,
                  const FittedItem& item, double width) {
    static const QString Ellipsis = QStringLiteral("\u2026");
    if (item.lines.isEmpty() || item.lines.size() > MaximumItemLines) {
        return QStringLiteral("%1 lines").arg(item.lines.size());
    }
    if (!item.lines[0].startsWith(label)) {
        return QStringLiteral("the first line does not begin with the label");
    }
    if (item.fontSize < MinimumFontSize || item.fontSize > 10) {
        return QStringLiteral("a font size of %1").arg(item.fontSize);
    }
    printer.setFontSize(item.fontSize);
    for (qsizetype i = 0; i < item.lines.size(); ++i) {
        const QString& line = item.lines[i];
        const QString lead = i == 0 ? label : QString();
        const double room = i == 0 ? width : width - item.indent;
        QString rest = line.mid(lead.size());
        if (rest.endsWith(Ellipsis) && i == item.lines.size() - 1) {
            rest.chop(Ellipsis.size());
        }
        // A right-to-left value is printed apart from its label, right after it: its line is
        // as wide as the two pieces, not as the two shaped as one text.
        const double lineWidth =
            item.rightToLeft && !lead.isEmpty()
                ? printer.TextWidth(lead) + printer.TextWidth(line.mid(lead.size()))
                : printer.TextWidth(line);
        // Only a single character wider than the line may pass it: that is the progress.
        if (lineWidth > room + 0.01 && !atMostOneCharacter(rest.trimmed())) {
            return QStringLiteral("line %1 \"%2\" is %3 twips wide, wider than its room of %4")
                .arg(i + 1)
                .arg(line)
                .arg(lineWidth)
                .arg(room);
        }
    }
    const QString whole = withoutBlanks(label + value);
    QString printed = withoutBlanks(item.lines.join(QString()));
    if (printed == whole) {
        return {};
    }
    if (item.lines.last().endsWith(Ellipsis) && item.lines.size() == MaximumItemLines) {
        printed.chop(Ellipsis.size());
        if (whole.startsWith(printed)) {
            return {};
        }
    }
    return QStringLiteral("the lines do not hold the text");
}

} // namespace

// Any label and value fitted into a column or a narrow room: a few lines that each fit, one
// character at the least on each, holding the whole text in order, or as much of it as the
// lines hold followed by an ellipsis.
Verdict checkReportText(const QByteArray& input) {
    const QStringList fields = fieldsOf(input, 2);
    const QString label = fields[0].size() > 40 ? fields[0].left(40) : fields[0];
    const QString& value = fields[1];
    toolkit::PrinterObject printer;
    printer.setBackend(std::make_unique<toolkit::RecordingPrinterBackend>());
    printer.setFontName(QStringLiteral("Arial"));
    Verdict verdict;
    QStringList fits;
    for (const double width : {3500.0, 600.0}) {
        const FittedItem item = fitItem(printer, label, value, 10, width, MaximumItemLines);
        fits.append(
            QStringLiteral("%1 lines at %2 points").arg(item.lines.size()).arg(item.fontSize));
        verdict.problem = problemOf(printer, label, value, item, width);
        if (!verdict.problem.isEmpty()) {
            verdict.problem += QStringLiteral(" (%1 twips wide)").arg(width);
            break;
        }
    }
    verdict.outcome = fits.join(QStringLiteral("; "));
    return verdict;
}

} // namespace talven::fuzz
