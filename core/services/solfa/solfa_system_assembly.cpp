/*
 * Turns the note lines, marks and lyrics gathered for one system into score measures, matching
 * them mostly by horizontal position. Each note line is first cut into measures of cells, and
 * these runs are lined up across the voices; the score measures are then created from them.
 * Everything else, from barlines and slurs to numbers, voltas, chords and lyrics, is attached
 * afterwards by comparing its x with the cells' edges or centres. The order matters: the later
 * steps index the measures and the voices' cells with the same measure number.
 */
#include "core/services/solfa/solfa_import_steps.h"

#include "core/models/solfa/solfa_cell.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sorel::solfa_import::detail {

namespace {

// Cells cut into runs of `beats`, the remainder first as a pick-up measure.
VoiceMeasures runsOf(const QList<Cell>& cells, int beats)
{
    VoiceMeasures runs;
    qsizetype from = 0;
    // Ten cells in runs of four give 2, 4 and 4. `beats` must not be zero, which the caller's
    // clamp ensures.
    if (const qsizetype rest = cells.size() % beats; rest != 0) {
        runs.append(cells.mid(0, rest));
        from = rest;
    }
    for (; from < cells.size(); from += beats)
        runs.append(cells.mid(from, beats));
    return runs;
}

// Tries the surest evidence first: bars found in the line, then the printed measure numbers as
// column centres, and last a plain count of `beats` cells per measure. A line without bars or
// cells gives no measures, unless the number columns are used and all turn out empty.
VoiceMeasures splitLine(const NoteLine& line, const System& system, int beats)
{
    if (!line.barCuts.isEmpty())
        return measureRuns(line);
    if (system.numberCentres && system.numberCentres->size() >= 2 && line.source.positional()) {
        const QList<double>& centres = *system.numberCentres;
        QList<double> boundaries;
        for (qsizetype i = 1; i < centres.size(); ++i)
            boundaries.append((centres[i - 1] + centres[i]) / 2);
        VoiceMeasures columns(centres.size());
        for (const Cell& cell : line.cells) {
            const double centre = cell.centre();
            // The number of boundaries left of the cell's centre is its column. Numbers at 100,
            // 200 and 300 put boundaries at 150 and 250, so a cell centred at 180 goes to column
            // 1; one exactly on a boundary goes to the column on its left.
            columns[std::count_if(boundaries.begin(), boundaries.end(), [&](double b) { return b < centre; })].append(cell);
        }
        const bool even = std::all_of(columns.begin(), columns.end(), [&](const QList<Cell>& c) { return c.size() == beats; });
        // Uneven columns are dropped when the total divides evenly, since a plain count then fills
        // every measure. With four beats, columns of 3 and 5 are cut again as 4 and 4, while
        // columns of 3 and 4 stay, as seven cells cannot fill whole measures.
        if (even || line.cells.size() % beats != 0) {
            columns.removeIf([](const QList<Cell>& c) { return c.isEmpty(); });
            return columns;
        }
    }
    return line.cells.isEmpty() ? VoiceMeasures{} : runsOf(line.cells, beats);
}

// The cells of voice `index` per built measure, or where it has none those of the nearest voice that has some.
VoiceMeasures cellsOf(const std::vector<VoiceMeasures>& voices, std::size_t index, qsizetype measures)
{
    VoiceMeasures cells(measures);
    for (qsizetype a = 0; a < measures; ++a) {
        const auto has = [&](std::size_t v) { return v < voices.size() && a < voices[v].size() && !voices[v][a].isEmpty(); };
        // The search widens one voice at a time on both sides, trying the lower index first: from
        // voice 1 of three the order is 1, 0, 2. A measure that is empty in every voice stays
        // empty.
        for (std::size_t distance = 0; distance < voices.size(); ++distance) {
            // The indexes are unsigned, so the subtraction is guarded against wrapping below zero.
            if (distance <= index && has(index - distance)) {
                cells[a] = voices[index - distance][a];
                break;
            }
            if (has(index + distance)) {
                cells[a] = voices[index + distance][a];
                break;
            }
        }
    }
    return cells;
}

std::optional<std::pair<double, double>> spanOf(const QList<Cell>& cells)
{
    // Relies on the cells running from left to right; the span goes from the first one's left edge
    // to the last one's right edge.
    if (cells.isEmpty())
        return std::nullopt;
    return std::pair(cells.first().left, cells.last().right);
}

// Distance from x to a cell: 0 inside it, else to its nearer edge.
double distanceTo(double x, double left, double right)
{
    return x < left ? left - x : x > right ? x - right : 0.0;
}

// The (measure, beat) among `cells` within each measure's beat count minimising `distance`, the first of equals.
template <typename Distance>
std::optional<std::pair<int, int>> nearestBeat(
    const VoiceMeasures& cells, const std::vector<SolfaMeasure>& measures, int beats, Distance distance, double limit)
{
    std::optional<std::pair<int, int>> best;
    double bestDistance = limit;
    for (qsizetype a = 0; a < cells.size() && a < qsizetype(measures.size()); ++a) {
        const int count = measures[std::size_t(a)].beatCount(beats);
        for (qsizetype k = 0; k < cells[a].size() && k < count; ++k) {
            const double d = distance(cells[a][k]);
            // The strict comparison keeps the earliest of equal beats and makes `limit` exclusive:
            // a cell exactly at the limit is not taken.
            if (d < bestDistance) {
                bestDistance = d;
                best = std::pair(int(a), int(k));
            }
        }
    }
    return best;
}

// The line without its first `characters` characters (one glyph each).
SourceLine withoutLead(const SourceLine& line, qsizetype characters)
{
    QList<SolfaGlyph> glyphs;
    qsizetype seen = 0;
    for (const SolfaGlyph& glyph : line.glyphs()) {
        // A glyph that begins before the cut goes as a whole, even if its text reaches past it.
        if (seen >= characters)
            glyphs.append(glyph);
        seen += glyph.ch.size();
    }
    // Of the old geometry only the bars are passed on to the shortened line.
    SourceLineGeometry geometry;
    geometry.bars = line.bars();
    return SourceLine(std::move(glyphs), line.y(), line.height(), std::move(geometry));
}

} // namespace

// `repeatEnds` only gains entries here: the ids of measures closed by repeat dots. `isBold` may be
// empty, and then no verse is bold.
BuiltSystem buildSystem(System& gathered, int beats, int voiceCount, const std::function<bool(const SourceLine&)>& isBold,
    std::set<QString>& repeatEnds)
{
    // The lower bound also protects the remainder and the steps in runsOf, which need at least one
    // beat.
    const int b = std::clamp(beats, 1, 12);
    const int n = std::clamp(voiceCount, 1, 12);
    BuiltSystem built;
    std::vector<VoiceMeasures> voices;
    bool cutWide = false;
    for (const NoteLine& line : gathered.noteLines) {
        VoiceMeasures measures;
        // Bars found only at phrase ends leave measures the score cannot hold: cut them as measures of b.
        for (const QList<Cell>& measure : splitLine(line, gathered, b)) {
            // Both conditions must hold. With b at 4, a run of 14 becomes 2, 4, 4 and 4, while a
            // run of 10 stays one measure and gets its own beat count below.
            if (measure.size() > b && measure.size() > 12) {
                measures += runsOf(measure, b);
                cutWide = true;
            } else {
                measures.append(measure);
            }
        }
        voices.push_back(measures);
    }
    if (cutWide)
        built.warnings.append(QStringLiteral("Mesures sans barres découpées en mesures de %1 temps.").arg(b));

    // The steps below read measure `a` of one voice beside measure `a` of the others, so the
    // voices are lined up before anything is counted or attached.
    alignMeasures(gathered, voices);
    alignBeats(gathered, voices);

    std::set<qsizetype> doubles;
    std::set<qsizetype> ends;
    for (std::size_t i = 0; i < voices.size(); ++i) {
        int count = 0;
        for (qsizetype a = 0; a < voices[i].size(); ++a) {
            // The cuts are compared with the number of cells from the start of the line to the end
            // of this measure. With two measures of four, a double cut at 8 marks the second. This
            // runs before the empty cells are prepended below, which would shift the count.
            count += int(voices[i][a].size());
            if (gathered.noteLines[i].doubleCuts.contains(count))
                doubles.insert(a);
            if (gathered.noteLines[i].endCuts.contains(count))
                ends.insert(a);
        }
    }

    qsizetype longestFirst = 0;
    for (const VoiceMeasures& voice : voices)
        longestFirst = std::max(longestFirst, voice.isEmpty() ? 0 : voice.first().size());
    for (std::size_t i = 0; i < voices.size(); ++i) {
        if (!gathered.noteLines[i].leadingSeparator || voices[i].isEmpty() || voices[i].first().isEmpty())
            continue;
        QList<Cell>& first = voices[i].first();
        // A separator at the very start of a line stands after an empty first beat. The beat is
        // added only where the voice is shorter than the longest first measure, so three cells
        // beside a voice of four become four, and a full measure is left alone.
        if (first.size() < longestFirst)
            first.prepend({QString(), first.first().left - 4.0, first.first().left});
    }

    qsizetype count = 0;
    for (const VoiceMeasures& voice : voices)
        count = std::max(count, voice.size());
    std::vector<SolfaMeasure>& measures = built.system.measures;
    for (qsizetype a = 0; a < count; ++a) {
        qsizetype width = 0;
        for (const VoiceMeasures& voice : voices)
            width = std::max(width, a < voice.size() ? voice[a].size() : 0);
        // The longest voice sets the width, and a measure without cells in any voice takes b
        // beats. Only a width other than b is stored: with b at 4, a pick-up of two cells gets
        // `bc` 2.
        width = std::max<qsizetype>(width == 0 ? b : width, 1);
        SolfaMeasure measure = SolfaMeasure::empty(n, int(width));
        if (width != b)
            measure.bc = int(width);
        // Voices beyond n are left out, and a voice shorter than the width keeps the empty
        // measure's beats for the rest.
        for (int j = 0; j < n && std::size_t(j) < voices.size(); ++j)
            for (qsizetype k = 0; a < voices[j].size() && k < voices[j][a].size() && k < width; ++k)
                measure.beats[j][k] = normalizeSolfaCell(voices[j][a][k].text);
        measures.push_back(std::move(measure));
    }
    for (int j = 0; j < n; ++j)
        resolveCommas(measures, j);

    for (const qsizetype a : doubles)
        if (a < count)
            measures[std::size_t(a)].barline = QStringLiteral("double");
    // Set after the double bars, so a measure found in both sets keeps "end".
    for (const qsizetype a : ends)
        if (a < count)
            measures[std::size_t(a)].barline = QStringLiteral("end");

    // Slurs drawn as underlines.
    for (int v = 0; v < n && std::size_t(v) < voices.size(); ++v) {
        for (const auto& [left, right] : gathered.noteLines[std::size_t(v)].source.underlines()) {
            // All measures under the line are collected first, because the test for a lone beat
            // needs to know whether the line reaches more than one measure.
            QList<std::pair<qsizetype, QList<int>>> reached;
            for (qsizetype a = 0; a < voices[v].size() && a < count; ++a) {
                QList<int> beatsUnder;
                for (qsizetype k = 0; k < voices[v][a].size(); ++k) {
                    const Cell& cell = voices[v][a][k];
                    if (!cell.text.trimmed().isEmpty() && cell.centre() >= left - 1.0 && cell.centre() <= right + 1.0)
                        beatsUnder.append(int(k));
                }
                if (!beatsUnder.isEmpty())
                    reached.append({a, beatsUnder});
            }
            for (const auto& [a, under] : reached) {
                SolfaMeasure& measure = measures[std::size_t(a)];
                // A line under a single beat is a slur only when the cell splits into at least two
                // parts, as one part alone has nothing to join.
                if (reached.size() == 1 && under.size() == 1
                    && splitSolfaCell(measure.cell(v, under.first())).size() < 2)
                    continue;
                // A slur lives in one measure, so a line across a bar becomes one slur on each
                // side. If it covers beat 3 of one measure and beat 0 of the next, they get 3 to 3
                // and 0 to 0.
                const SolfaSlur slur{v, under.first(), under.last()};
                if (!measure.slurs.contains(slur))
                    measure.slurs.append(slur);
            }
        }
    }

    for (std::size_t i = 0; i < voices.size(); ++i) {
        for (const double x : gathered.noteLines[i].halfBars) {
            for (qsizetype a = 0; a < voices[i].size() && a < count; ++a) {
                const QList<Cell>& cells = voices[i][a];
                if (cells.isEmpty() || x < cells.first().left || x > cells.last().right)
                    continue;
                SolfaMeasure& measure = measures[std::size_t(a)];
                // The cells centred left of the bar give the beat where the second half starts:
                // centres at 10, 20, 30 and 40 with a bar at 25 give 2. A bar before the first
                // beat or after the last splits nothing, and the first voice to set a half keeps
                // it.
                const int before = int(std::count_if(cells.begin(), cells.end(), [&](const Cell& c) { return c.centre() < x; }));
                if (before > 0 && before < measure.beatCount(b) && !measure.half)
                    measure.half = before;
            }
        }
    }

    if (gathered.numberCentres && gathered.numberTexts && gathered.numberCentres->size() == gathered.numberTexts->size()) {
        std::vector<std::optional<std::pair<double, double>>> spans(static_cast<std::size_t>(count));
        for (const VoiceMeasures& voice : voices) {
            for (qsizetype a = 0; a < voice.size() && a < count; ++a) {
                if (const auto span = spanOf(voice[a])) {
                    auto& whole = spans[std::size_t(a)];
                    // The span of a measure grows to cover its cells in every voice, so a voice
                    // with short or missing text does not narrow it.
                    whole = whole ? std::pair(std::min(whole->first, span->first), std::max(whole->second, span->second)) : *span;
                }
            }
        }
        for (qsizetype i = 0; i < gathered.numberCentres->size(); ++i) {
            const double centre = gathered.numberCentres->at(i);
            std::optional<std::size_t> best;
            double bestDistance = std::numeric_limits<double>::infinity();
            for (std::size_t a = 0; a < spans.size(); ++a) {
                // A measure that has a number is passed over, so two numbers never land on the
                // same one. Numbers are placed in list order, and one that finds no free measure
                // is dropped.
                if (!spans[a] || measures[a].number)
                    continue;
                const double d = distanceTo(centre, spans[a]->first, spans[a]->second);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = a;
                }
            }
            if (best)
                measures[*best].number = gathered.numberTexts->at(i);
        }
    }

    // The system records its own voice count only when it differs from the score's, as with three
    // note lines where n is 4.
    if (qsizetype(gathered.noteLines.size()) != n)
        built.system.voices = int(gathered.noteLines.size());

    const VoiceMeasures firstLine = voices.empty() ? VoiceMeasures{} : voices.front().mid(0, count);
    for (const auto& [x, mark] : gathered.marks) {
        const bool fermata = mark.code == u"fermata";
        // A fermata is matched to the middle of a cell, other marks to its left edge. With no
        // distance limit, a place is missing only when the first line has no usable cell.
        const auto place = nearestBeat(firstLine, measures, b,
            [&](const Cell& c) { return std::abs(x - (fermata ? c.centre() : c.left)); },
            std::numeric_limits<double>::infinity());
        if (!place)
            continue;
        SolfaMeasure& measure = measures[std::size_t(place->first)];
        if (fermata) {
            // Fermatas are kept sorted and without duplicates, while other marks are simply
            // appended in the order found.
            if (!measure.fermatas.contains(place->second)) {
                measure.fermatas.append(place->second);
                std::sort(measure.fermatas.begin(), measure.fermatas.end());
            }
        } else {
            measure.marks.append({place->second, mark.code, std::nullopt, mark.text});
        }
    }

    for (const Volta& volta : gathered.voltas) {
        bool given = false;
        for (qsizetype a = 0; a < firstLine.size(); ++a) {
            const auto span = spanOf(firstLine[a]);
            if (!span)
                continue;
            const double overlap = std::min(span->second, volta.right) - std::max(span->first, volta.left);
            // A volta belongs to each measure it covers by more than half. For a measure from 100
            // to 200, a bracket from 140 to 260 overlaps by 60, above the 50 needed.
            if (overlap > (span->second - span->first) / 2) {
                measures[std::size_t(a)].volta = volta.number;
                given = true;
            }
        }
        if (given)
            continue;
        // A bracket that covers no measure by half goes to the first one whose right edge, with 6
        // units of slack, reaches the bracket's centre; past the last measure it is dropped.
        const double centre = (volta.left + volta.right) / 2;
        for (qsizetype a = 0; a < firstLine.size(); ++a) {
            if (const auto span = spanOf(firstLine[a]); span && span->second + 6.0 >= centre) {
                measures[std::size_t(a)].volta = volta.number;
                break;
            }
        }
    }

    if (!gathered.noteLines.empty()) {
        const SourceLine& source = gathered.noteLines.front().source;
        for (const double x : gathered.repeatDots) {
            const double* bar = nullptr;
            for (const double& candidate : source.bars())
                if (!bar || std::abs(candidate - x) < std::abs(*bar - x))
                    bar = &candidate;
            // Dots further than three line heights from the nearest bar are not taken as repeat
            // dots.
            if (!bar || std::abs(*bar - x) > 3 * source.height())
                continue;
            // Dots to the right of the bar open a repeat, so the first measure starting after the
            // bar gets a segno, unless it has one. Dots to the left close a repeat.
            if (x >= *bar) {
                for (qsizetype a = 0; a < firstLine.size(); ++a) {
                    if (const auto span = spanOf(firstLine[a]); span && span->first > *bar) {
                        if (!measures[std::size_t(a)].segno)
                            measures[std::size_t(a)].segno = QStringLiteral("S");
                        break;
                    }
                }
            } else {
                // Searching backwards finds the last measure that ends before the bar.
                for (qsizetype a = firstLine.size() - 1; a >= 0; --a) {
                    if (const auto span = spanOf(firstLine[a]); span && span->second < *bar) {
                        repeatEnds.insert(measures[std::size_t(a)].id);
                        break;
                    }
                }
            }
        }
    }

    for (const DotRow& row : gathered.dotRows) {
        // Dots below belong to the lowest voice the score keeps, dots above to the first. With
        // four lines and n at 3, the lowest is voice 2; without voices the result is -1 and the
        // row is skipped.
        const int voice = row.below ? int(std::min<std::size_t>(voices.size(), std::size_t(n))) - 1 : 0;
        if (voice < 0 || std::size_t(voice) >= voices.size())
            continue;
        const VoiceMeasures cells = voices[std::size_t(voice)].mid(0, count);
        for (const double x : row.centres) {
            // nearestBeat excludes its limit, so the tiny addition lets a dot exactly 12 units
            // away still count.
            const auto place = nearestBeat(cells, measures, b,
                [&](const Cell& c) { return distanceTo(x, c.left, c.right); }, 12.0 + 1e-9);
            if (!place)
                continue;
            SolfaMeasure& measure = measures[std::size_t(place->first)];
            const bool marked = std::any_of(measure.marks.begin(), measure.marks.end(), [&](const SolfaMark& m) {
                return m.code == u"staccato" && m.beat == place->second && m.voice == voice;
            });
            // A rest of the line without a note takes no staccato, and two dots over the same beat
            // of a voice give one mark.
            if (!measure.cell(voice, place->second).isEmpty() && !marked)
                measure.marks.append({place->second, QStringLiteral("staccato"), voice, std::nullopt});
        }
    }

    for (const auto& [x, chord] : gathered.chords) {
        // Chords are matched by left edge, as text starting where its beat starts; a later chord
        // on the same beat replaces the earlier one.
        const auto place = nearestBeat(firstLine, measures, b, [&](const Cell& c) { return std::abs(c.left - x); },
            std::numeric_limits<double>::infinity());
        if (place)
            measures[std::size_t(place->first)].chords[place->second] = chord;
    }

    // Lyrics: the lines above the first voice, then those under each voice; a voice past the score's keeps none.
    QList<std::pair<int, SourceLine>> lyricLines;
    for (const SourceLine& line : gathered.aboveLines)
        lyricLines.append({0, line});
    lyricLines += gathered.lyricLines;
    // The flag covers the whole system, so it is set only when the first voice has no lyrics below
    // it as well.
    built.system.lyricsAbove = !gathered.aboveLines.isEmpty()
        && std::none_of(gathered.lyricLines.begin(), gathered.lyricLines.end(), [](const auto& l) { return l.first == 0; });
    for (const auto& [v, line] : lyricLines) {
        // This also guards the lookups by `v` in `voices` and `gathered.noteLines` further down.
        if (v < 0 || v >= n || std::size_t(v) >= voices.size())
            continue;
        const auto verse = verseRe().match(line.text());
        SolfaVerseStyle style;
        if (verse.hasMatch())
            style.label = verse.captured(1) + u'.';
        style.bold = isBold && isBold(line);
        // One style and one grid are appended per lyric line, so both lists share the same verse
        // index until the styles are trimmed at the end.
        built.system.verseStyles[v].append(style);
        const qsizetype lead = verse.hasMatch() ? verse.capturedEnd() : 0;
        VerseGrid grid;
        for (const SolfaMeasure& measure : measures)
            grid.append(QStringList(measure.beatCount(b), QString()));
        if (line.positional()) {
            // A voice without cells in a measure borrows a neighbour's, so its syllables still
            // have positions to be matched with.
            const VoiceMeasures cells = cellsOf(voices, std::size_t(v), count);
            QList<double> bars;
            for (qsizetype a = 1; a < cells.size(); ++a) {
                if (cells[a - 1].isEmpty() || cells[a].isEmpty()) {
                    // Entry a - 1 is the bar between measures a - 1 and a. NaN holds the place
                    // where a side has no cells, so the later entries keep their index.
                    bars.append(std::nan(""));
                    continue;
                }
                const Cell& before = cells[a - 1].last();
                // The bar is sought between the two measures' cells with 1 unit of slack. An empty
                // last cell counts from its left edge, since the bar may lie within its width.
                const double from = before.text.isEmpty() ? before.left : before.right - 1.0;
                const double to = cells[a].first().left + 1.0;
                std::optional<double> bar;
                for (const double x : gathered.noteLines[std::size_t(v)].source.bars()) {
                    if (x > from && x < to) {
                        bar = x;
                        break;
                    }
                }
                // Without a bar in the gap its middle is used: cells ending at 98 and starting at
                // 106 give 102.
                bars.append(bar.value_or((before.right + cells[a].first().left) / 2));
            }
            alignByPosition(withoutLead(line, lead), cells, grid, bars);
        } else {
            // A line without positions can only be spread over the beats in reading order, again
            // without its verse number.
            alignBySequence(line.text().mid(lead), measures, v, grid);
        }
        built.system.lyrics[v].append(grid);
    }
    // Default styles say nothing: the score keeps only those of verses that differ.
    built.system.trimStyles();
    return built;
}

} // namespace sorel::solfa_import::detail
