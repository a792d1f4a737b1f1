#pragma once
// Captions of buttons that take two lines. Thai writes words without spaces and stacks marks
// above and below its letters: a line may only end where a word may end (or, without one,
// between whole characters with their marks, never inside one), and the height must hold
// the stacked marks of both lines.
#include <QFontMetrics>
#include <QString>

namespace CaptionWrap {

// `text` on two lines when it is wider than `maxWidth`: broken at the line-break place
// nearest the middle, else (unless `wordsOnly`) at the grapheme-cluster boundary nearest the
// middle. A text that fits, or already has its line break, comes back as it is; so does a
// single word when `wordsOnly` (it stays whole on one line).
QString twoLines(const QString& text, const QFontMetrics& fm, int maxWidth, bool wordsOnly = false);

// Whether `position` is a place where a line may end in `text` (between words; Thai words
// found by the dictionary of the text library).
bool isLineBreak(const QString& text, int position);

// Height of the lines of `text` with everything stacked above and below them.
int inkHeight(const QString& text, const QFontMetrics& fm);

}  // namespace CaptionWrap
