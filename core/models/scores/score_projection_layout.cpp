/*
 * Turns a score into the two shapes a projection shows, rows of a given width or one long line,
 * and steers the view along the played beat. `ScoreProjectionUnit` gives the scale; `rebreakScore`
 * or `flattenScore` builds a new document along with the indexes that `scoreRowPlace` or
 * `scoreLinePlace` then use to move a beat into it. `ScoreFollower` holds the only state kept
 * between beats: `observe` says whether a new value is followed, then `page` or `line` makes the
 * step. The layout functions leave the source score untouched, and a re-break can borrow rows from
 * the layout before it.
 */
#include "core/models/scores/score_projection_layout.h"

#include "core/models/solfa/solfa_cell.h"
#include "core/models/solfa/solfa_follow.h"
#include "core/models/solfa/solfa_grid_layout.h"
#include "core/models/solfa/solfa_layout.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace sorel {

namespace {

// A page row takes measures whose natural widths add up to at most w / 0.85; the grid shares the row among them.
constexpr double rowShare = 0.85;

// Keys and the reuse test in `rebreakScore` both compare units through this text, so two units
// that differ only beyond the third decimal count as the same.
QString threeDecimals(double value)
{
    return QString::number(value, 'f', 3);
}

// The syllables of measures [from, to) of every verse of every voice.
std::map<int, SolfaVerses> lyricsOf(const SolfaSystem& system, int from, int to)
{
    std::map<int, SolfaVerses> out;
    for (const auto& [voice, verses] : system.lyrics) {
        SolfaVerses piece;
        for (const QList<QStringList>& verse : verses) {
            // A verse may have fewer measures than its system. With 5 measures, the piece [4, 8)
            // gets one and the piece [8, 12) an empty list, which is still appended so that later
            // verses keep their index.
            const int end = std::min(to, int(verse.size()));
            piece.append(from < end ? verse.mid(from, end - from) : QList<QStringList>());
        }
        out[voice] = std::move(piece);
    }
    return out;
}

// The fields a laid-out copy of the score keeps, whatever its mode.
SolfaDoc sharedFields(const SolfaDoc& doc)
{
    SolfaDoc out(doc.time, doc.voiceNames);
    out.title = doc.title;
    out.info = doc.info;
    out.key = doc.key;
    out.voiceOctaves = doc.voiceOctaves;
    out.transpose = doc.transpose;
    out.typography = doc.typography;
    out.tempo = doc.tempo;
    return out;
}

} // namespace

ScoreProjectionUnit ScoreProjectionUnit::of(double width, double zoom)
{
    ScoreProjectionUnit out;
    // A width of 2200 at zoom 1 gives unit 2, margin 80 and a row width of 2200 − 160 − 52 = 1988.
    out.unit = std::max(0.0, width) / 1100 * std::clamp(zoom, 0.4, 3.0);
    out.margin = 40 * out.unit;
    out.rowWidth = std::max(0.0, width) - 2 * out.margin - 26 * out.unit;
    return out;
}

QString scoreProjectionKeyText(const SolfaDoc& doc)
{
    return QStringLiteral("Do = ") + doc.soundingKey() + QStringLiteral("   ") + doc.time;
}

QColor scoreDarkColor(const QColor& colour)
{
    const double r = colour.red();
    const double g = colour.green();
    const double b = colour.blue();
    const auto channel = [](double value) { return int(std::lround(std::clamp(value, 0.0, 255.0))); };
    // The factors of each channel add up to −1, so a grey v becomes 255 − v: white turns black and
    // black white. Pure red gives (401, 146, 146) before clamping, hence (255, 146, 146).
    return QColor(channel(0.574 * r - 1.43 * g - 0.144 * b + 255), channel(-0.426 * r - 0.43 * g - 0.144 * b + 255),
        channel(-0.426 * r - 1.43 * g + 0.856 * b + 255), colour.alpha());
}

QString scorePageKey(const QString& id, std::int64_t rev, double unit, double rowWidth)
{
    return id + u'|' + QString::number(rev) + u'|' + threeDecimals(unit) + u'|'
        + QString::number(std::llround(rowWidth));
}

ScorePageLayout rebreakScore(const QString& id, std::int64_t rev, std::shared_ptr<const SolfaDoc> score, double unit,
    double rowWidth, const ScorePageLayout* previous)
{
    const SolfaDoc& doc = *score;
    ScorePageLayout out;
    out.key = scorePageKey(id, rev, unit, rowWidth);
    out.id = id;
    out.unit = unit;
    out.rowWidth = rowWidth;
    // `doc` refers to the score itself, not to the pointer, so it stays valid after this move:
    // `out.source` now keeps the score alive.
    out.source = std::move(score);
    auto broken = std::make_shared<SolfaDoc>(sharedFields(doc));
    broken->author = doc.author;
    broken->choir = doc.choir;
    broken->footer = doc.footer;
    broken->mesPerSys = doc.mesPerSys;
    broken->sharpSuffix = doc.sharpSuffix;
    broken->brace = doc.brace;
    // `broken` has its own fields but no systems yet, so the heads compare before any row is
    // added. The size test keeps the `rowNeeds` lookups below within range.
    const bool lends = previous && previous->doc && previous->source && previous->id == id
        && threeDecimals(previous->unit) == threeDecimals(unit)
        && std::llround(previous->rowWidth) == std::llround(rowWidth)
        && previous->rowNeeds.size() == previous->doc->systems.size()
        && previous->doc->headJson() == broken->headJson();
    // Per row: lent by `previous`, or broken here (its need measured below).
    std::vector<bool> lent;

    for (int s = 0; s < int(doc.systems.size()); ++s) {
        const SolfaSystem& system = doc.systems[std::size_t(s)];
        // The first row must match too. If an edit makes system 0 take 3 rows instead of 2, system
        // 1 moves from row 2 to row 3 and is broken afresh even though it did not change.
        if (lends && s < int(previous->source->systems.size()) && previous->rowBreaks[std::size_t(s)].firstRow
                == int(broken->systems.size()) && previous->source->systems[std::size_t(s)] == system) {
            const ScoreRowBreak& was = previous->rowBreaks[std::size_t(s)];
            out.rowBreaks.push_back(was);
            for (int j = 0; j < int(was.cuts.size()); ++j) {
                broken->systems.push_back(previous->doc->systems[std::size_t(was.firstRow + j)]);
                out.rowNeeds.push_back(previous->rowNeeds[std::size_t(was.firstRow + j)]);
                lent.push_back(true);
            }
            continue;
        }
        const QList<double> widths = solfaLineWidths(doc, s, unit);
        double total = 0;
        for (double w : widths)
            total += rowShare * w;
        QList<int> cuts{0};
        if (total > rowWidth) {
            double sum = 0;
            for (int k = 0; k < int(widths.size()); ++k) {
                const double d = rowShare * widths[k];
                // With a row width of 1000 and three measures of 500, each counts 425: two make
                // 850, the third would make 1275, so the cuts are {0, 2}. The test on the last cut
                // matters at measure 0, where a measure too wide by itself must not add a second
                // cut at 0.
                if (sum + d > rowWidth && cuts.last() < k) {
                    cuts.append(k);
                    sum = 0;
                }
                sum += d;
            }
        }
        out.rowBreaks.push_back({int(broken->systems.size()), cuts});
        // The zeros hold the places of needs measured after the loop, because `solfaSystemNeed`
        // works on the finished document. `rowNeeds`, `lent` and `broken->systems` must grow by
        // the same count for each system.
        out.rowNeeds.resize(out.rowNeeds.size() + std::size_t(cuts.size()), 0);
        lent.resize(lent.size() + std::size_t(cuts.size()), false);
        if (cuts.size() == 1) {
            broken->systems.push_back(system);
            continue;
        }
        const int count = int(system.measures.size());
        for (int j = 0; j < int(cuts.size()); ++j) {
            const int from = cuts[j];
            // Cuts {0, 2} in a system of 3 measures give the pieces [0, 2) and [2, 3).
            const int to = j + 1 < int(cuts.size()) ? cuts[j + 1] : count;
            SolfaSystem piece;
            piece.id = system.id + u'#' + QString::number(j);
            piece.measures.assign(system.measures.begin() + from, system.measures.begin() + to);
            piece.lyrics = lyricsOf(system, from, to);
            piece.voices = system.voices;
            piece.verseStyles = system.verseStyles;
            piece.lyricsAbove = system.lyricsAbove;
            piece.endMarker = to == count ? system.endMarker : QString();
            broken->systems.push_back(std::move(piece));
        }
    }
    out.measureLabels = broken->measureLabels();
    for (std::size_t r = 0; r < lent.size(); ++r)
        if (!lent[r])
            out.rowNeeds[r] = solfaSystemNeed(*broken, int(r));
    // The median, as `solfaTypicalSystemNeed` takes it.
    if (!out.rowNeeds.empty()) {
        // Sorts a copy, since `rowNeeds` has to stay in row order for the next re-break. With an
        // even count the upper middle is taken: 10, 20, 30, 40 gives 30.
        std::vector<double> needs = out.rowNeeds;
        std::sort(needs.begin(), needs.end());
        out.typicalNeed = needs[needs.size() / 2];
    }
    const std::size_t rows = lent.size();
    out.generation = previous ? previous->generation + 1 : 0;
    out.rowRevisions.assign(rows, out.generation);
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t before = previous ? previous->rowRevisions.size() : 0;
        // A lent row has the same index in both layouts, so `r` serves for both, and `lent[r]`
        // implies that `previous` is set. The last row of either layout gets the new generation,
        // as does every row when the typical need changes.
        if (lent[r] && r + 1 < rows && r + 1 < before && previous->typicalNeed == out.typicalNeed
            && previous->measureLabels.value(qsizetype(r)) == out.measureLabels.value(qsizetype(r)))
            out.rowRevisions[r] = previous->rowRevisions[r];
    }
    out.doc = std::move(broken);
    return out;
}

QString scoreLineKey(const QString& id, std::int64_t rev)
{
    return id + u'|' + QString::number(rev);
}

ScoreLineLayout flattenScore(const QString& id, std::int64_t rev, const SolfaDoc& doc)
{
    ScoreLineLayout out;
    out.key = scoreLineKey(id, rev);
    auto flat = std::make_shared<SolfaDoc>(sharedFields(doc));
    const int timeBeats = beatsOfTime(doc.time);

    SolfaSystem line;
    std::map<int, SolfaVerses>& merged = line.lyrics;
    // Empty syllables for the measures [from, to) of the line.
    const auto fill = [&](QList<QStringList>& row, int to) {
        // The number of empty syllables comes from the measure at the same index on the line, so
        // the line must already hold every measure up to `to`.
        while (int(row.size()) < to)
            row.append(QStringList(line.measures[row.size()].beatCount(timeBeats)));
    };
    for (const SolfaSystem& system : doc.systems) {
        const int before = int(line.measures.size());
        out.lineStarts.append(before);
        // The measures go in before the lyrics because `fill` looks them up. `before` keeps the
        // index where this system starts.
        line.measures.insert(line.measures.end(), system.measures.begin(), system.measures.end());
        for (const auto& [voice, verses] : system.lyrics) {
            SolfaVerses& rows = merged[voice];
            for (int j = 0; j < int(verses.size()); ++j) {
                // A verse row first met in a later system starts with empty measures: if 3
                // measures came before, its first syllables land under measure 3.
                if (j >= int(rows.size())) {
                    rows.append(QList<QStringList>());
                    fill(rows.last(), before);
                }
                // A row shorter than its system (or longer) is fitted to the measures it lies under.
                fill(rows[j], before);
                rows[j].append(verses[j].mid(0, int(system.measures.size())));
            }
        }
        // Pads the rows this system lacks or leaves short, so after each system every row has
        // exactly one entry per measure of the line.
        for (auto& [voice, rows] : merged)
            for (QList<QStringList>& row : rows)
                fill(row, int(line.measures.size()));
    }
    for (const auto& [voice, rows] : merged) {
        QList<SolfaVerseStyle> styles;
        for (int j = 0; j < int(rows.size()); ++j) {
            SolfaVerseStyle style;
            for (const SolfaSystem& system : doc.systems) {
                const SolfaVerseStyle own = system.verseStyle(voice, j);
                // Only a label or bold makes a style count; a row for which no system sets either
                // gets the default style.
                if (own.label || own.bold) {
                    style = own;
                    break;
                }
            }
            styles.append(style);
        }
        line.verseStyles[voice] = styles;
    }
    // At least 1, even for a score without measures.
    flat->mesPerSys = std::max(int(line.measures.size()), 1);
    flat->systems.push_back(std::move(line));
    out.measureLabels = flat->measureLabels().value(0);
    out.doc = std::move(flat);
    return out;
}

double scoreLineScale(const SolfaDoc& line, double unit, double height, bool header)
{
    double scale = 2.4 * unit;
    const double h = SolfaGridLayout::heightOf(line, 0, scale);
    // With unit 1, height 500 and a header, 426 is left and the grid may take 383.4. A grid 500
    // high at scale 2.4 brings the scale to 2.4 × 383.4 / 500, about 1.84.
    const double e = height - (header ? 50 * unit : 0) - 24 * unit;
    if (e > 0 && h > 0.9 * e)
        scale *= 0.9 * e / h;
    return scale;
}

QString scoreLineGeometryKey(const QString& id, std::int64_t rev, double scale)
{
    return scoreLineKey(id, rev) + u'|' + threeDecimals(scale);
}

std::optional<ScoreBeat> scoreRowPlace(const std::vector<ScoreRowBreak>& rowBreaks, const ScoreBeat& beat)
{
    const auto [sys, meas, b] = beat;
    if (sys < 0 || sys >= std::int64_t(rowBreaks.size()))
        return std::nullopt;
    const ScoreRowBreak& breaks = rowBreaks[std::size_t(sys)];
    int i = -1;
    // Finds the last cut at or before the measure. With first row 3 and cuts {0, 2, 5}, measure 4
    // falls under cut 2 and becomes row 4, measure 2. A negative measure passes no cut and gives
    // none.
    for (int k = 0; k < int(breaks.cuts.size()) && breaks.cuts[k] <= meas; ++k)
        i = k;
    if (i < 0)
        return std::nullopt;
    return ScoreBeat{breaks.firstRow + i, meas - breaks.cuts[i], b};
}

std::optional<ScoreBeat> scoreLinePlace(const QList<int>& lineStarts, const ScoreBeat& beat)
{
    const auto [sys, meas, b] = beat;
    if (sys < 0 || sys >= std::int64_t(lineStarts.size()))
        return std::nullopt;
    // With line starts {0, 4}, measure 2 of system 1 is measure 6 on the line.
    return ScoreBeat{0, lineStarts[int(sys)] + meas, b};
}

std::optional<ScoreLineSpan> scoreLineSpan(const QList<double>& widths, double x0, int measure)
{
    if (measure < 0 || measure >= int(widths.size()))
        return std::nullopt;
    ScoreLineSpan out;
    out.left = x0;
    // Widths {100, 120, 80} from x0 = 30 give measure 1 the span 130 to 250, with a next width of
    // 80.
    for (int k = 0; k < measure; ++k)
        out.left += widths[k];
    out.right = out.left + widths[measure];
    out.nextWidth = measure + 1 < int(widths.size()) ? widths[measure + 1] : 0;
    return out;
}

// The default clock is steady, so setting the computer's time does not distort the learned period.
ScoreFollower::ScoreFollower(Now now)
    : now_(now ? std::move(now) : Now([] {
        return std::int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch()).count());
    }))
{
}

std::optional<bool> ScoreFollower::observe(const std::optional<ProjectedScore>& previous, const ProjectedScore& next)
{
    // A stop, or another document, ends the play whose period was learned.
    if (!next.beat || (previous && (previous->id != next.id || previous->rev != next.rev)))
        forget();
    if (!next.beat)
        return std::nullopt;
    if (!previous)
        return true;
    if (previous->beat == next.beat && previous->mode == next.mode && previous->zoom == next.zoom)
        return std::nullopt;
    // Going from one beat to another in the same system answers false, as does a change of zoom
    // alone: the value is followed, but without the row-changed flag.
    return !previous->beat || (*previous->beat)[0] != (*next.beat)[0];
}

void ScoreFollower::forget()
{
    // `lastRow_` is kept. After a stop, `observe` sets the row-changed flag for the next beat, so
    // `page` reveals the row even if it is the same one.
    beatPeriod_.reset();
    nextRevealedRow_.reset();
    stepAt_.reset();
}

double ScoreFollower::tick(int tempo)
{
    const std::int64_t at = now_();
    // The first step after `forget`, or one after a pause of 4 seconds or more, only starts the
    // clock; the period then comes from the tempo.
    if (!stepAt_ || at - *stepAt_ >= staleMs) {
        beatPeriod_.reset();
        nextRevealedRow_.reset();
    } else if (const double x = double(at - *stepAt_) / 1000.0; x > 0.12) {
        // Gaps of 0.12 s or less are not learned from. Others are smoothed: a period of 0.5 s and
        // a gap of 0.6 s give 0.3 + 0.24 = 0.54 s.
        beatPeriod_ = beatPeriod_ ? 0.6 * *beatPeriod_ + 0.4 * x : x;
    }
    stepAt_ = at;
    // The result is in seconds per beat: tempo 120 gives 0.5, and a tempo of 0 is raised to 30 and
    // gives 2.
    return beatPeriod_.value_or(60.0 / std::clamp(tempo, 30, 240));
}

ScoreFollowStep ScoreFollower::page(const std::optional<ScorePageBeat>& at, bool rowChanged, int tempo)
{
    // Must come before the test of `at`, so that the clock also advances on beats whose row is not
    // placed.
    const double period = tick(tempo);
    if (!at)
        return {};
    const int r = at->row;
    ScoreFollowStep step;
    if (rowChanged || r != lastRow_)
        step = {ScoreFollowStep::Kind::reveal, r, r, rowRevealMs};
    lastRow_ = r;
    // Happens once per row, as `nextRevealedRow_` remembers it. While the row below is not placed
    // nothing is remembered, so a later beat of the same measure can still bring it in. `lastRow_`
    // stays at `r`, so entering the next row asks for a reveal of its own.
    if (at->lastMeasure && nextRevealedRow_ != r && at->nextPlaced) {
        nextRevealedRow_ = r;
        // The next row comes into view during the beats left in the row; it supersedes revealing the row alone,
        // which it also shows.
        step = {ScoreFollowStep::Kind::reveal, r, r + 1, solfaRevealDuration(at->beatsLeft, period)};
    }
    return step;
}

ScoreFollowStep ScoreFollower::line(int tempo)
{
    // The period is not used here, but learning it keeps it ready for `page` if the mode changes
    // during play.
    tick(tempo);
    return {ScoreFollowStep::Kind::followLine, 0, 0, 0};
}

} // namespace sorel
