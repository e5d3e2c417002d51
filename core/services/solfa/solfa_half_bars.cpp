/*
 * Judges what the drawn half bars of a document stand for, then repairs measures that were already
 * built. The vote only reads the gathered note lines, comparing the beats written between full
 * bars with those written between neighbouring bars of either kind. The two repairs change their
 * argument in place: one spreads the usual half bar over measures that have none, the other
 * dissolves a trailing measure of holds. They share no state, but a half bar set on a trailing
 * measure prevents its folding, so folding can only succeed before that measure gets one.
 */
#include "core/services/solfa/solfa_import_steps.h"

#include "core/models/solfa/solfa_cell.h"

#include <algorithm>
#include <map>

namespace sorel::solfa_import::detail {

namespace {

// The beats written between a and b on a line: one more than its colons there; none without a glyph there.
std::optional<int> beatsBetween(const SourceLine& line, double a, double b)
{
    int glyphs = 0;
    int colons = 0;
    for (const SolfaGlyph& glyph : line.glyphs()) {
        // A glyph that touches or crosses either bound belongs to no span, which also keeps a
        // glyph standing on the bar itself out of the count.
        if (glyph.isBlank() || glyph.x0 <= a || glyph.x1 >= b)
            continue;
        ++glyphs;
        colons += glyph.ch == u":" || glyph.ch == u"\uFF1A";
    }
    return glyphs ? std::optional(1 + colons) : std::nullopt;
}

// The line of a system that writes its beats most fully: the most colons, the first of equals.
const SourceLine& referenceLine(const System& system)
{
    const NoteLine* best = &system.noteLines.front();
    // Starting below zero lets a line without colons be taken. The system must have a note line,
    // which halfBarVotes checks before calling.
    qsizetype most = -1;
    for (const NoteLine& line : system.noteLines) {
        const qsizetype colons = line.source.text().count(u':');
        if (colons > most) {
            most = colons;
            best = &line;
        }
    }
    return best->source;
}

// Bar line and repeat end are left out on purpose: foldOverflow hands those two to the measure
// before, while whatever is tested here would vanish with the measure.
bool carriesOnlyCells(const SolfaMeasure& measure)
{
    return measure.marks.isEmpty() && measure.fermatas.isEmpty() && measure.chords.empty() && !measure.segno
        && !measure.jump && !measure.volta && !measure.fine && !measure.keyChange && !measure.restBars
        && !measure.number && measure.slurs.isEmpty() && !measure.half;
}

} // namespace

int halfBarVotes(const std::vector<System>& systems, const std::optional<QString>& time)
{
    const std::optional<int> beats = time ? std::optional(beatsOfTime(*time)) : std::nullopt;
    int measuresSeen = 0;
    int segmentsSeen = 0;
    int timeMeasures = 0;
    int timeSegments = 0;
    int oneHalfMeasures = 0;
    std::map<int, int> totals;
    for (const System& system : systems) {
        if (system.noteLines.empty())
            continue;
        const SystemBars bars = barKinds(system);
        // Only spans closed by a full bar on both sides are measured, so what precedes the first
        // bar or follows the last has no vote.
        if (bars.half.isEmpty() || bars.full.size() < 2)
            continue;
        const SourceLine& reference = referenceLine(system);
        for (qsizetype i = 1; i < bars.full.size(); ++i) {
            const double a = bars.full[i - 1];
            const double b = bars.full[i];
            // Full bars at 10 and 50 with a half bar at 30 give the cuts 10, 30, 50 and so two
            // segments.
            QList<double> cuts{a};
            for (const double half : bars.half)
                if (half > a && half < b)
                    cuts.append(half);
            cuts.append(b);
            QList<int> segments;
            for (qsizetype k = 1; k < cuts.size(); ++k)
                if (const auto segment = beatsBetween(reference, cuts[k - 1], cuts[k]))
                    segments.append(*segment);
            if (segments.isEmpty())
                continue;
            int sum = 0;
            for (const int segment : segments)
                sum += segment;
            // With 4 beats known, segments of 2 and 2 speak for true half bars (the sum fits),
            // segments of 4 and 4 for measure bars (each segment fits).
            if (beats) {
                timeMeasures += sum == *beats;
                timeSegments += int(std::count(segments.begin(), segments.end(), *beats));
            }
            ++totals[sum];
            ++measuresSeen;
            segmentsSeen += int(segments.size());
            // Three cuts mean exactly one half bar inside the measure.
            oneHalfMeasures += cuts.size() == 3;
        }
    }
    // The only way to answer 0; it also protects the divisions below.
    if (measuresSeen == 0)
        return 0;
    if (beats && segmentsSeen > 0) {
        // The shares must differ by more than 0.2 to decide: 9 of 10 measures against 2 of 20
        // segments is 0.9 to 0.1, hence +1. Closer shares fall through to the regularity test.
        const double byMeasures = double(timeMeasures) / measuresSeen;
        const double bySegments = double(timeSegments) / segmentsSeen;
        if (byMeasures > bySegments + 0.2)
            return 1;
        if (bySegments > byMeasures + 0.2)
            return -1;
    }
    int most = 0;
    for (const auto& [total, count] : totals)
        most = std::max(most, count);
    // With 10 measures, at least 6 must hold one half bar and at least 6 must share the same
    // total; otherwise the half bars count as measure bars.
    return oneHalfMeasures >= 0.6 * measuresSeen && most >= 0.6 * measuresSeen ? 1 : -1;
}

void fillHalfBars(SolfaDoc& doc, int beats)
{
    int fullMeasures = 0;
    // Half values of the full measures in document order of first appearance, with their counts.
    std::vector<std::pair<int, int>> halves;
    for (const SolfaSystem& system : doc.systems) {
        for (const SolfaMeasure& measure : system.measures) {
            if (measure.beatCount(beats) != beats)
                continue;
            // Counted before looking for a half bar, so that full measures without one weigh
            // against the majority asked for below.
            ++fullMeasures;
            if (!measure.half)
                continue;
            const auto it = std::find_if(halves.begin(), halves.end(), [&](const auto& h) { return h.first == *measure.half; });
            if (it == halves.end())
                halves.emplace_back(*measure.half, 1);
            else
                ++it->second;
        }
    }
    if (halves.empty())
        return;
    // The first of equal counts wins, so a tie goes to the value met first in the document.
    const auto dominant = std::max_element(halves.begin(), halves.end(),
        [](const auto& a, const auto& b) { return a.second < b.second; });
    // Of 7 full measures, 3 agreeing are too few (6 < 7) and 4 are enough (8 >= 7).
    if (2 * dominant->second < fullMeasures)
        return;
    const int h = dominant->first;
    for (SolfaSystem& system : doc.systems) {
        for (std::size_t i = 0; i < system.measures.size(); ++i) {
            SolfaMeasure& measure = system.measures[i];
            if (measure.half)
                continue;
            // With 4 beats and a usual half of 2, a first measure of 3 beats lacks its opening
            // beat and gets 3 - 2 = 1, while a last measure of 3 lacks its end and keeps 2. A
            // first measure of 2 gets none, as its half bar would fall at 0.
            const int d = measure.beatCount(beats);
            if (d == beats)
                measure.half = h;
            else if (i == 0 && beats - h < d)
                measure.half = d - (beats - h);
            else if (i + 1 == system.measures.size() && d > h)
                measure.half = h;
        }
    }
}

// All refusals come before the first write, so a system that cannot fold stays untouched. An empty
// result means either that nothing was folded or that the fold went through; only a measure kept
// for its indications gives a text.
std::optional<QString> foldOverflow(SolfaSystem& system, std::set<QString>& repeatEnds)
{
    if (system.measures.size() < 2)
        return std::nullopt;
    const std::size_t lastIndex = system.measures.size() - 1;
    SolfaMeasure& last = system.measures[lastIndex];
    SolfaMeasure& previous = system.measures[lastIndex - 1];
    bool anyHold = false;
    for (const QStringList& row : last.beats) {
        for (const QString& cell : row) {
            const QString trimmed = cell.trimmed();
            if (trimmed == u"-")
                anyHold = true;
            else if (!trimmed.isEmpty())
                return std::nullopt;
        }
    }
    if (!anyHold)
        return std::nullopt;
    // A syllable sung under the last measure would lose its beat, so any text there prevents the
    // fold.
    for (const auto& [voice, verses] : system.lyrics)
        for (const QList<QStringList>& verse : verses)
            if (qsizetype(lastIndex) < verse.size())
                for (const QString& syllable : verse[qsizetype(lastIndex)])
                    if (!syllable.trimmed().isEmpty())
                        return std::nullopt;
    const qsizetype voices = std::min(last.beats.size(), previous.beats.size());
    QList<qsizetype> firstFree(voices);
    for (qsizetype v = 0; v < voices; ++v) {
        const QStringList& row = previous.beats[v];
        const qsizetype holds = std::count_if(
            last.beats[v].begin(), last.beats[v].end(), [](const QString& c) { return c.trimmed() == u"-"; });
        // Only blanks at the very end count as free: d, r, blank, blank gives 2, and a single hold
        // then lands at index 2, right after the r.
        qsizetype free = row.size();
        while (free > 0 && row[free - 1].trimmed().isEmpty())
            --free;
        // One voice without room refuses the fold for all, since the measure goes for every voice
        // at once.
        if (row.size() - free < holds)
            return std::nullopt;
        firstFree[v] = free;
    }
    // What stands on the measure would be lost with it: keep it, and say so.
    if (!carriesOnlyCells(last))
        return QStringLiteral("Mesure de tenues en fin de ligne gardée : elle porte des indications.");
    for (qsizetype v = 0; v < voices; ++v) {
        qsizetype at = firstFree[v];
        for (const QString& cell : last.beats[v])
            if (cell.trimmed() == u"-")
                previous.beats[v][at++] = QStringLiteral("-");
    }
    if (last.barline)
        previous.barline = last.barline;
    if (repeatEnds.erase(last.id) > 0)
        repeatEnds.insert(previous.id);
    // Verses hold one list per measure, so the entry goes too, or the grid would be longer than
    // the measures.
    for (auto& [voice, verses] : system.lyrics)
        for (QList<QStringList>& verse : verses)
            if (qsizetype(lastIndex) < verse.size())
                verse.removeAt(qsizetype(lastIndex));
    // Ends the life of what `last` refers to, so everything read from it has to come earlier.
    system.measures.pop_back();
    return std::nullopt;
}

} // namespace sorel::solfa_import::detail
