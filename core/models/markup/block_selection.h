// Where a selection of a reading view falls among the blocks it shows (verses, paragraphs): the view reports only
// the selected plain text, so the text is found again in what the view lays out, in the view's order.
#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace sorel {

// One block of a reading view: a prefix that is shown but never taken (a verse number and its space), then its text.
struct SelectionBlock {
    QString prefix;
    QString text;
};

// Lays `before`, every block's prefix and text, and `after` out as one text and finds the first occurrence of
// `selection` in it: for every block whose text (prefix excluded) it overlaps, the block's index and the part of
// its text that is selected. An empty list for an empty selection; none when the selection is not found.
std::optional<QList<std::pair<qsizetype, QString>>> selectedBlockParts(const QString& selection,
                                                                       const QList<SelectionBlock>& blocks,
                                                                       const QString& before, const QString& after);

} // namespace sorel
