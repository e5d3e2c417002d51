/*
 * Turns the syllables written under the notes into song text: numbered verses, a chorus and the
 * order in which they are sung. Each measure becomes a record of how many verses it carries and
 * whether it is marked as chorus, and the records are then sorted into chorus and verse parts. For
 * each block the matching records are walked in order and their syllables fed to a LyricJoiner,
 * which rebuilds words and lines. Repeated blocks are dropped before the final numbering.
 */
#include "core/models/scores/score_lyrics.h"

#include "core/models/solfa/solfa_doc.h"
#include "core/models/solfa/solfa_text.h"
#include "core/models/songbooks/normalize_for_search.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace sorel {

namespace {

const QRegularExpression& dashesOnly()
{
    static const QRegularExpression pattern = solfaRegex(QStringLiteral("^[-–_—]+$"));
    return pattern;
}

// Dashes or underscores alone only hold or join a syllable, so they do not make a measure count as
// having text.
bool isWord(const QString& syllable)
{
    const QString trimmed = syllable.trimmed();
    return !trimmed.isEmpty() && !dashesOnly().match(trimmed).hasMatch();
}

bool hasWord(const QStringList& syllables)
{
    return std::any_of(syllables.begin(), syllables.end(), [](const QString& s) { return isWord(s); });
}

// The syllables of verse `verse` of `voice` at measure `measure` of the system, or none.
const QStringList* syllablesAt(const SolfaSystem& system, int voice, int verse, int measure)
{
    const auto lyrics = system.lyrics.find(voice);
    if (lyrics == system.lyrics.end() || verse >= lyrics->second.size())
        return nullptr;
    const QList<QStringList>& row = lyrics->second.at(verse);
    return measure < row.size() ? &row.at(measure) : nullptr;
}

// Points into the document, which must outlive the records. The verse count is the highest row
// with a word in this measure, so words in rows 0 and 2 alone give 3.
struct MeasureRecord {
    const SolfaSystem* system;
    std::size_t sys;
    int meas;
    int verses;
    bool chorusMark;
    bool chorus = false;
};

std::vector<MeasureRecord> recordsOf(const SolfaDoc& doc)
{
    static const QRegularExpression chorusLabel =
        solfaRegex(QStringLiteral("^(refrain|chorus|ch(œ|oe)ur|ref\\.?|r\\.)\\s*:?$"), SolfaCase::ignored);
    std::vector<MeasureRecord> records;
    for (std::size_t s = 0; s < doc.systems.size(); ++s) {
        const SolfaSystem& system = doc.systems[s];
        for (int m = 0; m < int(system.measures.size()); ++m) {
            int verses = 0;
            for (const auto& [voice, rows] : system.lyrics) {
                // Rows are tried from the last one down and only while they could raise the count
                // found in earlier voices.
                for (int verse = int(rows.size()) - 1; verse >= verses; --verse) {
                    const QStringList* syllables = syllablesAt(system, voice, verse, m);
                    if (syllables && hasWord(*syllables)) {
                        verses = verse + 1;
                        break;
                    }
                }
            }
            const QList<SolfaMark>& marks = system.measures[std::size_t(m)].marks;
            // Only a mark tied to no voice can open a chorus, and its label must be the whole
            // text, as in "Refrain :".
            const bool chorusMark = std::any_of(marks.begin(), marks.end(), [](const SolfaMark& mark) {
                return !mark.voice && chorusLabel.match(mark.label().trimmed()).hasMatch();
            });
            records.push_back({&system, s, m, verses, chorusMark});
        }
    }
    return records;
}

// Joins the text of one verse row over the records that take part. In each measure the first voice
// with a word supplies it, so words sung by several voices appear once.
QString blockText(const std::vector<MeasureRecord>& records, int verse, const std::function<bool(const MeasureRecord&)>& takesPart)
{
    LyricJoiner joiner;
    std::optional<std::size_t> previous;
    for (const MeasureRecord& record : records) {
        if (!takesPart(record))
            continue;
        // A new system starts a new line, except in the middle of a word: "al-" at the end of one
        // system and "le" at the start of the next still give "alle".
        if (previous && *previous != record.sys && !joiner.atStart() && !joiner.joinNext())
            joiner.lineBreak();
        previous = record.sys;
        for (const auto& [voice, rows] : record.system->lyrics) {
            const QStringList* syllables = syllablesAt(*record.system, voice, verse, record.meas);
            if (!syllables || !hasWord(*syllables))
                continue;
            for (const QString& syllable : *syllables)
                joiner.add(syllable);
            break;
        }
    }
    return joiner.result();
}

} // namespace

// Words are rebuilt from their dashes: "Al-", "le-", "lu-", "ia" become "Alleluia", and a
// following "a" gets a space before it. The pending join lives in joinNext_ until the next piece
// of text uses it.
void LyricJoiner::add(const QString& syllable)
{
    static const QRegularExpression extender = solfaRegex(QStringLiteral("^_+$"));
    static const QRegularExpression hyphen = solfaRegex(QStringLiteral("^[-–—]+$"));
    static const QRegularExpression leading = solfaRegex(QStringLiteral("^[-–]\\s*"));
    static const QRegularExpression trailing = solfaRegex(QStringLiteral("\\s*[-–]+$"));
    static const QRegularExpression inner = solfaRegex(QStringLiteral("\\s*[-–]\\s+|\\s+[-–]\\s*"));
    QString text = syllable.trimmed();
    // An extender leaves a pending join as it was, so a word can go on after a held note.
    if (text.isEmpty() || extender.match(text).hasMatch())
        return;
    if (hyphen.match(text).hasMatch()) {
        // Before the first text there is nothing to join to, so the dash is dropped.
        if (!atStart_)
            joinNext_ = true;
        return;
    }
    if (const QRegularExpressionMatch match = leading.match(text); match.hasMatch()) {
        text.remove(0, match.capturedLength());
        if (!atStart_)
            joinNext_ = true;
    }
    bool trailingDash = false;
    if (const QRegularExpressionMatch match = trailing.match(text); match.hasMatch()) {
        text.truncate(match.capturedStart());
        trailingDash = true;
    }
    // Removes dashes with a space on at least one side, so "al - le" gives "alle" while
    // "peut-être" keeps its hyphen.
    text.remove(inner);
    text.remove(QLatin1Char('_'));
    text = text.trimmed();
    if (!text.isEmpty()) {
        if (!atStart_ && !joinNext_ && !atLineStart_)
            buffer_.append(QLatin1Char(' '));
        buffer_.append(text);
        atStart_ = false;
        atLineStart_ = false;
        joinNext_ = trailingDash;
        return;
    }
    // Reached when nothing but joining signs was left, as with "_-": no text is added, but the
    // dash still ties the next syllable to the previous one.
    if (trailingDash && !atStart_)
        joinNext_ = true;
}

void LyricJoiner::lineBreak()
{
    buffer_.append(QLatin1Char('\n'));
    // Keeps the next syllable from getting a space at the start of its line.
    atLineStart_ = true;
}

QString LyricJoiner::result() const
{
    static const QRegularExpression spaces = solfaRegex(QStringLiteral("\\s+"));
    // Lines are tidied one by one because the pattern for spaces matches line breaks too and would
    // merge them.
    QStringList lines = buffer_.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = line.replace(spaces, QStringLiteral(" ")).trimmed();
    return lines.join(QLatin1Char('\n')).trimmed();
}

bool solfaHasLyrics(const SolfaDoc& doc)
{
    for (const SolfaSystem& system : doc.systems) {
        for (const auto& [voice, rows] : system.lyrics) {
            for (const QList<QStringList>& row : rows) {
                if (std::any_of(row.begin(), row.end(), [](const QStringList& syllables) { return hasWord(syllables); }))
                    return true;
            }
        }
    }
    return false;
}

ScoreSongText songTextFromSolfa(const SolfaDoc& doc)
{
    std::vector<MeasureRecord> records = recordsOf(doc);
    // This also returns for a document without measures, so the code below can count on at least
    // one record.
    if (std::all_of(records.begin(), records.end(), [](const MeasureRecord& r) { return r.verses == 0; }))
        return {};
    const bool severalVerses = std::any_of(records.begin(), records.end(), [](const MeasureRecord& r) { return r.verses > 1; });
    bool inChorus = false;
    // A chorus label opens a chorus that lasts until a measure with several verses. Apart from
    // labels, a measure with a single verse is taken as chorus if others have more: verse counts
    // of 3, 3, 1, 1 make the last two the chorus.
    for (MeasureRecord& record : records) {
        if (record.chorusMark)
            inChorus = true;
        else if (record.verses > 1)
            inChorus = false;
        record.chorus = inChorus || (severalVerses && record.verses == 1);
    }
    const int verseCount = std::max_element(records.begin(), records.end(), [](const auto& a, const auto& b) {
                               return a.verses < b.verses;
                           })->verses;
    QList<ScoreSongBlock> blocks;
    for (int verse = 0; verse < verseCount; ++verse) {
        const QString text = blockText(records, verse, [](const MeasureRecord& r) { return !r.chorus; });
        // This number is provisional; the verses are numbered again once repeats are gone.
        if (!text.isEmpty())
            blocks.append({VerseTag::verse, int(blocks.size()) + 1, text});
    }
    if (std::any_of(records.begin(), records.end(), [](const MeasureRecord& r) { return r.chorus; })) {
        // A chorus is read from the first verse row only.
        const QString text = blockText(records, 0, [](const MeasureRecord& r) { return r.chorus; });
        if (!text.isEmpty())
            blocks.append({VerseTag::chorus, 0, text});
    }

    QList<ScoreSongBlock> kept;
    for (const ScoreSongBlock& block : blocks) {
        const QString key = normalizeForSearch(block.text);
        // The first of several equal blocks is kept. The tag is compared too, so a verse with the
        // words of the chorus remains.
        const bool repeated = std::any_of(kept.begin(), kept.end(), [&](const ScoreSongBlock& k) {
            return k.tag == block.tag && normalizeForSearch(k.text) == key;
        });
        if (!repeated)
            kept.append(block);
    }
    int number = 0;
    bool hasChorus = false;
    for (ScoreSongBlock& block : kept) {
        // Numbering after the repeats are dropped leaves no holes, and the sequence below refers
        // to these numbers.
        if (block.tag == VerseTag::verse)
            block.number = ++number;
        else
            hasChorus = true;
    }
    ScoreSongText song;
    song.verses = kept;
    // Without a chorus the sequence stays empty.
    if (!hasChorus)
        return song;
    const SequenceItem chorus{VerseTag::chorus, 0};
    // Two verses and a chorus give verse 1, chorus, verse 2, chorus; if the first measure belongs
    // to the chorus, one more chorus comes before them.
    if (records.front().chorus)
        song.sequence.append(chorus);
    for (const ScoreSongBlock& block : kept) {
        if (block.tag != VerseTag::verse)
            continue;
        song.sequence.append(SequenceItem{VerseTag::verse, block.number});
        song.sequence.append(chorus);
    }
    return song;
}

} // namespace sorel
