// The ten kinds of song block and the play-order token built from them.
//
// Each kind is one row of one table: the "Tag" value stored in the file (its alias), the French heading of the
// song text editor, the letter of play-order tokens and the badge label. A kind's position in the table is its
// numeric code.
#pragma once

#include "core/json/json_fwd.h"

#include <QString>

#include <cstddef>
#include <optional>

namespace sorel {

enum class VerseTag { verse, chorus, preChorus, bridge, tag, intro, outro, slide, instrumental, other };

inline constexpr int verseTagCount = 10;

int verseTagCode(VerseTag tag);
// The "Tag" value written for the kind; none for `verse`.
std::optional<QString> verseTagAlias(VerseTag tag);
QString verseTagHeaderWord(VerseTag tag);
// One capital letter, unique among kinds.
QString verseTagLetter(VerseTag tag);
// The badge text (not unique).
QString verseTagLabel(VerseTag tag);
// "VerseTag." and the kind's name.
QString verseTagText(VerseTag tag);

// The kind of a stored "Tag": a number or numeric text by its code (out of range: `verse`), other text by its
// alias ignoring case, anything else `verse`.
VerseTag verseTagFromCode(const Json& value);
std::optional<VerseTag> verseTagFromLetter(const QString& letter);

// One entry of a play order; `number` 0 means the block has no number.
struct SequenceItem {
    VerseTag tag = VerseTag::verse;
    int number = 0;

    // The letter, then the number when it is 1 or more: "V1", "C", "P2".
    QString token() const;
    // The label, then the number when it is 1 or more: "S1", "R", "PR2".
    QString label() const;
    // A token "^([A-Z])(\d*)$" whose letter is a kind's; none otherwise.
    static std::optional<SequenceItem> parse(const QString& token);

    bool operator==(const SequenceItem&) const = default;
};

size_t qHash(const SequenceItem& item, size_t seed = 0);

} // namespace sorel
