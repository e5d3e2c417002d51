/*
 * Keeps a window over the source rows; a moved bound refilters first and is announced afterwards.
 */
#include "app/services/scores/score_sheet_range.h"

namespace sorel::app {

void ScoreSheetRange::setFirst(int first)
{
    if (first == first_)
        return;
    first_ = first;
    invalidateRowsFilter();
    emit rangeChanged();
}

void ScoreSheetRange::setCount(int count)
{
    if (count == count_)
        return;
    count_ = count;
    invalidateRowsFilter();
    emit rangeChanged();
}

bool ScoreSheetRange::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    // With first 4 and count 3, rows 4, 5 and 6 pass; count 0 passes none.
    return sourceRow >= first_ && sourceRow < first_ + count_;
}

} // namespace sorel::app

#include "moc_score_sheet_range.cpp"
