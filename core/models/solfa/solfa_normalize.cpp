// Bringing a score to its consistent shape, and the operations on systems built on that shape: fitting measures
// and lyrics, the row model, verse labels, measure labels and the reflow.
#include "core/models/solfa/solfa_cell.h"
#include "core/models/solfa/solfa_doc.h"

#include <algorithm>

namespace sorel {

namespace {

// Brings a list to exactly `size` entries: surplus ones are cut from the end, missing ones are
// appended as copies of `filler`. With size 4 and an empty filler, "d", "r" becomes "d", "r", "",
// "".
template <typename List>
void resizeWith(List& list, qsizetype size, const typename List::value_type& filler)
{
    if (list.size() > size)
        list.resize(size);
    while (list.size() < size)
        list.append(filler);
}

bool isOutside(int index, int limit)
{
    // `limit` itself is already outside, so with a limit of 0 no index is left inside.
    return index < 0 || index >= limit;
}

// The number of verses each voice sings in one system.
int verseCountOf(const SolfaSystem& system, int voice)
{
    const auto it = system.lyrics.find(voice);
    return it == system.lyrics.end() ? 0 : int(it->second.size());
}

// The leading decimal digits of a printed measure number, saturated, or nothing.
std::optional<qint64> leadingNumber(const QString& text)
{
    qsizetype digits = 0;
    // Only the digits 0 to 9 at the very start count: "12a" gives 12, while "a12" gives nothing.
    while (digits < text.size() && text.at(digits) >= u'0' && text.at(digits) <= u'9')
        ++digits;
    if (digits == 0)
        return std::nullopt;
    qint64 value = 0;
    for (qsizetype i = 0; i < digits; ++i) {
        value = value * 10 + (text.at(i).unicode() - u'0');
        // Stopping just past 2^53 keeps a very long run of digits from overflowing, and leaves the
        // caller room to add 1.
        if (value > (qint64(1) << 53))
            return value;
    }
    return value;
}

} // namespace

// Cuts or pads the cells to `voices` rows of `beatCount`, then drops or shortens everything that
// refers to a cell outside that grid. A second call with the same sizes changes nothing.
void SolfaMeasure::fit(int voices, int beatCount)
{
    const QStringList emptyRow(beatCount, QString());
    resizeWith(beats, voices, emptyRow);
    // Rows that existed before may have any length; only the rows just added are sure to have the
    // right one.
    for (QStringList& row : beats)
        resizeWith(row, beatCount, QString());
    // A mark without a voice is judged by its beat alone.
    marks.removeIf([&](const SolfaMark& mark) {
        return isOutside(mark.beat, beatCount) || (mark.voice && isOutside(*mark.voice, voices));
    });
    fermatas.removeIf([&](int beat) { return isOutside(beat, beatCount); });
    std::erase_if(chords, [&](const auto& chord) {
        return isOutside(chord.first, beatCount) || chord.second.trimmed().isEmpty();
    });
    slurs.removeIf([&](const SolfaSlur& slur) {
        return isOutside(slur.voice, voices) || isOutside(slur.fromBeat, beatCount);
    });
    // A slur that starts inside but ends beyond the measure is shortened, not dropped: in 4 beats,
    // one from beat 2 to beat 6 now ends on beat 3. Slurs with an outside start are already gone,
    // so the last beat exists for each one left.
    for (SolfaSlur& slur : slurs)
        slur.toBeat = std::min(slur.toBeat, beatCount - 1);
    // The value must leave at least one beat on either side: 1 to 3 in a measure of 4 beats, and
    // nothing in a measure of one.
    if (half && (*half < 1 || *half >= beatCount))
        half.reset();
    if (restBars)
        restBars = std::min(*restBars, restBarsLimit);
}

// Gives every verse one list per measure and every list one syllable cell per beat of that
// measure. It reads the measures as they stand, so it has to run after their number and beat
// counts are settled.
void SolfaSystem::fitLyrics(int defaultBeats)
{
    for (auto& [voice, verses] : lyrics) {
        for (QList<QStringList>& verse : verses) {
            resizeWith(verse, qsizetype(measures.size()), QStringList());
            for (std::size_t m = 0; m < measures.size(); ++m)
                resizeWith(verse[qsizetype(m)], measures[m].beatCount(defaultBeats), QString());
        }
    }
    trimStyles();
}

// Cuts each voice's styles to the verses it sings and drops voices whose styles are all default. A
// voice without lyrics is cut to an empty list, which counts as all default, so its entry goes
// too. A default style in front of a changed one stays, because the position in the list is the
// verse number.
void SolfaSystem::trimStyles()
{
    for (auto it = verseStyles.begin(); it != verseStyles.end();) {
        QList<SolfaVerseStyle>& styles = it->second;
        styles.resize(std::min<qsizetype>(styles.size(), verseCountOf(*this, it->first)));
        if (std::all_of(styles.begin(), styles.end(), [](const SolfaVerseStyle& s) { return s.isDefault(); }))
            it = verseStyles.erase(it);
        else
            ++it;
    }
    if (!lyrics.contains(0))
        lyricsAbove = false;
}

// Lists the rows from top to bottom; a row without a verse is the voice's own. With two voices,
// two verses under the first and `lyricsAbove` set, the order is verse 0, verse 1, voice 0, voice
// 1.
QList<SolfaRow> SolfaSystem::rows(int fallbackVoices) const
{
    QList<SolfaRow> result;
    const int v = voiceCount(fallbackVoices);
    for (int voice = 0; voice < v; ++voice) {
        const int verses = verseCountOf(*this, voice);
        const bool above = voice == 0 && lyricsAbove;
        if (!above)
            result.append({std::nullopt, voice});
        for (int verse = 0; verse < verses; ++verse)
            result.append({verse, voice});
        if (above)
            result.append({std::nullopt, voice});
    }
    return result;
}

SolfaVerseStyle SolfaSystem::verseStyle(int voice, int verse) const
{
    // The style list may be shorter than the verse list, so a verse beyond its end reads as
    // default.
    const auto it = verseStyles.find(voice);
    if (it == verseStyles.end() || isOutside(verse, int(it->second.size())))
        return solfaDefaultVerseStyle;
    return it->second.at(verse);
}

QString SolfaSystem::verseLabel(int voice, int verse) const
{
    // A label that is set wins even when it is an empty text. Without one, a voice's single verse
    // stays unlabelled and several are labelled "1.", "2." and so on.
    if (const SolfaVerseStyle style = verseStyle(voice, verse); style.label)
        return *style.label;
    if (verseCountOf(*this, voice) < 2)
        return {};
    return QStringLiteral("%1.").arg(qint64(verse) + 1);
}

void SolfaSystem::removeVerse(int voice, int verse)
{
    const auto it = lyrics.find(voice);
    if (it == lyrics.end() || isOutside(verse, int(it->second.size())))
        return;
    // Syllables and style leave at the same index, so the verses that move up keep their own
    // styles.
    it->second.removeAt(verse);
    if (const auto styles = verseStyles.find(voice); styles != verseStyles.end() && verse < styles->second.size())
        styles->second.removeAt(verse);
    // The empty entry has to go before `trimStyles`, which clears `lyricsAbove` only when voice 0
    // has no entry at all.
    if (it->second.isEmpty())
        lyrics.erase(it);
    trimStyles();
}

// Works from the outside in: voices first, then the systems, then each measure, and the lyrics
// last, since each step uses the counts settled by the one before. Returns the document itself so
// that calls can be chained.
SolfaDoc& SolfaDoc::normalized()
{
    // A document without voice names is read as one voice "S".
    if (voiceNames.isEmpty())
        voiceNames.append(defaultSolfaVoiceName(0));
    if (voiceNames.size() > 12)
        voiceNames.resize(12);
    const int voices = int(voiceNames.size());
    if (voiceOctaves.size() > voices)
        voiceOctaves.resize(voices);
    // Stored octaves are kept and only the missing ones filled in: with four voices and two stored
    // octaves, defaults 2 and 3 are appended.
    const QList<int> defaults = defaultVoiceOctaves(voiceNames);
    while (voiceOctaves.size() < voices)
        voiceOctaves.append(defaults.at(voiceOctaves.size()));

    const int timeBeats = beatsOfTime(time);
    if (systems.empty()) {
        SolfaSystem system;
        // beatsOfTime is not clamped: a time of "100000/4" must not build a measure of 100,000 cells first.
        system.measures.push_back(SolfaMeasure::empty(voices, std::clamp(timeBeats, 0, 12)));
        systems.push_back(std::move(system));
    }
    for (SolfaSystem& system : systems) {
        const int v = system.voiceCount(voices);
        for (SolfaMeasure& measure : system.measures)
            measure.fit(v, measure.beatCount(timeBeats));
        // Lyrics of voices that no longer exist go first, so that the trimming inside `fitLyrics`
        // also removes their styles.
        std::erase_if(system.lyrics, [v](const auto& entry) { return isOutside(entry.first, v) || entry.second.isEmpty(); });
        system.fitLyrics(timeBeats);
    }
    return *this;
}

// The count runs on across systems. A printed number restarts it from its leading digits, so none,
// none, "12a", none reads 1, 2, 12a, 13. One without leading digits is shown but leaves the count
// alone: none, "A", none reads 1, A, 2.
QList<QStringList> SolfaDoc::measureLabels() const
{
    QList<QStringList> labels;
    qint64 count = 1;
    for (const SolfaSystem& system : systems) {
        QStringList row;
        for (const SolfaMeasure& measure : system.measures) {
            if (!measure.number) {
                row.append(QString::number(count++));
                continue;
            }
            row.append(*measure.number);
            if (const std::optional<qint64> value = leadingNumber(*measure.number))
                count = *value + 1;
        }
        labels.append(row);
    }
    return labels;
}

// Takes all systems apart into single measures that carry their own syllables, then deals them out
// again in order: ten measures at 4 per system become 4, 4 and 2.
void SolfaDoc::reflow(int measuresPerSystem)
{
    const int n = std::clamp(measuresPerSystem, 1, 12);
    const int docVoices = std::clamp(int(voiceNames.size()), 1, 12);

    std::map<int, QList<SolfaVerseStyle>> mergedStyles;
    for (const SolfaSystem& system : systems)
        for (const auto& [voice, styles] : system.verseStyles) {
            // The earliest system that has a style for a verse wins, and later ones only extend
            // the list. If the first system styles one verse and the second three, verse 0 comes
            // from the first, verses 1 and 2 from the second.
            QList<SolfaVerseStyle>& merged = mergedStyles[voice];
            for (qsizetype k = merged.size(); k < styles.size(); ++k)
                merged.append(styles.at(k));
        }
    // `all_of` is true for an empty range, hence the separate test for a document without systems.
    const bool above = !systems.empty()
        && std::all_of(systems.begin(), systems.end(), [](const SolfaSystem& s) { return s.lyricsAbove; });

    // Every measure with its voice count and its own syllables: voice -> verse -> syllables.
    struct Placed {
        SolfaMeasure measure;
        int voices = 1;
        std::map<int, QList<QStringList>> lyrics;
    };
    std::vector<Placed> placed;
    for (SolfaSystem& system : systems) {
        const int v = system.voiceCount(docVoices);
        for (std::size_t m = 0; m < system.measures.size(); ++m) {
            // The measure is moved out here, so the old system's measures must not be read after
            // this; its lyrics are still intact.
            Placed item{std::move(system.measures[m]), v, {}};
            for (const auto& [voice, verses] : system.lyrics) {
                QList<QStringList>& slice = item.lyrics[voice];
                for (const QList<QStringList>& verse : verses)
                    slice.append(m < std::size_t(verse.size()) ? verse.at(qsizetype(m)) : QStringList());
            }
            placed.push_back(std::move(item));
        }
    }

    std::vector<SolfaSystem> reflowed;
    for (std::size_t start = 0; start < placed.size(); start += std::size_t(n)) {
        const std::size_t end = std::min(placed.size(), start + std::size_t(n));
        SolfaSystem system;
        std::map<int, int> verseCounts;
        int voices = 1;
        for (std::size_t i = start; i < end; ++i) {
            // The new system takes the largest voice count among its measures; the closing
            // `normalized` pads the smaller ones with empty rows.
            voices = std::max(voices, placed[i].voices);
            for (const auto& [voice, verses] : placed[i].lyrics) {
                verseCounts[voice] = std::max(verseCounts[voice], int(verses.size()));
            }
        }
        for (const auto& [voice, count] : verseCounts) {
            SolfaVerses& verses = system.lyrics[voice];
            for (int verse = 0; verse < count; ++verse) {
                QList<QStringList> perMeasure;
                for (std::size_t i = start; i < end; ++i) {
                    const auto slice = placed[i].lyrics.find(voice);
                    const bool has = slice != placed[i].lyrics.end() && verse < slice->second.size();
                    // A measure without this verse still adds an empty list, otherwise the
                    // syllables after it would slide one measure to the left.
                    perMeasure.append(has ? slice->second.at(verse) : QStringList());
                }
                verses.append(perMeasure);
            }
        }
        if (voices != docVoices)
            system.voices = voices;
        for (std::size_t i = start; i < end; ++i)
            system.measures.push_back(std::move(placed[i].measure));
        // Each system gets the full merged styles; the trimming in `normalized` cuts them to the
        // verses it really has.
        system.verseStyles = mergedStyles;
        system.lyricsAbove = above;
        reflowed.push_back(std::move(system));
    }
    mesPerSys = n;
    if (reflowed.empty()) {
        SolfaSystem system;
        system.measures.push_back(SolfaMeasure::empty(docVoices, std::clamp(beatsOfTime(time), 0, 12)));
        reflowed.push_back(std::move(system));
    }
    systems = std::move(reflowed);
    // Required at the end, because syllable lists and voice rows may still have uneven lengths
    // here.
    normalized();
}

} // namespace sorel
