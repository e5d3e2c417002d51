/*
 * Places one system of a score on the grid and answers where things are and what lies under a
 * point. The constructor copies the system, stacks its rows vertically and turns beat needs into
 * weights; pixel widths are not stored, so each query takes the current width. Horizontal geometry
 * flows from measureSpan to beatSpan, and the cell, chord, mark and slur rectangles build on
 * these. Hit tests reuse the same rectangles, so what is drawn and what is clicked agree.
 * solfaLineWidths stands apart and estimates measure widths from character counts.
 */
#include "core/models/solfa/solfa_grid_layout.h"

#include "core/models/solfa/solfa_cell.h"
#include "core/models/solfa/solfa_layout.h"
#include "core/models/solfa/solfa_marks.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace sorel {

namespace {

// Round(10 x value), halves away from zero.
double tenths(double value)
{
    return std::round(10 * value);
}

double sum(const std::vector<double>& values, std::size_t count)
{
    // Adds the first `count` values, which gives the weight lying before an item; a count past the
    // end adds them all.
    return std::accumulate(values.begin(), values.begin() + std::ptrdiff_t(std::min(count, values.size())), 0.0);
}

} // namespace

SolfaGridSizes SolfaGridSizes::of(const SolfaTypography& typography, double scale, bool editing)
{
    // Only sizes that follow from typography, scale and editing are set here. The marks row, chord
    // row, label column and brace depend on the system or the options, and the constructor fills
    // them in.
    SolfaGridSizes sizes;
    sizes.notes = typography.notesSize * 1.3 * scale;
    sizes.lyrics = typography.lyricsSize * 1.3 * scale;
    sizes.voiceRow = (editing ? 1.85 : 1.5) * sizes.notes;
    sizes.lyricRow = (editing ? 1.9 : 1.6) * sizes.lyrics;
    sizes.strip = 16 * scale;
    sizes.inset = 3 * scale;
    sizes.separator = 0.55 * sizes.notes;
    // One pixel more than the inset, so that slur bars reaching out from both sides of a measure
    // boundary overlap there instead of leaving a gap.
    sizes.slurReach = 3 * scale + 1;
    return sizes;
}

SolfaGridLayout::SolfaGridLayout(const SolfaDoc& doc, int system, SolfaGridOptions options)
    : options_(std::move(options))
    , sizes_(SolfaGridSizes::of(doc.typography, options_.scale, options_.editing))
    , typography_(doc.typography)
    , systemIndex_(system)
    , lastSystem_(system >= 0 && std::size_t(system) + 1 == doc.systems.size())
    , transpose_(doc.transpose)
{
    // An index outside the score leaves the object without rows or weights; only the sizes
    // computed above remain.
    if (system < 0 || std::size_t(system) >= doc.systems.size())
        return;
    system_ = doc.systems[std::size_t(system)];
    const double scale = options_.scale;
    if (solfaHasSystemMarks(system_))
        sizes_.marksRow = 15 * scale;
    if (solfaHasChords(system_))
        sizes_.chordRow = 1.25 * sizes_.notes;
    if (options_.showLabels)
        sizes_.labelColumn = 26 * scale;
    if (doc.brace && !options_.widths)
        sizes_.brace = 9 * scale;

    // The optional row heights are set before this point, since the rows are stacked downward from
    // here and their tops are stored as absolute positions.
    double top = rowsTop();
    for (const SolfaRow& row : system_.rows(doc.voiceCount())) {
        SolfaGridRow placed{row, top, row.verse ? sizes_.lyricRow : sizes_.voiceRow, {}, false};
        if (row.verse) {
            placed.label = system_.verseLabel(row.voice, *row.verse);
            placed.bold = system_.verseStyle(row.voice, *row.verse).bold;
        } else {
            placed.label = doc.voiceName(row.voice) + u':';
        }
        top += placed.height;
        rows_.push_back(std::move(placed));
    }
    rowsHeight_ = top - rowsTop();

    // The needs are computed once per build and shared by every weight.
    const QList<QList<double>> needs = solfaBeatNeeds(doc, system);
    double needTotal = 0;
    for (qsizetype m = 0; m < needs.size(); ++m) {
        const QList<double>& beats = needs.at(m);
        std::vector<double> weights;
        double measureNeed = 0;
        for (double need : beats) {
            // Given widths make the beats of a measure equal. Otherwise a need of 2.34 weighs 23,
            // and the floor of 1 keeps an empty beat from shrinking to nothing.
            weights.push_back(options_.widths ? 1.0 : std::max(1.0, tenths(need)));
            measureNeed += need;
        }
        needTotal += measureNeed;
        // The measure's need is rounded as a whole, not added up from its beats: two beats of 1.04
        // weigh 10 each, the measure 21. This is harmless because beats are only compared within
        // their own measure.
        measureWeights_.push_back(options_.widths ? tenths(options_.widths->value(m)) : std::max(1.0, tenths(measureNeed)));
        beatWeights_.push_back(std::move(weights));
    }
    if (!options_.widths) {
        // Measured only without the caller's value: `value_or` would measure every system of the score anyway.
        const double typical = options_.typicalNeed ? *options_.typicalNeed : solfaTypicalSystemNeed(doc);
        // A sparse system is not stretched over the full width. With a typical need of 40 and a
        // total of 18, the filler is 30 - 18 = 12, weight 120; measures weighing 180 then take 180
        // of 300, or 60 % of the area.
        const double filler = 0.75 * typical - needTotal;
        if (filler > 0)
            fillerWeight_ = std::max(1.0, tenths(filler));
    }
    totalWeight_ = sum(measureWeights_, measureWeights_.size()) + fillerWeight_;
}

double SolfaGridLayout::heightOf(const SolfaDoc& doc, int system, double scale, bool editing)
{
    // Adds up the same rows as the constructor without computing any beat needs. The factors 15
    // and 1.25 and the row rules occur in both places and must change together, or the height told
    // in advance differs from the built one.
    const SolfaGridSizes sizes = SolfaGridSizes::of(doc.typography, scale, editing);
    double height = sizes.strip;
    if (system < 0 || std::size_t(system) >= doc.systems.size())
        return height;
    const SolfaSystem& s = doc.systems[std::size_t(system)];
    if (solfaHasSystemMarks(s))
        height += 15 * scale;
    if (solfaHasChords(s))
        height += 1.25 * sizes.notes;
    const int voices = s.voiceCount(doc.voiceCount());
    for (int v = 0; v < voices; ++v) {
        height += sizes.voiceRow;
        if (const auto lyrics = s.lyrics.find(v); lyrics != s.lyrics.end())
            height += double(lyrics->second.size()) * sizes.lyricRow;
    }
    return height;
}

double SolfaGridLayout::height() const
{
    return rowsTop() + rowsHeight_;
}

int SolfaGridLayout::beatCount(int measure) const
{
    if (measure < 0 || measure >= measureCount())
        return 0;
    return int(beatWeights_[std::size_t(measure)].size());
}

double SolfaGridLayout::lengthFactor(int measure, int beat) const
{
    // A fermata doubles the beat's length; every other beat counts once.
    return fermataAt(measure, beat) ? 2 : 1;
}

SolfaGridLayout::Span SolfaGridLayout::measureSpan(int measure, double width) const
{
    const double leftFixed = sizes_.labelColumn + sizes_.brace;
    // The brace width is taken off twice, once for each side. For width 1000, label column 26 and
    // brace 9, the area is 956; measures weighing 100 and 300 without filler get 239 and 717, the
    // second starting at 274. The measure index is not checked here, so callers must do it first.
    const double area = std::max(0.0, width - leftFixed - sizes_.brace);
    if (totalWeight_ <= 0)
        return {leftFixed, 0};
    return {leftFixed + area * sum(measureWeights_, std::size_t(measure)) / totalWeight_,
        area * measureWeights_[std::size_t(measure)] / totalWeight_};
}

SolfaGridLayout::Span SolfaGridLayout::beatSpan(int measure, int beat, double width) const
{
    const Span m = measureSpan(measure, width);
    const std::vector<double>& weights = beatWeights_[std::size_t(measure)];
    // The inset is kept free at both ends and the beats share the rest. In a measure 106 wide with
    // inset 3 and weights 10 and 30, beat 1 starts 28 from the measure's left and is 75 wide. Both
    // indexes must be valid.
    const double inner = m.width - 2 * sizes_.inset;
    const double total = sum(weights, weights.size());
    if (total <= 0)
        return {m.left + sizes_.inset, 0};
    return {m.left + sizes_.inset + inner * sum(weights, std::size_t(beat)) / total,
        inner * weights[std::size_t(beat)] / total};
}

QRectF SolfaGridLayout::measureRect(int measure, double width) const
{
    if (measure < 0 || measure >= measureCount())
        return {};
    const Span m = measureSpan(measure, width);
    return {m.left, 0, m.width, height()};
}

QRectF SolfaGridLayout::stripRect(int measure, double width) const
{
    if (measure < 0 || measure >= measureCount())
        return {};
    const Span m = measureSpan(measure, width);
    return {m.left, sizes_.marksRow, m.width, sizes_.strip};
}

QRectF SolfaGridLayout::rowsBlockRect(int measure, double width) const
{
    if (measure < 0 || measure >= measureCount())
        return {};
    const Span m = measureSpan(measure, width);
    return {m.left, rowsTop(), m.width, rowsHeight_};
}

QRectF SolfaGridLayout::marksRect(int measure, int beat, double width) const
{
    // beatCount gives 0 for a measure out of range, so the test on the beat also rejects a bad
    // measure before beatSpan indexes the weights.
    if (sizes_.marksRow <= 0 || beat < 0 || beat >= beatCount(measure))
        return {};
    const Span b = beatSpan(measure, beat, width);
    return {b.left, 0, b.width, sizes_.marksRow};
}

QRectF SolfaGridLayout::chordRect(int measure, int beat, double width) const
{
    if (sizes_.chordRow <= 0 || beat < 0 || beat >= beatCount(measure))
        return {};
    const Span b = beatSpan(measure, beat, width);
    return {b.left, sizes_.marksRow + sizes_.strip, b.width, sizes_.chordRow};
}

QRectF SolfaGridLayout::cellRect(int row, int measure, int beat, double width) const
{
    if (row < 0 || std::size_t(row) >= rows_.size() || beat < 0 || beat >= beatCount(measure))
        return {};
    const Span b = beatSpan(measure, beat, width);
    const SolfaGridRow& r = rows_[std::size_t(row)];
    return {b.left, r.top, b.width, r.height};
}

QRectF SolfaGridLayout::bodyRect(int row, int measure, int beat, double width) const
{
    QRectF cell = cellRect(row, measure, beat, width);
    // Beats after the first give up the separator's width on the left. The min stops the left edge
    // at the right one, so a very narrow cell becomes empty rather than inverted.
    if (beat > 0 && !cell.isNull())
        cell.setLeft(std::min(cell.right(), cell.left() + sizes_.separator));
    return cell;
}

QRectF SolfaGridLayout::labelRect(int row) const
{
    if (sizes_.labelColumn <= 0 || row < 0 || std::size_t(row) >= rows_.size())
        return {};
    const SolfaGridRow& r = rows_[std::size_t(row)];
    return {0, r.top, std::max(0.0, sizes_.labelColumn - 4), r.height};
}

QRectF SolfaGridLayout::braceRect(bool right, double width) const
{
    if (sizes_.brace <= 0)
        return {};
    double x = sizes_.labelColumn;
    if (right) {
        // Must stay the same area as in measureSpan. Only the measures' share of it is added, so
        // the right brace stands at the end of the last measure and not after the filler.
        const double area = std::max(0.0, width - sizes_.labelColumn - 2 * sizes_.brace);
        const double measures = sum(measureWeights_, measureWeights_.size());
        x += sizes_.brace + (totalWeight_ > 0 ? area * measures / totalWeight_ : 0);
    }
    return {x, rowsTop(), sizes_.brace, rowsHeight_};
}

double SolfaGridLayout::bottomOfVoices() const
{
    // Searches from the bottom for the last voice row, so verses under the last voice are left out
    // while verses between voices stay inside the block.
    for (auto r = rows_.rbegin(); r != rows_.rend(); ++r)
        if (!r->row.verse)
            return r->top + r->height;
    return rowsTop();
}

QRectF SolfaGridLayout::cellOf(int measure, int beat, double width) const
{
    if (beat < 0 || beat >= beatCount(measure))
        return {};
    const Span b = beatSpan(measure, beat, width);
    // Beat 0 has no separator before it, so only later beats start further right. The rectangle
    // spans all voices at once, unlike cellRect, which covers a single row.
    const double s = beat >= 1 ? sizes_.separator : 0;
    const double top = rowsTop() + 1;
    const double bottom = bottomOfVoices() - 2;
    return QRectF(QPointF(b.left + s - 2, top), QPointF(b.left + b.width, bottom));
}

std::optional<SolfaGridCell> SolfaGridLayout::cellOf(QPointF point, double width) const
{
    if (point.y() < rowsTop() || point.y() >= rowsTop() + rowsHeight_)
        return std::nullopt;
    std::optional<int> row;
    // Top edges belong to a row and bottom edges to the next one, so a point on a shared border
    // finds exactly one row.
    for (std::size_t r = 0; r < rows_.size() && !row; ++r)
        if (point.y() >= rows_[r].top && point.y() < rows_[r].top + rows_[r].height)
            row = int(r);
    if (!row)
        return std::nullopt;
    for (int m = 0; m < measureCount(); ++m) {
        const Span span = measureSpan(m, width);
        // A point in the inset beside a measure boundary belongs to no cell.
        if (point.x() < span.left + sizes_.inset || point.x() >= span.left + span.width - sizes_.inset)
            continue;
        // The last beat starting at or before the point: a beat's end computed as left + width may pass the
        // next one's left by a rounding error.
        int found = 0;
        for (int b = 1; b < beatCount(m); ++b)
            if (point.x() >= beatSpan(m, b, width).left)
                found = b;
        return SolfaGridCell{*row, m, found};
    }
    return std::nullopt;
}

bool SolfaGridLayout::fermataAt(int measure, int beat) const
{
    if (measure < 0 || measure >= measureCount())
        return false;
    const SolfaMeasure& m = system_.measures[std::size_t(measure)];
    if (m.fermatas.contains(beat))
        return true;
    // A fermata can be stored in the beat list or as a mark. A mark without a voice counts for
    // voice 0; one on another voice is ignored here.
    return std::any_of(m.marks.begin(), m.marks.end(), [&](const SolfaMark& mark) {
        return mark.beat == beat && mark.code == u"fermata" && mark.voice.value_or(0) == 0;
    });
}

QRectF SolfaGridLayout::fermataRect(int measure, int beat, double width) const
{
    if (!fermataAt(measure, beat))
        return {};
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        if (rows_[r].row.verse || rows_[r].row.voice != 0)
            continue;
        // The box hangs above the first voice's row: with notes of size 20 it is 26 wide and 13.6
        // high, and ends 2 above the row's top. It starts from the body, so it clears the
        // separator.
        const QRectF body = bodyRect(int(r), measure, beat, width);
        const double f = sizes_.notes;
        return {body.left() + 2 - 0.1 * f, body.top() - 0.78 * f, 1.3 * f, 0.68 * f};
    }
    return {};
}

QString SolfaGridLayout::cellMarks(int measure, int voice, int beat) const
{
    if (measure < 0 || measure >= measureCount())
        return {};
    QStringList labels;
    // A mark without a voice is shown at voice 0. Fermatas are skipped for every voice, because
    // fermataRect places them separately.
    for (const SolfaMark& mark : system_.measures[std::size_t(measure)].marks)
        if (mark.beat == beat && isSolfaCellMark(mark) && mark.voice.value_or(0) == voice && mark.code != u"fermata")
            labels << mark.label();
    return labels.join(u' ');
}

std::optional<SolfaSlurLine> SolfaGridLayout::slurLine(int measure, int voice, int beat) const
{
    if (measure < 0 || measure >= measureCount())
        return std::nullopt;
    const SolfaMeasure& m = system_.measures[std::size_t(measure)];
    const int last = beatCount(measure) - 1;
    bool covered = false;
    bool startsBefore = false;
    bool endsAfter = false;
    bool startsAtZero = false;
    bool endsAtLast = false;
    // Overlapping slurs of the voice merge into one line: an end is open on a side as soon as any
    // slur covering this beat goes on there.
    for (const SolfaSlur& slur : m.slurs) {
        if (slur.voice != voice || slur.fromBeat > beat || beat > slur.toBeat)
            continue;
        covered = true;
        startsBefore = startsBefore || slur.fromBeat < beat;
        endsAfter = endsAfter || slur.toBeat > beat;
        startsAtZero = startsAtZero || slur.fromBeat == 0;
        endsAtLast = endsAtLast || slur.toBeat == last;
    }
    if (!covered)
        return std::nullopt;
    const auto hasSlur = [&](int other, auto test) {
        const SolfaMeasure& n = system_.measures[std::size_t(other)];
        return std::any_of(n.slurs.begin(), n.slurs.end(),
            [&](const SolfaSlur& slur) { return slur.voice == voice && test(slur, beatCount(other)); });
    };
    // Slurs are stored per measure, so a longer one is recognised by two touching pieces. If
    // measure 0 has four beats and a slur on 2 to 3, and measure 1 one on 0 to 1, beat 3 reaches
    // right and beat 0 reaches left, each by slurReach.
    const bool fromPrevious = beat == 0 && measure > 0 && startsAtZero
        && hasSlur(measure - 1, [](const SolfaSlur& slur, int beats) { return slur.toBeat == beats - 1; });
    const bool intoNext = beat == last && measure + 1 < measureCount() && endsAtLast
        && hasSlur(measure + 1, [](const SolfaSlur& slur, int) { return slur.fromBeat == 0; });
    return SolfaSlurLine{startsBefore || fromPrevious, endsAfter || intoNext, fromPrevious ? sizes_.slurReach : 0,
        intoNext ? sizes_.slurReach : 0};
}

QRectF SolfaGridLayout::slurRect(int row, int measure, int beat, double width) const
{
    if (row < 0 || std::size_t(row) >= rows_.size() || rows_[std::size_t(row)].row.verse)
        return {};
    const std::optional<SolfaSlurLine> line = slurLine(measure, rows_[std::size_t(row)].row.voice, beat);
    if (!line)
        return {};
    const QRectF cell = cellRect(row, measure, beat, width);
    const double thickness = std::max(0.07 * sizes_.notes, 1.2);
    // A bar that continues runs to the cell's edge or beyond, so neighbouring beats join without a
    // gap. One that starts here stands 2 clear of the separator, and one that ends here stops 3
    // short of the edge.
    const double left = line->reachesLeft ? cell.left() - line->leftReach
                                          : cell.left() + (beat > 0 ? sizes_.separator : 0) + 2;
    const double right = line->reachesRight ? cell.right() + line->rightReach : cell.right() - 3;
    const double bottom = cell.bottom() - 1;
    // In a cell too narrow for these margins the right edge would pass the left; the max gives
    // width 0 instead.
    return QRectF(QPointF(left, bottom - thickness), QPointF(std::max(left, right), bottom));
}

std::optional<SolfaSlurHit> SolfaGridLayout::slurAt(QPointF point, double width) const
{
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        if (rows_[r].row.verse)
            continue;
        const int voice = rows_[r].row.voice;
        for (int m = 0; m < measureCount(); ++m) {
            for (int b = 0; b < beatCount(m); ++b) {
                const QRectF bar = slurRect(int(r), m, b, width);
                // The thin bar is widened by the tolerance on all sides to make it easier to hit.
                // A null rectangle must be rejected first, as widening it would create a target
                // around the origin.
                if (bar.isNull()
                    || !bar.adjusted(-markTolerance, -markTolerance, markTolerance, markTolerance).contains(point))
                    continue;
                // Where slurs overlap on this beat, the first in the measure's list is the one
                // returned.
                for (const SolfaSlur& slur : system_.measures[std::size_t(m)].slurs)
                    if (slur.voice == voice && slur.fromBeat <= b && b <= slur.toBeat)
                        return SolfaSlurHit{m, slur};
            }
        }
    }
    return std::nullopt;
}

std::optional<SolfaFermataHit> SolfaGridLayout::fermataAt(QPointF point, double width) const
{
    for (int m = 0; m < measureCount(); ++m)
        for (int b = 0; b < beatCount(m); ++b) {
            const QRectF box = fermataRect(m, b, width);
            // Empty boxes are dropped before widening for the same reason as in slurAt; otherwise
            // beats without a fermata would answer near the origin.
            if (!box.isNull()
                && box.adjusted(-markTolerance, -markTolerance, markTolerance, markTolerance).contains(point))
                return SolfaFermataHit{m, b};
        }
    return std::nullopt;
}

QString SolfaGridLayout::cellText(int row, int measure, int beat) const
{
    if (row < 0 || std::size_t(row) >= rows_.size() || measure < 0 || measure >= measureCount())
        return {};
    const SolfaRow& r = rows_[std::size_t(row)].row;
    if (!r.verse)
        return system_.measures[std::size_t(measure)].cell(r.voice, beat);
    return solfaSyllable(system_, r.voice, *r.verse, measure, beat);
}

bool SolfaGridLayout::spills(int row, int measure, int beat) const
{
    if (row < 0 || std::size_t(row) >= rows_.size() || !rows_[std::size_t(row)].row.verse)
        return false;
    // The last beat of a measure may spill whatever the next measure holds; elsewhere the
    // following syllable has to be blank.
    if (beat + 1 >= beatCount(measure))
        return true;
    return cellText(row, measure, beat + 1).trimmed().isEmpty();
}

QList<double> solfaLineWidths(const SolfaDoc& doc, int system, double scale)
{
    QList<double> widths;
    if (system < 0 || std::size_t(system) >= doc.systems.size())
        return widths;
    const SolfaSystem& s = doc.systems[std::size_t(system)];
    const double n = doc.typography.notesSize * 1.3 * scale;
    const double l = doc.typography.lyricsSize * 1.3 * scale;
    const int voices = s.voiceCount(doc.voiceCount());
    const int timeBeats = beatsOfTime(doc.time);
    for (std::size_t m = 0; m < s.measures.size(); ++m) {
        const SolfaMeasure& measure = s.measures[m];
        const int beats = measure.beatCount(timeBeats);
        // One width serves all beats of the measure, set by its widest text and never below 1.7
        // note sizes. Widths are guessed from the number of characters, so no font is measured.
        double b = 1.7 * n;
        for (int j = 0; j < beats; ++j) {
            for (int v = 0; v < voices; ++v)
                b = std::max(b, double(measure.cell(v, j).size()) * n * 0.66);
            for (const auto& [voice, verses] : s.lyrics)
                for (int verse = 0; verse < verses.size(); ++verse)
                    b = std::max(b, double(solfaSyllable(s, voice, verse, int(m), j).size()) * l * 0.58);
            if (const auto chord = measure.chords.find(j); chord != measure.chords.end())
                b = std::max(b, double(chord->second.size()) * n * 0.62);
        }
        // Each beat adds the separator's 0.55 n and 4 of spare room, and each measure its two
        // insets. With n = 20, scale 1 and a widest cell of three characters, b is 39.6, and four
        // beats give 4 x 54.6 + 6 = 224.4.
        widths.append(beats * (b + 0.55 * n + 4) + 6 * scale);
    }
    return widths;
}

} // namespace sorel
