/*
 * Keeps one row per system with its view, a key and the beat played there. Controller
 * notifications run `refresh`, which rebuilds all rows when the number of systems differs and
 * otherwise compares them one by one. The delegates see only the key, which stands for the whole
 * view.
 */
#include "app/controllers/scores/score_sheet_model.h"

#include "core/controllers/scores/score_editor_controller.h"

#include <QVariantMap>

namespace sorel::app {

ScoreSheetModel::ScoreSheetModel(ScoreEditorController* controller, QObject* parent)
    : QAbstractListModel(parent)
    , controller_(controller)
{
    if (controller)
        connect(controller, &StateNotifierBase::stateChanged, this, &ScoreSheetModel::refresh);
    refresh();
}

int ScoreSheetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ScoreSheetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const Row& row = rows_[std::size_t(index.row())];
    switch (role) {
    case SystemRole:
        return index.row();
    case ViewKeyRole:
        return row.key;
    case PlayingRole:
        if (!row.playing)
            return {};
        return QVariantMap{{QStringLiteral("meas"), row.playing->meas}, {QStringLiteral("beat"), row.playing->beat}};
    default:
        return {};
    }
}

QHash<int, QByteArray> ScoreSheetModel::roleNames() const
{
    return {{SystemRole, "system"}, {ViewKeyRole, "viewKey"}, {PlayingRole, "playing"}};
}

// Reads the controller unchecked, so `refresh` tests the pointer before calling it.
SolfaSystemView ScoreSheetModel::viewOf(int system) const
{
    SolfaSystemView view = controller_->systemView(system);
    view.playing.reset();
    return view;
}

void ScoreSheetModel::refresh()
{
    if (!controller_)
        return;
    const int systems = int(controller_->doc().systems.size());
    const std::optional<SolfaPlace> playing = controller_->state().playing;
    const auto playingIn = [&](int system) {
        return playing && playing->sys == system ? playing : std::nullopt;
    };
    // Only the count is compared here; two systems that swap places are caught by the row
    // comparison below.
    if (systems != int(rows_.size())) {
        // Systems added, removed or moved: every block is rebuilt once.
        beginResetModel();
        rows_.clear();
        // Keys go on counting across a reset, so a rebuilt row does not get a key that an earlier
        // one had.
        for (int s = 0; s < systems; ++s)
            rows_.push_back({viewOf(s), nextKey_++, playingIn(s)});
        endResetModel();
        emit countChanged();
        return;
    }
    for (int s = 0; s < systems; ++s) {
        Row& row = rows_[std::size_t(s)];
        QList<int> roles;
        SolfaSystemView view = viewOf(s);
        if (!(view == row.view)) {
            row.view = std::move(view);
            row.key = nextKey_++;
            roles << ViewKeyRole;
        }
        // When the beat goes from system 1 to system 2, row 1 loses its place and row 2 gains one:
        // two announcements, both without a new key.
        if (const std::optional<SolfaPlace> here = playingIn(s); here != row.playing) {
            row.playing = here;
            roles << PlayingRole;
        }
        // One signal carries both roles when the view and the beat moved together.
        if (!roles.isEmpty())
            emit dataChanged(index(s), index(s), roles);
    }
}

} // namespace sorel::app

#include "moc_score_sheet_model.cpp"
