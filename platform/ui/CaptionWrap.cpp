/*
 * Finds candidate break places with QTextBoundaryFinder and picks the one that makes the wider of
 * the two trimmed halves as narrow as possible. inkHeight adds up line heights, each enlarged to
 * fit that line's tight ink box.
 */
#include "platform/ui/CaptionWrap.h"

#include <QStringList>
#include <QTextBoundaryFinder>
#include <cstdlib>

namespace {

// Break places of one kind, inside the text (not at its ends).
QList<int> breaks(const QString& text, QTextBoundaryFinder::BoundaryType type)
{
    QList<int> out;
    QTextBoundaryFinder f(type, text);
    // The loop ends when toNextBoundary reaches the text's end or returns -1. Line boundaries
    // count only where the finder reports a break opportunity.
    for (int p = int(f.toNextBoundary()); p > 0 && p < text.size(); p = int(f.toNextBoundary()))
        if (type != QTextBoundaryFinder::Line || (f.boundaryReasons() & QTextBoundaryFinder::BreakOpportunity))
            out << p;
    return out;
}

}  // namespace

QString CaptionWrap::twoLines(const QString& text, const QFontMetrics& fm, int maxWidth, bool wordsOnly)
{
    if (text.contains(QLatin1Char('\n')) || fm.horizontalAdvance(text) <= maxWidth) return text;
    QList<int> places = breaks(text, QTextBoundaryFinder::Line);
    if (places.isEmpty() && !wordsOnly) places = breaks(text, QTextBoundaryFinder::Grapheme);
    int best = -1, bestWidth = 0;
    for (int p : places) {
        const int w =
            std::max(fm.horizontalAdvance(text.left(p).trimmed()), fm.horizontalAdvance(text.mid(p).trimmed()));
        // On equal widths the earlier place is kept.
        if (best < 0 || w < bestWidth) best = p, bestWidth = w;
    }
    // Reached with no candidate at all, such as a single word with wordsOnly; the text comes back
    // unchanged.
    if (best < 0) return text;
    return text.left(best).trimmed() + QLatin1Char('\n') + text.mid(best).trimmed();
}

int CaptionWrap::inkHeight(const QString& text, const QFontMetrics& fm)
{
    int height = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QRect ink = fm.tightBoundingRect(line);
        // Marks stacked above the ascent or below the descent widen the line.
        const int above = std::max(fm.ascent(), -ink.top());
        const int below = std::max(fm.descent(), ink.bottom() + 1);
        // Every line is at least lineSpacing tall.
        height += std::max(fm.lineSpacing(), above + below + fm.leading());
    }
    return height;
}

bool CaptionWrap::isLineBreak(const QString& text, int position)
{
    // All break places are recomputed on each call.
    return breaks(text, QTextBoundaryFinder::Line).contains(position);
}
