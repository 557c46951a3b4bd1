/*
 * Runs pdftotext, pdfinfo and pdfimages on a file and picks words, page size and images out of the
 * text they print. Each of these readers goes through run, which turns a failed start, a timeout
 * or a nonzero exit code into an empty string. The caller then sees an empty list or an invalid
 * size, so an empty list can mean a failed tool as well as a file without words or images.
 */
#pragma once

#include <QList>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QSize>
#include <QString>
#include <QStringList>

// Reads a PDF back with poppler's tools, in twips from the page's corner.
namespace pdf {

struct Word {
    QString text;
    QRectF box; // twips
};

inline QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // waitForFinished is also false when the program could not be started, so a missing tool ends
    // here too.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline bool toolsAvailable() {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-v")});
    return process.waitForFinished(10000);
}

// Every word with its bounding box (pdftotext -bbox), in reading order.
inline QList<Word> words(const QString& file) {
    const QString html =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<Word> result;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        // The tool reports points and a point is 20 twips, so an xMin of 72 becomes 1440.
        const double x0 = match.captured(1).toDouble() * 20;
        const double y0 = match.captured(2).toDouble() * 20;
        const double x1 = match.captured(3).toDouble() * 20;
        const double y1 = match.captured(4).toDouble() * 20;
        QString text = match.captured(5);
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        result.append({text, QRectF(QPointF(x0, y0), QPointF(x1, y1))});
    }
    return result;
}

// The first word with this text at or after index from.
inline const Word* find(const QList<Word>& words, const QString& text, int from = 0) {
    for (int i = from; i < words.size(); ++i) {
        if (words[i].text == text) {
            // The result points into the caller's list and holds only while that list lives
            // unchanged.
            return &words[i];
        }
    }
    return nullptr;
}

// Page size in points (pdfinfo).
inline QSizeF pageSize(const QString& file) {
    const QString info = run(QStringLiteral("pdfinfo"), {file});
    static const QRegularExpression size(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)"));
    const auto match = size.match(info);
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble())
                            : QSizeF();
}

struct Image {
    QSize pixels;
    QString encoding;
};

// The embedded images (pdfimages -list): their own pixel sizes and encodings.
inline QList<Image> images(const QString& file) {
    const QStringList lines =
        run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file}).split(QLatin1Char('\n'));
    QList<Image> result;
    // The first two lines are the column titles and a rule of dashes.
    for (int i = 2; i < lines.size(); ++i) {
        // Collapsing the padding leaves one entry per column: type at 2, width and height at 3 and
        // 4, encoding at 8.
        const QStringList columns = lines[i].simplified().split(QLatin1Char(' '));
        if (columns.size() > 8 && columns[2] == QLatin1String("image")) {
            result.append({QSize(columns[3].toInt(), columns[4].toInt()), columns[8]});
        }
    }
    return result;
}

} // namespace pdf
