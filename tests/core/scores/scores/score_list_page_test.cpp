// The score list page's rules without a window: the count line, the page kept across a size change, where a
// remembered place brings the list back, the first scroll offset, the rows of a facet section and the shared
// catalogue.
#include "core/controllers/scores/score_list_page.h"
#include "core/controllers/scores/score_preferences.h"
#include "core/controllers/scores/scores_controller.h"
#include "core/models/scores/score_entry.h"
#include "core/models/solfa/solfa_doc.h"

#include <gtest/gtest.h>

#include <limits>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// The ids count up from s0, so the number in an id is also its index in the list. The restore
// cases rely on this when they look for s27 at index 27.
std::vector<std::shared_ptr<ScoreEntry>> entries(int count)
{
    std::vector<std::shared_ptr<ScoreEntry>> made;
    for (int i = 0; i < count; ++i) {
        auto entry = std::make_shared<ScoreEntry>();
        entry->id = u"s%1"_s.arg(i);
        entry->doc = SolfaDoc::empty(u"Chant %1"_s.arg(i));
        made.push_back(entry);
    }
    return made;
}

// The first member is the label in lower case, and ticked values are given in that form: "neuf"
// ticks the value labelled "Neuf".
std::vector<ScoreFacetValue> facetValues(const QStringList& labels)
{
    std::vector<ScoreFacetValue> values;
    for (const QString& label : labels)
        values.push_back({label.toLower(), label, 1});
    return values;
}

// Keeps the order of the values, so a comparison of labels also checks the order in which the rows
// are shown.
QStringList labelsOf(const std::vector<ScoreFacetValue>& values)
{
    QStringList labels;
    for (const ScoreFacetValue& value : values)
        labels.append(value.label);
    return labels;
}

} // namespace

TEST(ScoreListPage, CountLineAndPages)
{
    // Pages count from 0, while the text counts scores from 1. Page 3 of 20 starts at 3 * 20 + 1 =
    // 61 and stops at the 65 matches instead of 80; 65 scores need 4 pages. No match gives no
    // range and no page, and both 0 and 1 take the singular.
    const struct {
        int matches, page, size;
        QString text;
        int pages;
    } cases[] = {
        {0, 0, 20, u"0 résultat"_s, 0},
        {1, 0, 20, u"1 – 1 sur 1 résultat"_s, 1},
        {20, 0, 20, u"1 – 20 sur 20 résultats"_s, 1},
        {65, 3, 20, u"61 – 65 sur 65 résultats"_s, 4},
        // A page beyond the last one (after deletions) counts as the last.
        {65, 9, 20, u"61 – 65 sur 65 résultats"_s, 4},
        {120, 1, 50, u"51 – 100 sur 120 résultats"_s, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scoreCountText(c.matches, c.page, c.size), c.text) << c.matches << " " << c.page;
        EXPECT_EQ(scorePageCount(c.matches, c.size), c.pages) << c.matches;
    }
    // The first score of the old page stays on the new one: page 4 of 20 (score 61) is page 2 of 50.
    EXPECT_EQ(pageAfterSizeChange(3, 20, 50), 1);
    // The first score of page 1 of 50 has index 50, and 50 / 20 gives page 2.
    EXPECT_EQ(pageAfterSizeChange(1, 50, 20), 2);
    EXPECT_EQ(pageAfterSizeChange(2, 100, 20), 10);
}

TEST(ScoreListPage, RestoringARememberedPlace)
{
    const auto list = entries(60);
    // The page comes from the index where the score is now: 27 / 20 is page 1, with 27 - 20 = 7
    // tiles before it. At 80 px a tile after the first 8 px its top is 568. The remembered tile
    // stood 400 - 300 = 100 px below the viewport's top edge, so the offset becomes 468.
    struct Case {
        const char* name;
        std::optional<QString> id;
        int index, page, pageSize;
        int wantPage, wantSize;
        // Offset, top and extent, in that order. The offset may be negative here, as 8 - 100 = -92
        // for a score moved to the front; initialScrollOffset raises it to 0.
        PendingScroll scroll;
        std::optional<QString> reveal;
    };
    // Remembered: top 400, offset 300 (the tile 100 px below the viewport's top edge), extent 70.
    const Case cases[] = {
        {"still in its place", u"s27"_s, 27, 1, 20, 1, 20, {300, 400.0, 70}, std::nullopt},
        {"moved to 27 from 5: page 2, the same distance from the top, revealed", u"s27"_s, 5, 0, 20, 1, 20,
         {7 * 80 + 8 - 100, 7 * 80 + 8.0, 70}, u"s27"_s},
        {"moved to the front: the top of page 1, nothing to reveal", u"s0"_s, 12, 0, 20, 0, 20, {8 - 100, 8.0, 70},
         std::nullopt},
        {"no longer listed: the remembered page, no tile", u"gone"_s, 3, 2, 20, 2, 20, {300, std::nullopt, 70},
         std::nullopt},
        {"a size not offered", u"s27"_s, 27, 1, 30, 1, 20, {300, 400.0, 70}, std::nullopt},
        {"a size offered", u"s27"_s, 27, 0, 50, 0, 50, {300, 400.0, 70}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh memory for each case, because restoring a moved score writes its new place back
        // into it.
        ScoreListMemory memory(nullptr);
        memory.id = c.id;
        memory.index = c.index;
        memory.page = c.page;
        memory.pageSize = c.pageSize;
        memory.top = 400;
        memory.offset = 300;
        memory.extent = 70;
        const ScoreListRestore restore = restoreScoreList(memory, list);
        EXPECT_EQ(restore.page, c.wantPage);
        EXPECT_EQ(restore.pageSize, c.wantSize);
        // The remembered id stays selected even when the list no longer holds it.
        EXPECT_EQ(restore.selectedId, c.id);
        EXPECT_EQ(restore.scroll.offset, c.scroll.offset);
        EXPECT_EQ(restore.scroll.top, c.scroll.top);
        EXPECT_EQ(restore.scroll.extent, c.scroll.extent);
        EXPECT_EQ(restore.revealId, c.reveal);
        // Only a moved score has a top other than the remembered 400. A score no longer listed has
        // no top at all and skips these checks.
        if (restore.scroll.top && *restore.scroll.top != 400) {
            EXPECT_EQ(memory.page, c.wantPage) << "the memory follows the moved score";
            EXPECT_EQ(memory.top, *c.scroll.top);
        }
    }
}

TEST(ScoreListPage, FirstOffsetShowsTheRememberedTileWhole)
{
    // With an endless viewport no tile can lie below its bottom edge, so the remembered offset
    // stays as it is.
    const double endless = std::numeric_limits<double>::infinity();
    // A tile already whole in view keeps the offset: 400 to 470 lies within 300 to 800. One below
    // moves it just enough: 760 + 70 - 500 = 330.
    const struct {
        std::optional<PendingScroll> pending;
        double height, offset;
    } cases[] = {
        {std::nullopt, 500, 0},
        {PendingScroll{300, 400.0, 70}, 500, 300},
        {PendingScroll{300, 250.0, 70}, 500, 250},     // above the viewport: its top at the top
        {PendingScroll{300, 760.0, 70}, 500, 330},     // below: its bottom at the bottom
        {PendingScroll{-92, 8.0, 70}, 500, 0},         // never above the content
        {PendingScroll{300, std::nullopt, 70}, 500, 300},
        {PendingScroll{300, 760.0, 70}, endless, 300},
    };
    for (const auto& c : cases)
        EXPECT_EQ(initialScrollOffset(c.pending, c.height), c.offset) << c.height;
}

TEST(ScoreListPage, FacetSectionRows)
{
    const QStringList twelve{u"Un"_s, u"Deux"_s, u"Trois"_s, u"Quatre"_s, u"Cinq"_s, u"Six"_s,
                             u"Sept"_s, u"Huit"_s, u"Neuf"_s, u"Dix"_s, u"Onze"_s, u"Douze"_s};
    // Five rows show while the section is folded, and a ticked value further down is added after
    // them. With the ninth of twelve ticked, six are shown and 12 - 6 = 6 remain.
    const struct {
        const char* name;
        std::vector<ScoreFacetValue> values;
        QStringList selected;
        QString filter;
        bool expanded;
        QStringList shown;
        int more;
        // Stays true when the section is expanded and nothing more is hidden, so that it can be
        // folded again.
        bool toggle;
    } cases[] = {
        {"five: all, no toggle", facetValues(twelve.mid(0, 5)), {}, {}, false, twelve.mid(0, 5), 0, false},
        {"six: five and one more", facetValues(twelve.mid(0, 6)), {}, {}, false, twelve.mid(0, 5), 1, true},
        {"six expanded", facetValues(twelve.mid(0, 6)), {}, {}, true, twelve.mid(0, 6), 0, true},
        {"the ninth of twelve ticked stays shown", facetValues(twelve), {u"neuf"_s}, {}, false,
         twelve.mid(0, 5) + QStringList{u"Neuf"_s}, 6, true},
        {"a filter without accents finds the accented value", facetValues({u"Thème"_s, u"Louange"_s}), {}, u"theme"_s,
         false, {u"Thème"_s}, 0, false},
        {"a filter that matches nothing", facetValues(twelve), {}, u"zz"_s, false, {}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FacetSectionRows rows = facetSectionRows(c.values, c.selected, c.filter, c.expanded);
        EXPECT_EQ(labelsOf(rows.shown), c.shown);
        EXPECT_EQ(rows.more, c.more);
        EXPECT_EQ(rows.toggle, c.toggle);
    }
}

TEST(ScoreListPage, TheSharedCatalogueIsComputedOncePerListAndFilters)
{
    ScoreCatalogCache& cache = ScoreCatalogCache::shared();
    const ScoreList list{entries(3)};
    auto filters = std::make_shared<const ScoreFilters>();
    // The cache is shared by the whole process and other tests may have used it, so the checks
    // count from here and not from zero.
    const int before = cache.computations();
    EXPECT_EQ(cache.catalog(list, filters).entries.size(), 3u);
    EXPECT_EQ(cache.catalog(list, filters).entries.size(), 3u);
    // Two calls with the same list and the same filters object add one computation: the second is
    // answered from the cache.
    EXPECT_EQ(cache.computations(), before + 1);

    // Equal filters in another object, or the same entries published again, are another search.
    cache.catalog(list, std::make_shared<const ScoreFilters>(*filters));
    EXPECT_EQ(cache.computations(), before + 2);
    const ScoreList republished{list.entries};
    // Building a list from the same entries is enough to give it another revision, which is why
    // the next call computes again.
    EXPECT_NE(republished.revision, list.revision);
    cache.catalog(republished, filters);
    EXPECT_EQ(cache.computations(), before + 3);
}
