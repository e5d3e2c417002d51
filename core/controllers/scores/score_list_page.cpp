/*
 * Does the arithmetic and caching behind the paged score list: the filtered catalogue, page counts
 * and their text, the place to return to, and the rows of a filter section. Apart from the cache,
 * the functions keep no state; restoreScoreList works on the memory its caller passes in. Its
 * result holds the scroll data that initialScrollOffset turns into an offset once the viewport's
 * height is known.
 */
#include "core/controllers/scores/score_list_page.h"

#include "core/app/translations.h"
#include "core/controllers/scores/score_preferences.h"
#include "core/controllers/scores/scores_controller.h"
#include "core/models/scores/score_entry.h"
#include "core/models/search/fold_text.h"

#include <algorithm>
#include <cmath>

namespace sorel {

ScoreCatalogCache& ScoreCatalogCache::shared()
{
    static ScoreCatalogCache cache;
    return cache;
}

const ScoreCatalog& ScoreCatalogCache::catalog(const ScoreList& list,
                                               const std::shared_ptr<const ScoreFilters>& filters)
{
    // Filters are compared by pointer, so an equal set in a new object is computed again, and
    // changing a set in place would go unnoticed. Keeping the pointer in filters_ also stops its
    // address from being reused.
    if (list.revision == revision_ && filters == filters_)
        return catalog_;
    catalog_ = ScoreCatalog::compute(list.entries, filters ? *filters : ScoreFilters{});
    revision_ = list.revision;
    filters_ = filters;
    ++computations_;
    return catalog_;
}

int scorePageCount(int matches, int size)
{
    // Rounds up: 21 matches by 10 give 30 / 10 = 3 pages.
    return size > 0 && matches > 0 ? (matches + size - 1) / size : 0;
}

QString scoreCountText(int matches, int page, int size)
{
    if (matches <= 0 || size <= 0)
        return sorel::tr(QStringLiteral("0 résultat"));
    // A page past the end counts as the last one: 23 matches by 10 on page 7 give page 2, shown as
    // 21 to 23.
    const int current = std::clamp(page, 0, std::max(scorePageCount(matches, size), 1) - 1);
    const int from = current * size + 1;
    const int to = std::min(current * size + size, matches);
    const TrArgs values{{QStringLiteral("de"), from}, {QStringLiteral("a"), to}, {QStringLiteral("n"), matches}};
    return matches == 1 ? sorel::tr(QStringLiteral("{de} – {a} sur {n} résultat"), values)
                        : sorel::tr(QStringLiteral("{de} – {a} sur {n} résultats"), values);
}

int pageAfterSizeChange(int page, int oldSize, int size)
{
    // Keeps the page's first score in view: page 3 of 20 starts at index 60, which is on page 1
    // when pages hold 50.
    return size > 0 ? oldSize * std::max(page, 0) / size : 0;
}

ScoreListRestore restoreScoreList(ScoreListMemory& memory, const std::vector<std::shared_ptr<ScoreEntry>>& matching)
{
    ScoreListRestore restore;
    const bool offered = std::find(std::begin(scorePageSizes), std::end(scorePageSizes), memory.pageSize)
                         != std::end(scorePageSizes);
    // A remembered size that is not among those offered falls back to the first.
    restore.pageSize = offered ? memory.pageSize : scorePageSizes[0];
    restore.selectedId = memory.id;
    int found = -1;
    if (memory.id) {
        const auto at = std::find_if(matching.begin(), matching.end(),
                                     [&](const auto& entry) { return entry->id == *memory.id; });
        if (at != matching.end())
            found = int(at - matching.begin());
    }
    const int size = restore.pageSize;
    if (found >= 0 && found != memory.index) {
        // The score moved since: its new page, placed where it stood in the viewport.
        restore.page = found / size;
        const int row = found % size;
        const double top = row == 0 ? scoreListTopMargin : row * (memory.extent + scoreTileGap) + scoreListTopMargin;
        // Keeps the tile's distance from the viewport's top edge. A tile at 500 with the list
        // scrolled to 400 stood 100 down, so a new top of 300 gives an offset of 200.
        restore.scroll = {top - (memory.top - memory.offset), top, memory.extent};
        if (row != 0)
            restore.revealId = memory.id;
        memory.page = restore.page;
        memory.index = found;
        memory.top = top;
        return restore;
    }
    restore.page = memory.page;
    restore.scroll.offset = memory.offset;
    restore.scroll.extent = memory.extent;
    // The tile's top is passed on only if the score is on the restored page; otherwise there is no
    // tile to bring into view.
    if (found >= 0 && found / size == memory.page)
        restore.scroll.top = memory.top;
    return restore;
}

double initialScrollOffset(const std::optional<PendingScroll>& pending, double height)
{
    if (!pending)
        return 0;
    double offset = pending->offset;
    // Moves as little as needed to show the whole tile: at height 600 and offset 0, a tile at 700
    // of extent 100 gives 200. With an unbounded height the offset is kept.
    if (pending->top && std::isfinite(height)) {
        const double top = *pending->top;
        if (top < offset)
            offset = top;
        else if (top + pending->extent > offset + height)
            offset = top + pending->extent - height;
    }
    return std::max(offset, 0.0);
}

FacetSectionRows facetSectionRows(const std::vector<ScoreFacetValue>& values, const QStringList& selected,
                                  const QString& foldedFilter, bool expanded)
{
    constexpr int collapsed = 5;
    std::vector<ScoreFacetValue> visible;
    for (const ScoreFacetValue& value : values) {
        if (foldedFilter.isEmpty() || foldText(value.label).contains(foldedFilter))
            visible.push_back(value);
    }
    FacetSectionRows rows;
    rows.visible = int(visible.size());
    rows.toggle = rows.visible > collapsed;
    if (expanded || !rows.toggle) {
        rows.shown = std::move(visible);
        return rows;
    }
    // Selected values stay listed even when collapsed, so they can still be unticked: of 8 values
    // with the seventh selected, 6 are shown and 2 counted as more.
    for (int i = 0; i < rows.visible; ++i) {
        if (i < collapsed || selected.contains(visible[std::size_t(i)].value))
            rows.shown.push_back(visible[std::size_t(i)]);
    }
    rows.more = rows.visible - int(rows.shown.size());
    return rows;
}

} // namespace sorel
