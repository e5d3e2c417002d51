// The rules of the score list page that need no window: the one catalogue every visit of the page shares, the
// count line, the page kept across a page-size change, where a remembered position brings the list back, and
// which values a facet section shows.
#pragma once

#include "core/models/scores/score_catalog.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace sorel {

class ScoreListMemory;
struct ScoreList;

// The page sizes offered; a remembered size outside them reads as the first.
inline constexpr int scorePageSizes[] = {20, 50, 100};
// The list's margin above the first tile and the gap between tiles, in logical pixels.
inline constexpr double scoreListTopMargin = 8;
inline constexpr double scoreTileGap = 10;

// The last catalogue computed, for every page of the process: computed again only when the list published is
// another one (its revision) or the filters are another object (identity, not content).
class ScoreCatalogCache {
public:
    static ScoreCatalogCache& shared();

    const ScoreCatalog& catalog(const ScoreList& list, const std::shared_ptr<const ScoreFilters>& filters);
    // How many times a catalogue was computed in this process.
    int computations() const { return computations_; }

private:
    std::uint64_t revision_ = 0;
    std::shared_ptr<const ScoreFilters> filters_;
    ScoreCatalog catalog_;
    int computations_ = 0;
};

// "0 résultat", "{de} – {a} sur {n} résultat" or "… résultats", the page clamped to the pages there are.
QString scoreCountText(int matches, int page, int size);
// The page of `size` holding the first score of page `page` of `oldSize`.
int pageAfterSizeChange(int page, int oldSize, int size);
// The page count of `matches` scores (0 for none).
int scorePageCount(int matches, int size);

// Where the list stands when the page is shown again.
struct PendingScroll {
    double offset = 0;
    // The remembered tile's top within the content, when it is on the page shown.
    std::optional<double> top;
    double extent = 0;
};

struct ScoreListRestore {
    int page = 0;
    int pageSize = 20;
    std::optional<QString> selectedId;
    PendingScroll scroll;
    // The tile to bring whole into view after the first frame.
    std::optional<QString> revealId;
};

// The page, size, selection and scroll a visit starts with, from the memory and the matching entries; when the
// remembered score has moved, the memory's page, index and top follow it (not persisted).
ScoreListRestore restoreScoreList(ScoreListMemory& memory, const std::vector<std::shared_ptr<ScoreEntry>>& matching);
// The first scroll offset of the list in a viewport of `height`: the pending offset, moved the least that shows
// the remembered tile whole.
double initialScrollOffset(const std::optional<PendingScroll>& pending, double height);

// What a facet section lists: its visible values filtered by the folded text, five of them unless expanded
// (plus the later ones ticked), and how many more "+ voir plus" would show.
struct FacetSectionRows {
    std::vector<ScoreFacetValue> shown;
    int visible = 0;
    int more = 0;
    // More than five visible values: the toggle is offered.
    bool toggle = false;
};
FacetSectionRows facetSectionRows(const std::vector<ScoreFacetValue>& values, const QStringList& selected,
                                  const QString& foldedFilter, bool expanded);

} // namespace sorel
