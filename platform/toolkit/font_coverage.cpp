/*
 * Splits text into grapheme clusters, lays each one out to see whether a glyph is found for it,
 * and puts one replacement mark where none is. The answers are cached across calls, since a layout
 * for every character would be slow.
 */
#include "platform/toolkit/font_coverage.h"

#include <QGlyphRun>
#include <QHash>
#include <QTextBoundaryFinder>
#include <QTextLayout>

namespace talven::toolkit {

namespace {

// Laid out as Qt draws it, font fallback included: a cluster no font has comes out as glyph 0
// (the primary font's empty box).
bool drawable(const QFont& font, const QString& cluster) {
    static QHash<QString, bool> known;
    // The null character keeps family and cluster apart in the key. Size and weight are not part
    // of it.
    const QString key = font.family() + QChar(0) + cluster;
    const auto found = known.constFind(key);
    if (found != known.constEnd()) {
        return found.value();
    }
    QTextLayout layout(cluster, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    bool result = true;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        for (const quint32 glyph : run.glyphIndexes()) {
            result = result && glyph != 0;
        }
    }
    // Bounds the cache: it is emptied whole once it holds more than 4096 answers, before the new
    // one goes in.
    if (known.size() > 4096) {
        known.clear();
    }
    known.insert(key, result);
    return result;
}

QString codePoints(const QString& cluster) {
    QStringList points;
    for (const char32_t point : cluster.toUcs4()) {
        // At least four digits, so "e" with a combining acute accent becomes "U+0065 U+0301".
        points.append(QStringLiteral("U+%1").arg(uint(point), 4, 16, QLatin1Char('0')).toUpper());
    }
    return points.join(QLatin1Char(' '));
}

} // namespace

QString withDrawableCharacters(const QFont& font, const QString& text, QStringList* missing) {
    QString result;
    result.reserve(text.size());
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // toNextBoundary returns -1 past the last cluster, which also ends the loop at once for empty
    // text.
    for (qsizetype end = clusters.toNextBoundary(); end > 0; end = clusters.toNextBoundary()) {
        const QString cluster = text.mid(start, end - start);
        start = end;
        // Whitespace is kept without asking the font, so tabs and line breaks are never replaced
        // or reported.
        if (cluster.trimmed().isEmpty() || drawable(font, cluster)) {
            result.append(cluster);
            continue;
        }
        result.append(QChar(ReplacementCharacter));
        if (missing) {
            const QString named = codePoints(cluster);
            if (!missing->contains(named)) {
                missing->append(named);
            }
        }
    }
    return result;
}

} // namespace talven::toolkit
