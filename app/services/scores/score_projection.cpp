/*
 * Lays a score out either as a page broken into rows or as one long line, and feeds the result to
 * the grids that draw it. A new score or view size goes through relayout(), which rebuilds the
 * caches whose keys no longer match, and feedGrids() then passes those caches and the playing beat
 * to the registered grids. Following the music is queued apart from this and ends in a pageMove or
 * lineMove signal, which leaves the scrolling itself to the view.
 */
#include "app/services/scores/score_projection.h"

#include "app/services/scores/solfa_headers.h"
#include "app/services/scores/solfa_system_grid.h"
#include "core/models/solfa/solfa_cell.h"
#include "core/models/solfa/solfa_follow.h"
#include "core/models/solfa/solfa_grid_layout.h"

#include <QMetaObject>
#include <QQuickWindow>

#include <algorithm>

namespace sorel::app {

namespace {

constexpr QRgb paperColour = 0xFFFFFFFF;
// Near-black, as the score's ink.
constexpr QRgb headerInk = 0xFF15181F;

// The two types hold their parts in opposite order: a beat {3, 1, 2}, meaning system 3, measure 1,
// beat 2, becomes SolfaPlace{2, 1, 3}.
std::optional<SolfaPlace> placeOf(const std::optional<ScoreBeat>& beat)
{
    if (!beat)
        return std::nullopt;
    return SolfaPlace{int((*beat)[2]), int((*beat)[1]), int((*beat)[0])};
}

// A scrolling area of a Flickable along one axis.
std::optional<SolfaScrollArea> areaOf(QQuickItem* flick, bool vertical)
{
    if (!flick)
        return std::nullopt;
    // Read by property name, as Qt Quick has no public C++ class for Flickable.
    const char* offset = vertical ? "contentY" : "contentX";
    const char* extent = vertical ? "contentHeight" : "contentWidth";
    const double visible = vertical ? flick->height() : flick->width();
    const double length = flick->property(extent).toDouble();
    // The last value is the farthest offset: 2000 of content in a view of 800 gives 1200, and
    // content shorter than the view gives 0.
    return SolfaScrollArea{flick->property(offset).toDouble(), visible, 0, std::max(0.0, length - visible)};
}

} // namespace

QVariant projectedScoreVariant(const std::optional<ProjectedScore>& score)
{
    if (!score || !score->doc)
        return {};
    return QVariant::fromValue(*score);
}

ScoreProjection::ScoreProjection(QObject* parent)
    : QObject(parent)
{
}

ScoreProjection::~ScoreProjection() = default;

QVariant ScoreProjection::score() const
{
    return projectedScoreVariant(score_);
}

void ScoreProjection::setScore(const QVariant& score)
{
    // A variant of another type, an empty one included, clears the score.
    setProjectedScore(score.metaType() == QMetaType::fromType<ProjectedScore>()
            ? std::optional<ProjectedScore>(score.value<ProjectedScore>())
            : std::nullopt);
}

void ScoreProjection::setProjectedScore(const std::optional<ProjectedScore>& score)
{
    // The old value is kept because both the follower and the beatOnly test below compare it with
    // the new one.
    const std::optional<ProjectedScore> previous = std::move(score_);
    score_ = score && score->doc ? score : std::nullopt;
    std::optional<bool> follow;
    if (score_)
        follow = follower_.observe(previous, *score_);
    else
        follower_.forget();
    // The caches must be current before the grids are fed from them.
    const bool laidOut = relayout();
    // With the same caches only the playing cursors move: the grids' keys are unchanged, so none repaints.
    feedGrids();
    emit scoreChanged();
    // A moving beat arrives as a whole new score, so layoutChanged is held back when the beat is
    // all that differs and nothing was laid out again.
    const bool beatOnly = previous && score_ && previous->id == score_->id && previous->rev == score_->rev
        && previous->doc == score_->doc && previous->mode == score_->mode && previous->zoom == score_->zoom
        && previous->dark == score_->dark && previous->header == score_->header;
    if (laidOut || !beatOnly)
        emit layoutChanged();
    if (follow)
        scheduleFollow(*follow);
}

void ScoreProjection::setViewWidth(double width)
{
    if (width == width_)
        return;
    width_ = width;
    if (relayout())
        feedGrids();
    // Sent even when relayout() reports no change: a width that drops to 0 leaves the caches alone
    // but takes rowCount() to 0.
    emit layoutChanged();
}

void ScoreProjection::setViewHeight(double height)
{
    if (height == height_)
        return;
    height_ = height;
    if (relayout())
        feedGrids();
    emit layoutChanged();
}

void ScoreProjection::setPageArea(QQuickItem* area)
{
    pageArea_ = area;
    emit areasChanged();
}

void ScoreProjection::setPageColumn(QQuickItem* column)
{
    pageColumn_ = column;
    emit areasChanged();
}

void ScoreProjection::setLineArea(QQuickItem* area)
{
    lineArea_ = area;
    emit areasChanged();
}

QColor ScoreProjection::paper() const
{
    return score_ && score_->dark ? scoreDarkColor(QColor(paperColour)) : QColor(paperColour);
}

QColor ScoreProjection::ink() const
{
    return score_ && score_->dark ? scoreDarkColor(QColor(headerInk)) : QColor(headerInk);
}

QString ScoreProjection::keyText() const
{
    return shown() ? scoreProjectionKeyText(*score_->doc) : QString();
}

QString ScoreProjection::author() const
{
    return shown() ? score_->doc->author : QString();
}

int ScoreProjection::rowCount() const
{
    return shown() && !lineMode() && width_ > 0 && page_.doc ? int(page_.doc->systems.size()) : 0;
}

double ScoreProjection::lineWidth() const
{
    double sum = 0;
    for (double w : lineWidths_)
        sum += w;
    // The same 26 * scale goes into lineX0_ in relayout(), so the two must change together.
    // Measures of 100 and 150 at scale 2 give 302.
    return sum + 26 * lineScale_;
}

double ScoreProjection::lineHeight() const
{
    return line_.doc && lineScale_ > 0 ? SolfaGridLayout::heightOf(*line_.doc, 0, lineScale_) : 0;
}

// Brings the cache of the current mode up to date and tells whether anything changed. The other
// mode's cache is left as it is, so switching back can reuse it if its key still matches.
bool ScoreProjection::relayout()
{
    if (!shown()) {
        // Only the first call after the score goes reports a change; later ones find the headline
        // already empty.
        const bool had = !headline_.isEmpty();
        headline_.clear();
        return had;
    }
    // Not laid out before the view has its size: a width of 0 would put every measure in a row of its own.
    if (width_ <= 0)
        return false;
    bool changed = false;
    const ScoreProjectionUnit unit = ScoreProjectionUnit::of(width_, score_->zoom);
    if (unit.unit != unit_.unit || unit.rowWidth != unit_.rowWidth) {
        unit_ = unit;
        changed = true;
    }
    const SolfaDoc& doc = *score_->doc;
    if (score_->mode == ScoreProjectionMode::page) {
        const QString key = scorePageKey(score_->id, score_->rev, unit_.unit, unit_.rowWidth);
        if (key != page_.key || !page_.doc) {
            // The old page is passed in so that untouched rows can keep their revisions; it is
            // replaced only once the new one is complete.
            page_ = rebreakScore(score_->id, score_->rev, score_->doc, unit_.unit, unit_.rowWidth, &page_);
            changed = true;
        }
    } else {
        // The flattened line depends on the score's id and revision alone; sizes belong to the
        // geometry key below.
        const QString key = scoreLineKey(score_->id, score_->rev);
        if (key != line_.key || !line_.doc) {
            line_ = flattenScore(score_->id, score_->rev, doc);
            // Serves as the grid's revision in feedLine(), so a rebuilt line is seen as new.
            ++lineSerial_;
            lineGeometryKey_.clear();
            changed = true;
        }
        const double scale = scoreLineScale(*line_.doc, unit_.unit, height_, score_->header);
        const QString geometryKey = scoreLineGeometryKey(score_->id, score_->rev, scale);
        if (geometryKey != lineGeometryKey_) {
            lineGeometryKey_ = geometryKey;
            lineScale_ = scale;
            lineWidths_ = solfaLineWidths(*line_.doc, 0, scale);
            changed = true;
        }
        // Set outside the key test, since unit_ may have been replaced, with another margin, while
        // the line's scale stayed the same.
        lineX0_ = unit_.margin + 26 * lineScale_;
    }
    // A score that returns after being cleared can match the cached keys, so the empty headline is
    // a cue of its own.
    if (changed || headline_.isEmpty())
        headline_ = SolfaHeaders::headerOf(doc);
    return changed;
}

SolfaGridPalette ScoreProjection::palette() const
{
    SolfaGridPalette palette;
    if (score_ && score_->dark) {
        palette.ink = scoreDarkColor(palette.ink);
        palette.line = scoreDarkColor(palette.line);
        palette.muted = scoreDarkColor(palette.muted);
        palette.accent = scoreDarkColor(palette.accent);
        palette.cursor = scoreDarkColor(palette.cursor);
    }
    return palette;
}

void ScoreProjection::feedGrids()
{
    // feedRow() runs while the map is being walked, so it must not add or remove anchors.
    for (const auto& [index, anchor] : rowAnchors_)
        feedRow(index);
    feedLine();
}

void ScoreProjection::feedRow(int index)
{
    const auto found = rowAnchors_.find(index);
    if (found == rowAnchors_.end() || !found->second.grid)
        return;
    SolfaSystemGrid* grid = found->second.grid;
    // A new layout can have fewer rows than there are anchors still registered; the grids beyond
    // its end are emptied.
    if (!shown() || lineMode() || !page_.doc || index >= int(page_.doc->systems.size())) {
        grid->setDocument(nullptr, 0);
        return;
    }
    // A row the edit did not touch keeps its revision, so its grid keeps its layout and its picture.
    grid->setReadOnly({.doc = page_.doc, .revision = page_.rowRevisions[std::size_t(index)], .system = index,
        .zoom = unit_.unit,
        .showLabels = true, .boldNotes = false, .widths = {}, .palette = palette(),
        .labels = page_.measureLabels.value(index), .typicalNeed = page_.typicalNeed});
    // The beat is given in the score's own systems and has to be translated to the rows as broken
    // for this width.
    const std::optional<ScoreBeat> at = score_->beat ? scoreRowPlace(page_.rowBreaks, *score_->beat) : std::nullopt;
    grid->setPlaying(placeOf(at), page_.doc->tempo);
}

void ScoreProjection::feedLine()
{
    if (!lineGrid_)
        return;
    if (!lineMode() || !line_.doc) {
        lineGrid_->setDocument(nullptr, 0);
        return;
    }
    // The line's only system is its typical one.
    lineGrid_->setReadOnly({.doc = line_.doc, .revision = lineSerial_, .system = 0, .zoom = lineScale_,
        .showLabels = true, .boldNotes = true, .widths = lineWidths_, .palette = palette(),
        .labels = line_.measureLabels, .typicalNeed = std::nullopt});
    const std::optional<ScoreBeat> at = score_->beat ? scoreLinePlace(line_.lineStarts, *score_->beat) : std::nullopt;
    lineGrid_->setPlaying(placeOf(at), line_.doc->tempo);
}

void ScoreProjection::placeRow(int index, QQuickItem* anchor, QQuickItem* grid)
{
    if (!anchor)
        return;
    // An anchor stands for one row at a time: when the view reuses the anchor of row 3 for row 5,
    // entry 3 is dropped before entry 5 is written.
    for (auto it = rowAnchors_.begin(); it != rowAnchors_.end();)
        it = it->second.item == anchor && it->first != index ? rowAnchors_.erase(it) : std::next(it);
    rowAnchors_[index] = {anchor, qobject_cast<SolfaSystemGrid*>(grid)};
    feedRow(index);
}

void ScoreProjection::releaseRow(QQuickItem* anchor)
{
    // Searched by anchor and not by index, since the row may already have been taken over by
    // another anchor, which must stay. Entries whose item is gone are cleared on the way.
    for (auto it = rowAnchors_.begin(); it != rowAnchors_.end();)
        it = it->second.item == anchor || !it->second.item ? rowAnchors_.erase(it) : std::next(it);
}

void ScoreProjection::placeLine(QQuickItem* grid)
{
    // An item of another type, or null, leaves no line grid, and feedLine() then does nothing.
    lineGrid_ = qobject_cast<SolfaSystemGrid*>(grid);
    feedLine();
}

void ScoreProjection::scheduleFollow(bool rowChanged)
{
    // Beats that arrive before the queued call share one scroll, and a row change in one of them
    // is kept: false, true, false gives true.
    pendingFollow_ = pendingFollow_.value_or(false) || rowChanged;
    if (followQueued_)
        return;
    followQueued_ = true;
    // After the bindings of this value have settled and the rows are built: the next turn of the event loop.
    QMetaObject::invokeMethod(this, &ScoreProjection::follow, Qt::QueuedConnection);
}

void ScoreProjection::followNow()
{
    // Uses up the pending request, so a call still queued finds nothing to do unless a new beat
    // has come in.
    follow();
}

void ScoreProjection::follow()
{
    // Cleared before any signal goes out, so that a beat set in response can queue the next call.
    followQueued_ = false;
    if (!pendingFollow_)
        return;
    const bool rowChanged = *pendingFollow_;
    // Consumed before the checks below: a request made while the view is hidden is dropped, not
    // caught up later.
    pendingFollow_.reset();
    if (!shown() || !score_->beat)
        return;
    QQuickItem* area = lineMode() ? lineArea_.data() : pageArea_.data();
    // Nothing happens once the view is no longer shown.
    if (!area || !area->window() || !area->isVisible())
        return;
    if (lineMode())
        followLine();
    else
        followPage(rowChanged);
}

void ScoreProjection::followPage(bool rowChanged)
{
    // The rows' places and the column's extent as the next frame lays them out.
    if (pageColumn_)
        pageColumn_->ensurePolished();
    // The beat and the page area can be read without a test here because follow() has checked
    // both.
    const std::optional<ScoreBeat> at = scoreRowPlace(page_.rowBreaks, *score_->beat);
    std::optional<ScorePageBeat> placed;
    if (at) {
        const int row = int((*at)[0]);
        const auto anchor = rowAnchors_.find(row);
        if (anchor != rowAnchors_.end() && anchor->second.item && row < int(page_.doc->systems.size())) {
            const SolfaSystem& system = page_.doc->systems[std::size_t(row)];
            const int measure = int((*at)[1]);
            const bool last = measure == int(system.measures.size()) - 1;
            // Beats are counted for the row's last measure only. With 4 beats and the playing one
            // at index 1, 4 - 1 = 3 are left, the current one included; in earlier measures n is 0
            // and the difference says nothing.
            const int n = last ? system.measures.back().beatCount(beatsOfTime(page_.doc->time)) : 0;
            const auto next = rowAnchors_.find(row + 1);
            placed = ScorePageBeat{row, last, n - int((*at)[2]), next != rowAnchors_.end() && next->second.item};
        }
    }
    // Called even when the beat has no registered row, so the follower, not this function, decides
    // what a missing place means.
    const ScoreFollowStep step = follower_.page(placed, rowChanged, score_->doc->tempo);
    if (step.kind != ScoreFollowStep::Kind::reveal)
        return;
    auto* content = pageArea_->property("contentItem").value<QQuickItem*>();
    const auto span = [&](int row) -> std::optional<SolfaSystemSpan> {
        const auto found = rowAnchors_.find(row);
        if (found == rowAnchors_.end() || !found->second.item)
            return std::nullopt;
        QQuickItem* item = found->second.item;
        // Scroll offsets are measured in the content item, while y() is relative to the row's
        // parent, so the top is mapped whenever the content item is known.
        const double top = content ? item->mapToItem(content, QPointF(0, 0)).y() : item->y();
        return SolfaSystemSpan{top, top + item->height()};
    };
    const SolfaScrollMove move =
        solfaRevealSystems(areaOf(pageArea_, true), span(step.firstRow), span(step.lastRow), step.durationMs);
    // A jump is sent as a move of 0 ms, so the view needs only one signal for both kinds.
    if (move.kind != SolfaScrollMove::Kind::stay)
        emit pageMove(move.target, move.kind == SolfaScrollMove::Kind::jump ? 0 : move.durationMs);
}

void ScoreProjection::followLine()
{
    // Comes before the early returns, so the follower gets the tempo even when the beat has no
    // place on the line.
    follower_.line(score_->doc->tempo);
    if (!line_.doc)
        return;
    const std::optional<ScoreBeat> at = scoreLinePlace(line_.lineStarts, *score_->beat);
    if (!at)
        return;
    const std::optional<ScoreLineSpan> span = scoreLineSpan(lineWidths_, lineX0_, int((*at)[1]));
    if (!span)
        return;
    // The second argument is true on the first beat of a measure.
    const SolfaScrollMove move =
        solfaFollowLine(areaOf(lineArea_, false), (*at)[2] == 0, span->left, span->right, span->nextWidth);
    if (move.kind != SolfaScrollMove::Kind::stay)
        emit lineMove(move.target, move.kind == SolfaScrollMove::Kind::jump ? 0 : move.durationMs);
}

} // namespace sorel::app

#include "moc_score_projection.cpp"
