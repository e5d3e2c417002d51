// The search of the score list: a free-text query, five facets whose values can be ticked (alternatives within a
// facet, all facets together), a sort, the scores or the trash, and pages of results. `ScoreCatalog::compute` is
// a pure function of the list and the filters, run on every keystroke: the folded search keys of an entry are made
// once per version and change time (`foldText`) and kept in a cache keyed by the entry itself, which forgets an entry with it.
#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace sorel {

struct ScoreEntry;

enum class ScoreSort { relevance, number, title, date };
enum class ScoreFacetKind { language, key, time, theme, type };

struct ScoreFilters {
    QString query;
    ScoreSort sort = ScoreSort::relevance;
    bool trash = false;
    // The ticked value keys of each facet, in the order they were ticked; a kind may hold an empty list.
    std::map<ScoreFacetKind, QStringList> selected;

    QStringList of(ScoreFacetKind kind) const;
    // The value taken out of its facet when it was ticked, added at the end otherwise.
    ScoreFilters toggled(ScoreFacetKind kind, const QString& value) const;
    ScoreFilters cleared() const;
    bool hasSelection() const;
};

struct ScoreFacetValue {
    QString value;
    QString label;
    int count = 0;
    bool operator==(const ScoreFacetValue&) const = default;
};

struct ScoreCatalog {
    ScoreFilters filters;
    // The entries of the chosen side (scores or trash) before the query and the facets.
    int total = 0;
    std::vector<std::shared_ptr<ScoreEntry>> entries;
    // For each kind, its values: a value's count is what the search would list were it the only one ticked in
    // its facet.
    std::map<ScoreFacetKind, std::vector<ScoreFacetValue>> facets;

    static ScoreCatalog compute(const std::vector<std::shared_ptr<ScoreEntry>>& entries, const ScoreFilters& filters);
    // The entries of page `page` (clamped to the pages there are) of `size` entries (1 or more).
    std::vector<std::shared_ptr<ScoreEntry>> page(int page, int size) const;
};

// The page buttons around `current` among `count` pages: page numbers from 0, none for a gap.
std::vector<std::optional<int>> pageWindow(int current, int count);

} // namespace sorel
