// Sharing systems among A4 pages: the usable height from the margins and the zoom, the header on the first page,
// whole systems only, and a system taller than a page alone on its page.
#include "core/models/solfa/solfa_pagination.h"
#include "core/models/solfa/solfa_grid_layout.h"

#include <gtest/gtest.h>

using namespace sorel;

TEST(SolfaPagination, SystemsFillPagesWholeUnderTheHeader)
{
    struct Case {
        const char* name;
        double usable;
        double header;
        std::vector<double> heights;
        QList<QList<int>> pages;
    };
    const Case cases[] = {
        {"all on one page", 1000, 200, {200, 200, 200, 200}, {{0, 1, 2, 3}}},
        {"exactly full stays", 1000, 200, {400, 400, 100}, {{0, 1}, {2}}},
        {"the header pushes the second system on", 1000, 500, {400, 400, 400}, {{0}, {1, 2}}},
        {"a system taller than a page stands alone", 1000, 100, {300, 1500, 300}, {{0}, {1}, {2}}},
        {"a tall first system stays under the header", 1000, 300, {1200, 300}, {{0}, {1}}},
        {"no systems: one empty page", 1000, 300, {}, {{}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(solfaPaginate(c.usable, c.header, c.heights), c.pages) << c.name;
}

TEST(SolfaPagination, UsableHeightAndBlocksFollowMarginsAndZoom)
{
    EXPECT_DOUBLE_EQ(solfaPageUsableHeight(SolfaMargins{}, 1), 1123 - 64 * 96 / 72.0 - 24);
    EXPECT_DOUBLE_EQ(solfaPageUsableHeight(SolfaMargins::clamped(20, 100, 20, 50), 0.5),
        (1123 - 150 * 96 / 72.0 - 24) * 0.5);
    EXPECT_DOUBLE_EQ(solfaPageUsableHeight(SolfaMargins{}, 2.5), (1123 - 64 * 96 / 72.0 - 24) * 2.5);

    auto doc = SolfaDoc::empty(QStringLiteral("Cantique"), QStringLiteral("4/4"), 4);
    for (int s = 0; s < 11; ++s)
        doc->systems.push_back(doc->systems.front());
    doc->normalized();
    for (double zoom : {0.5, 1.0, 2.5}) {
        SCOPED_TRACE(zoom);
        const double block = 4 * zoom + 34 + SolfaGridLayout::heightOf(*doc, 0, zoom, true) + 18 * zoom;
        EXPECT_DOUBLE_EQ(solfaSystemBlockHeight(*doc, 0, zoom), block);
        // A header as the sheet measures it; its own height is tested where the fonts are.
        const double header = 131.4 * zoom;
        const double usable = solfaPageUsableHeight(doc->margins, zoom);
        const QList<QList<int>> pages = solfaPageSheet(*doc, zoom, header);
        // The first page holds what fits under the header, the others what fits on a whole page.
        const int first = int((usable - header) / block);
        const int perPage = int(usable / block);
        ASSERT_FALSE(pages.isEmpty());
        EXPECT_EQ(pages.front().size(), first);
        for (qsizetype p = 1; p + 1 < pages.size(); ++p)
            EXPECT_EQ(pages[p].size(), perPage) << p;
        int counted = 0;
        for (const QList<int>& page : pages)
            counted += int(page.size());
        EXPECT_EQ(counted, 12);
    }
}
