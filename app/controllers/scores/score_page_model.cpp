/*
 * Shares the systems of a score out over A4 pages and serves them as list rows. The constructor
 * and each controller notification lead to `refresh`, which compares a stamp of its inputs,
 * paginates again only when the stamp moved, then resets the model or patches single rows. `data`
 * and `pageOf` read the stored pages alone.
 */
#include "app/controllers/scores/score_page_model.h"

#include "core/controllers/scores/score_editor_controller.h"
#include "core/models/solfa/solfa_pagination.h"
#include "core/models/solfa/solfa_sheet_header.h"

namespace sorel::app {

ScorePageModel::ScorePageModel(ScoreEditorController* controller, QObject* parent)
    : QAbstractListModel(parent)
    , controller_(controller)
{
    if (controller)
        connect(controller, &StateNotifierBase::stateChanged, this, &ScorePageModel::refresh);
    refresh();
}

int ScorePageModel::pageOf(int system) const
{
    // A system found on no page answers 0, the same as one on the first page.
    for (qsizetype p = 0; p < pages_.size(); ++p)
        if (pages_[p].contains(system))
            return int(p);
    return 0;
}

int ScorePageModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(pages_.size());
}

QVariant ScorePageModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(pages_.size()))
        return {};
    const QList<int>& page = pages_[index.row()];
    switch (role) {
    case NumberRole:
        return index.row() + 1;
    case FirstRole:
        return page.isEmpty() ? 0 : page.front();
    case SystemCountRole:
        return int(page.size());
    default:
        return {};
    }
}

QHash<int, QByteArray> ScorePageModel::roleNames() const
{
    return {{NumberRole, "number"}, {FirstRole, "first"}, {SystemCountRole, "systemCount"}};
}

void ScorePageModel::refresh()
{
    if (!controller_)
        return;
    const SolfaDoc& doc = controller_->doc();
    const ScoreEditorState& state = controller_->state();
    // The document's address is only compared; a document edited in place is noticed through a
    // revision or the zoom.
    const auto from = std::tuple(static_cast<const void*>(&doc), state.revision, state.sheetRevision, state.zoom);
    if (countedFrom_ == from)
        return;
    countedFrom_ = from;
    const double zoom = state.zoom;
    // Margins go from 72 to 96 units an inch: left and right adding to 108 take 144 off the width
    // before the zoom applies.
    const double inner = (solfaPageWidth - (doc.margins.left + doc.margins.right) * 96 / 72) * zoom;
    const QList<QList<int>> pages = solfaPageSheet(doc, zoom, solfaSheetHeaderHeight(doc, zoom, inner));
    if (pages.size() != pages_.size()) {
        beginResetModel();
        pages_ = pages;
        endResetModel();
        emit countChanged();
        return;
    }
    for (qsizetype p = 0; p < pages.size(); ++p) {
        if (pages[p] == pages_[p])
            continue;
        pages_[p] = pages[p];
        // `NumberRole` is left out, since it follows from the row alone.
        emit dataChanged(index(int(p)), index(int(p)), {FirstRole, SystemCountRole});
    }
}

} // namespace sorel::app

#include "moc_score_page_model.cpp"
