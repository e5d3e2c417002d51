// The search form of a text, for the searches that compare typed words with names and titles (countries, scores):
// lower case; the accents of Latin letters and the ligatures spelt plainly ("œ" gives "oe", "æ" "ae", "ß" "ss");
// the typographic apostrophes as a plain one; "♭" and "♯" as "b" and "#"; white space trimmed and each run of it
// made one space.
#pragma once

#include <QString>

namespace sorel {

QString foldText(const QString& text);

} // namespace sorel
