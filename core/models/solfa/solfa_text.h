// How the score model reads the texts of a score (cells, lyrics, marks, information lines, font names): one
// choice for the whole model and for the importers built on it.
//
// White space is Unicode white space everywhere: `\s` in a pattern, trimming (QString::trimmed and
// QString::simplified, whose QChar::isSpace holds the no-break space U+00A0 that PDF text brings) and the runs of
// blanks between words. Letter classes (`\p{Lu}`, `\b`) and case-insensitive matching follow Unicode as well, so
// "CHŒUR" matches "chœur". Every pattern of the model is compiled through solfaRegex.
#pragma once

#include <QRegularExpression>
#include <QString>

namespace sorel {

enum class SolfaCase { sensitive, ignored };

// A pattern compiled with Unicode classes, and case folding when `letterCase` is `ignored`.
QRegularExpression solfaRegex(const QString& pattern, SolfaCase letterCase = SolfaCase::sensitive);

} // namespace sorel
