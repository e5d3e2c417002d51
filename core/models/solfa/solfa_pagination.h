// How the page sheet shares a score's systems among A4 pages, counted from heights alone (nothing is built): the
// usable page height from the margins, the sheet header on the first page, each system's block (system header,
// gap, grid, gap). A system is never split: one taller than a page stands alone on its page, which then grows.
#pragma once

#include "core/models/solfa/solfa_doc.h"

#include <QList>

#include <vector>

namespace sorel {

// An A4 page at 96 per inch, in logical pixels at zoom 1.
inline constexpr double solfaPageWidth = 794;
inline constexpr double solfaPageHeight = 1123;
// The system header above each grid.
inline constexpr double solfaSystemHeaderHeight = 34;

// (1123 - (top + bottom margins) x 96 / 72 - 24) x zoom: the 24 leave room for the page number.
double solfaPageUsableHeight(const SolfaMargins& margins, double zoom);
// 4 x zoom + the system header + the editing grid's height + 18 x zoom.
double solfaSystemBlockHeight(const SolfaDoc& doc, int system, double zoom);

// The systems of each page, in order: the first page starts `firstUsed` high (the sheet header); a page that holds
// a system takes the next one only while it fits within `usable`.
QList<QList<int>> solfaPaginate(double usable, double firstUsed, const std::vector<double>& blockHeights);
// The page sheet of a score at `zoom` under a sheet header `headerHeight` high.
QList<QList<int>> solfaPageSheet(const SolfaDoc& doc, double zoom, double headerHeight);

} // namespace sorel
