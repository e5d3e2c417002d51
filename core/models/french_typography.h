// French typography applied to texts where they are shown, and the plurals of the catalogue's "(s)" texts.
//
// The catalogue's French texts stay as they are written (they are the keys of `tr` and of the other languages);
// these pure functions turn a text into what a French reader expects on screen: a narrow no-break space (U+202F)
// before ; ! ? and inside « », a no-break space (U+00A0) before :, the apostrophe ’, thousands grouped by a narrow
// no-break space. Every function here keeps the text's length except `groupThousands` and `resolvePlurals`, so
// positions counted in the text (highlights, styled runs) stay valid.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>

namespace sorel {

inline constexpr QChar kNarrowNoBreakSpace = QChar(0x202F);
inline constexpr QChar kNoBreakSpace = QChar(0x00A0);

// Ordinary spaces before ; ! ? » and after « become U+202F, before : U+00A0; a straight apostrophe between two
// letters becomes ’. Spaces are only replaced, never added, so times ("10:30"), addresses and ratios are kept.
QString withFrenchPunctuation(QString text);

// A space after a word of one letter ("à", "ô", "y", "a", with its quotes or brackets) becomes U+00A0, so a line
// never ends on it.
QString joinOneLetterWords(QString text);

// The integer in digits, grouped by threes with U+202F from 10 000 on (four-digit numbers such as years are left
// whole, as French printers do).
QString groupThousands(qint64 value);

// Placeholder values, in the order given (the same pairs as `tr`'s arguments).
using PluralArgs = QList<std::pair<QString, QVariant>>;

// The value of a placeholder as a count: an integer, or a text of digits; none otherwise.
std::optional<qint64> countOf(const QVariant& value);

// Each "(s)" (and English "y(ies)") of `text` takes the count of the nearest "{name}" before it whose value in
// `args` is a count: the singular for 0 and 1 in French, for 1 alone in English, the plural otherwise. Markers
// without a count before them, and texts of other languages, are left as they are.
QString resolvePlurals(const QString& text, const PluralArgs& args, const QString& language);

} // namespace sorel
