// The words of a score as song text: whole words and lines rebuilt from the syllables under the notes, the verses
// and the chorus found from the verse rows and the chorus marks, and a proposed play order. The score import
// hands the result to the songbook, so that the words can be projected as song slides.
#pragma once

#include "core/models/songbooks/verse_tag.h"

#include <QList>
#include <QString>

namespace sorel {

class SolfaDoc;

struct ScoreSongBlock {
    VerseTag tag = VerseTag::verse;
    // 1, 2... for verses, 0 for the chorus.
    int number = 0;
    // Lines separated by line feeds.
    QString text;
    bool operator==(const ScoreSongBlock&) const = default;
};

struct ScoreSongText {
    // Empty when no order is proposed (no chorus).
    QList<SequenceItem> sequence;
    QList<ScoreSongBlock> verses;
    bool operator==(const ScoreSongText&) const = default;
};

// Whether some syllable of the score is a word (not blank, not only dashes and underscores).
bool solfaHasLyrics(const SolfaDoc& doc);
ScoreSongText songTextFromSolfa(const SolfaDoc& doc);

// Joins the syllables of one block into words: a dash at either end of a syllable, or alone, joins it to its
// neighbour; underscores (melisma extenders) add nothing; `lineBreak` starts a new line.
class LyricJoiner {
public:
    void add(const QString& syllable);
    void lineBreak();
    // Runs of white space made one space in each line, lines trimmed, the whole trimmed.
    QString result() const;

    bool atStart() const { return atStart_; }
    bool joinNext() const { return joinNext_; }

private:
    QString buffer_;
    bool atStart_ = true;
    bool atLineStart_ = true;
    bool joinNext_ = false;
};

} // namespace sorel
