/*
 * Fits what was read from a sheet into common columns, the measures and beats of the voices and
 * the syllables of a lyric line. alignMeasures and alignBeats take the fullest voice as reference
 * and move the cells of the others into its columns. alignBeats compares measures of equal index,
 * so those must already correspond. alignByPosition places words by their x coordinates, while
 * alignBySequence deals syllables out over the beats that open with a note. Both add to a
 * VerseGrid whose measures and beats must exist beforehand, since neither enlarges it.
 */
#include "core/services/solfa/solfa_import_steps.h"

#include "core/models/solfa/solfa_cell.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sorel::solfa_import::detail {

namespace {

// Aligning needs a second voice to compare with and coordinates on each note line; otherwise the
// voices are left as they were.
bool alignable(const System& system, const std::vector<VoiceMeasures>& voices)
{
    return voices.size() >= 2
        && std::all_of(system.noteLines.begin(), system.noteLines.end(),
            [](const NoteLine& line) { return line.source.positional(); });
}

// Callers test this before using first() and last() on the measures, which an empty list does not
// allow.
bool hasEmptyMeasure(const VoiceMeasures& measures)
{
    return std::any_of(measures.begin(), measures.end(), [](const QList<Cell>& m) { return m.isEmpty(); });
}

// One beat of a verse grid that a syllable may go to.
struct Slot {
    int measure = 0;
    int beat = 0;
    Cell cell;
};

void appendSyllable(QString& beat, const QString& syllable)
{
    // A beat can receive several syllables; they are joined by spaces in order of arrival.
    beat = beat.isEmpty() ? syllable : beat + u' ' + syllable;
}

// The slot whose cell's left edge is nearest to x among `places[from, to)`, the first of equals.
qsizetype nearestLeft(const QList<Slot>& places, qsizetype from, qsizetype to, double x)
{
    // Stays -1 for an empty range, so a caller that uses the result as an index must pass at least
    // one place.
    qsizetype best = -1;
    double distance = std::numeric_limits<double>::infinity();
    for (qsizetype i = from; i < to; ++i) {
        const double d = std::abs(places[i].cell.left - x);
        if (d < distance) {
            distance = d;
            best = i;
        }
    }
    return best;
}

// The syllables of one part of a lyric text.
QStringList syllablesOf(QString part)
{
    part.replace(spacedDashRe(), QStringLiteral("- "));
    // simplified() reduces each run of white space to one space, and a blank part gives no
    // syllables at all.
    return part.simplified().split(u' ', Qt::SkipEmptyParts);
}

// The (measure, beat) pairs of measure `a` where the voice's cell starts with a note.
QList<std::pair<int, int>> onsets(const std::vector<SolfaMeasure>& measures, int voice, int a)
{
    QList<std::pair<int, int>> found;
    const SolfaMeasure& measure = measures[std::size_t(a)];
    if (voice < 0 || voice >= measure.beats.size())
        return found;
    const QStringList& row = measure.beats[voice];
    // Only the first piece of a cell counts: a beat that opens with a rest or a held note takes no
    // syllable, even if a note follows within it.
    for (qsizetype i = 0; i < row.size(); ++i)
        if (splitSolfaCell(row[i]).first().token.kind == SolfaTokenKind::note)
            found.append({a, int(i)});
    return found;
}

void place(const QStringList& syllables, const QList<std::pair<int, int>>& onsets, VerseGrid& grid)
{
    if (onsets.isEmpty())
        return;
    for (qsizetype i = 0; i < syllables.size(); ++i) {
        // Syllables beyond the last onset gather on it: five syllables over three onsets go to 0,
        // 1, 2, 2, 2. One whose onset lies outside the grid is dropped.
        const auto [measure, beat] = onsets[std::min(i, onsets.size() - 1)];
        if (measure < grid.size() && beat < grid[measure].size())
            appendSyllable(grid[measure][beat], syllables[i]);
    }
}

} // namespace

void alignMeasures(const System& system, std::vector<VoiceMeasures>& voices)
{
    if (!alignable(system, voices))
        return;
    const auto reference = std::max_element(voices.begin(), voices.end(),
        [](const VoiceMeasures& a, const VoiceMeasures& b) { return a.size() < b.size(); });
    if (hasEmptyMeasure(*reference))
        return;
    const qsizetype columns = reference->size();
    QList<double> boundaries;
    // The boundary is halfway across the gap between two measures: a right edge at 100 and the
    // next left edge at 110 give 105. There is one boundary fewer than there are columns.
    for (qsizetype i = 1; i < columns; ++i)
        boundaries.append(((*reference)[i - 1].last().right + (*reference)[i].first().left) / 2);
    for (VoiceMeasures& voice : voices) {
        const qsizetype count = voice.size();
        if (count >= columns || hasEmptyMeasure(voice))
            continue;
        VoiceMeasures spread(columns);
        qsizetype next = 0;
        for (qsizetype j = 0; j < count; ++j) {
            // The added unit lets a measure that starts slightly early still count as past the
            // boundary: with a boundary at 105, a left edge at 104.5 goes to the right-hand
            // column.
            const double left = voice[j].first().left + 1.0;
            const qsizetype p = std::count_if(boundaries.begin(), boundaries.end(), [&](double b) { return b < left; });
            // The lower limit keeps the measures in order with no column used twice; the upper one
            // leaves a column for each measure still to come. With 4 columns and 2 measures, the
            // first may go no further than column 2 and the second no further than 3.
            const qsizetype slot = std::min(std::max(p, next), columns - count + j);
            spread[slot] = voice[j];
            next = slot + 1;
        }
        // Columns that got nothing stay as empty lists, which alignBeats passes over.
        voice = spread;
    }
}

void alignBeats(const System& system, std::vector<VoiceMeasures>& voices)
{
    if (!alignable(system, voices))
        return;
    qsizetype measures = 0;
    for (const VoiceMeasures& voice : voices)
        measures = std::max(measures, voice.size());
    for (qsizetype index = 0; index < measures; ++index) {
        const QList<Cell>* reference = nullptr;
        // The reference is chosen anew for each measure, and the first voice wins a tie.
        for (const VoiceMeasures& voice : voices)
            if (index < voice.size() && (!reference || voice[index].size() > reference->size()))
                reference = &voice[index];
        // With fewer than two beats there is no spacing to measure, and the division by r - 1
        // would fail.
        if (!reference || reference->size() < 2)
            continue;
        // A copy, so that replacing measures in the loop below cannot disturb the reference.
        const QList<Cell> beats = *reference;
        const qsizetype r = beats.size();
        const double spacing = (beats.last().centre() - beats.first().centre()) / double(r - 1);
        for (VoiceMeasures& voice : voices) {
            if (index >= voice.size() || voice[index].isEmpty() || voice[index].size() >= r)
                continue;
            const QList<Cell>& cells = voice[index];
            const qsizetype n = cells.size();
            QList<qsizetype> assigned;
            bool fits = true;
            for (qsizetype m = 0; m < n && fits; ++m) {
                const qsizetype from = assigned.isEmpty() ? 0 : assigned.last() + 1;
                qsizetype best = from;
                // The search starts after the beat taken last and stops early enough to leave one
                // beat for each remaining cell, so no beat is given twice and from is always a
                // valid index.
                for (qsizetype k = from; k <= r - n + m; ++k)
                    if (std::abs(beats[k].centre() - cells[m].centre()) < std::abs(beats[best].centre() - cells[m].centre()))
                        best = k;
                assigned.append(best);
                // Cells with text must lie close to their beat. With centres from 10 to 70 over 4
                // beats the spacing is 20, so 12 is the furthest allowed. Blank cells may lie
                // anywhere, and one misfit leaves the whole measure unchanged.
                fits = cells[m].text.isEmpty() || std::abs(beats[best].centre() - cells[m].centre()) <= 0.6 * spacing;
            }
            if (!fits)
                continue;
            QList<Cell> aligned;
            // Blank cells at the reference positions fill the beats first, then the voice's own
            // cells replace those assigned, keeping their own coordinates.
            for (qsizetype k = 0; k < r; ++k)
                aligned.append({QString(), beats[k].left, beats[k].right});
            for (qsizetype m = 0; m < n; ++m)
                aligned[assigned[m]] = cells[m];
            voice[index] = aligned;
        }
    }
}

void alignByPosition(const SourceLine& line, const VoiceMeasures& cells, VerseGrid& grid, const QList<double>& bars)
{
    QList<Slot> places;
    // Only beats present in both the cells and the grid become places, so each place is a valid
    // grid index. They are in order of measure, then beat.
    for (qsizetype i = 0; i < cells.size() && i < grid.size(); ++i)
        for (qsizetype j = 0; j < cells[i].size() && j < grid[i].size(); ++j)
            places.append({int(i), int(j), cells[i][j]});
    std::vector<double> widths;
    for (const SolfaGlyph& glyph : line.glyphs())
        widths.push_back(glyph.x1 - glyph.x0);
    std::sort(widths.begin(), widths.end());
    // The median glyph width, or 1 without glyphs, is the unit of the tolerances below; a few very
    // wide or narrow glyphs hardly move it.
    const double w = widths.empty() ? 1.0 : widths[widths.size() / 2];
    // Barlines are used only when there is one between each two measures and each position is
    // known; otherwise a word goes to the nearest cell of the whole line.
    const bool barsKnown = bars.size() == cells.size() - 1
        && std::none_of(bars.begin(), bars.end(), [](double x) { return std::isnan(x); });
    qsizetype last = -1;
    double lastRight = -std::numeric_limits<double>::infinity();
    const auto textOf = [&](qsizetype slot) -> QString& { return grid[places[slot].measure][places[slot].beat]; };
    for (const Item& token : tokenize(line)) {
        if (token.kind != Kind::word)
            continue;
        QString word = token.text;
        // An extender either gets a free beat of its own, when it starts more than 2.5 glyph
        // widths past the last word, or is added to that word's beat. It leaves last and lastRight
        // alone, so several in a row are measured from the same word.
        if (extenderRe().match(word).hasMatch()) {
            const double centre = (token.left + token.right) / 2;
            qsizetype target = -1;
            for (qsizetype i = 0; i < places.size(); ++i)
                if (places[i].cell.left - w <= centre && centre <= places[i].cell.right + w)
                    target = i;
            if (target >= 0 && last >= 0 && token.left > lastRight + 2.5 * w && target != last && textOf(target).isEmpty()
                && (places[last].measure < places[target].measure || places[last].beat < places[target].beat)) {
                textOf(target) = QStringLiteral("-");
            } else if (last >= 0 && !textOf(last).endsWith(u'-')) {
                textOf(last) += QStringLiteral(" -");
            }
            continue;
        }
        if (punctuationRe().match(word).hasMatch()) {
            // Punctuation stays with the word before it, after a space, as in "Dieu !"; with no
            // word yet it is dropped.
            if (last >= 0)
                textOf(last) += u' ' + word;
            continue;
        }
        double x = token.left;
        // A leading dash belongs to the syllable before: "a" then "-men" become "a-" and "men".
        // The position moves one glyph width right, to where the letters begin.
        if (word.startsWith(u'-') || word.startsWith(QChar(0x2013))) {
            word.remove(0, 1);
            if (last >= 0 && !textOf(last).endsWith(u'-'))
                textOf(last) += u'-';
            x += w;
        }
        if (places.isEmpty())
            break;
        qsizetype target = -1;
        if (barsKnown) {
            int k = 0;
            // The number of barlines passed is the index of the measure. Half a glyph of tolerance
            // helps a word that starts just before its bar: with a width of 6 and a bar at 100, a
            // word at 97 is already in the next measure.
            while (k < bars.size() && bars[k] <= x + 0.5 * w)
                ++k;
            const auto first = std::find_if(places.begin(), places.end(), [&](const Slot& s) { return s.measure == k; });
            const auto end = std::find_if(first, places.end(), [&](const Slot& s) { return s.measure != k; });
            target = first == end ? 0 : nearestLeft(places, first - places.begin(), end - places.begin(), x);
        } else {
            target = nearestLeft(places, 0, places.size(), x);
        }
        appendSyllable(textOf(target), word);
        last = target;
        lastRight = token.right;
    }
}

void alignBySequence(const QString& text, const std::vector<SolfaMeasure>& measures, int voice, VerseGrid& grid)
{
    QStringList parts = text.split(u'|');
    const int count = int(measures.size());
    // When the text has one part per measure, each part stays within its own measure: surplus
    // syllables gather on that measure's last onset, and a measure without onsets loses its
    // syllables.
    if (parts.size() == count) {
        for (int a = 0; a < count; ++a)
            place(syllablesOf(parts[a]), onsets(measures, voice, a), grid);
        return;
    }
    // The bars do not match the measures, so they are ignored and the syllables run on over the
    // onsets of the whole line.
    QList<std::pair<int, int>> all;
    for (int a = 0; a < count; ++a)
        all += onsets(measures, voice, a);
    place(syllablesOf(parts.join(u' ')), all, grid);
}

} // namespace sorel::solfa_import::detail
