/*
 * Adds up heights to decide which systems share a page: every system's block is measured first,
 * then the blocks are dealt out in order against the usable height.
 */
#include "core/models/solfa/solfa_pagination.h"

#include "core/models/solfa/solfa_grid_layout.h"

namespace sorel {

double solfaPageUsableHeight(const SolfaMargins& margins, double zoom)
{
    // Margins of 54 and 54 take 108 x 96 / 72 = 144, which leaves 955 at zoom 1.
    return (solfaPageHeight - (margins.top + margins.bottom) * 96 / 72 - 24) * zoom;
}

double solfaSystemBlockHeight(const SolfaDoc& doc, int system, double zoom)
{
    return 4 * zoom + solfaSystemHeaderHeight + SolfaGridLayout::heightOf(doc, system, zoom, true) + 18 * zoom;
}

QList<QList<int>> solfaPaginate(double usable, double firstUsed, const std::vector<double>& blockHeights)
{
    QList<QList<int>> pages{{}};
    double used = firstUsed;
    for (std::size_t i = 0; i < blockHeights.size(); ++i) {
        const double h = blockHeights[i];
        // An empty page accepts any block, so no blank page arises. With 100 usable, 30 already
        // used and blocks of 50, 40 and 120, each block gets its own page.
        if (!pages.back().isEmpty() && used + h > usable) {
            pages.append(QList<int>{});
            used = 0;
        }
        pages.back().append(int(i));
        used += h;
    }
    return pages;
}

QList<QList<int>> solfaPageSheet(const SolfaDoc& doc, double zoom, double headerHeight)
{
    std::vector<double> heights;
    for (std::size_t s = 0; s < doc.systems.size(); ++s)
        heights.push_back(solfaSystemBlockHeight(doc, int(s), zoom));
    return solfaPaginate(solfaPageUsableHeight(doc.margins, zoom), headerHeight, heights);
}

} // namespace sorel
