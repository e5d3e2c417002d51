/*
 * Turns the stage's announcement and revision into list rows. setStage() hands them to memory_,
 * which holds the entries that belong on the stage, and syncRows() carries the difference over to
 * rows_, the copy the views have been told about. When memory_ reports a removal, a one-shot timer
 * later passes its serial back and syncs again. Each change of memory_ has to be followed by
 * syncRows(), or the views keep showing the former rows.
 */
#include "app/services/rendering/announcement_stage_model.h"

#include "app/services/rendering/template_layer_item.h"
#include "core/models/rendering/screen_plan.h"

#include <QTimer>

#include <algorithm>

namespace sorel::app {

void AnnouncementStageModel::setStage(const QVariantMap& stage)
{
    if (stage == stage_)
        return;
    stage_ = stage;
    // Sent before the rows are synced, so a handler sees the new stage with the old rows.
    emit stageChanged();
    const auto handle = stage.value(QStringLiteral("announcement")).value<TemplateSceneHandle>();
    const std::optional<AnnouncementStageMemory::Removal> removal =
        memory_.show(handle.scene, stage.value(QStringLiteral("revision")).toLongLong(), animate_);
    if (removal) {
        // A child timer: removing the stage cancels every pending removal with it.
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        // Several removals can be pending at once; each timer carries the serial of its own.
        connect(timer, &QTimer::timeout, this, [this, timer, serial = removal->serial] {
            // Deleted later because the timer is still emitting the signal that runs this code.
            timer->deleteLater();
            memory_.removalDue(serial);
            syncRows();
        });
        timer->start(removal->delayMs);
    }
    syncRows();
}

void AnnouncementStageModel::setAnimate(bool animate)
{
    if (animate == animate_)
        return;
    // Read by the next setStage(); entries already on the stage are not touched.
    animate_ = animate;
    emit stageChanged();
}

void AnnouncementStageModel::syncRows()
{
    const std::vector<StagedAnnouncement>& next = memory_.entries();
    const int before = count();
    // Entries leave from anywhere and arrive at the end only, so the rows that stay keep their order.
    for (int row = count() - 1; row >= 0; --row) {
        // Going from the last row to the first keeps the row numbers still to be visited valid
        // after an erase.
        const std::uint64_t serial = rows_[std::size_t(row)].serial;
        const bool kept = std::any_of(next.begin(), next.end(), [serial](const auto& e) { return e.serial == serial; });
        if (!kept) {
            beginRemoveRows({}, row, row);
            rows_.erase(rows_.begin() + row);
            endRemoveRows();
        }
    }
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        StagedAnnouncement& shown = rows_[row];
        // After the removals rows_ matches the front of next, so equal positions mean equal
        // serials: rows 1, 2, 3 against entries 1, 3, 4 are now 1, 3, and 4 is appended below.
        const StagedAnnouncement& now = next[row];
        if (shown.scene != now.scene || shown.leaving != now.leaving || shown.fades != now.fades) {
            shown = now;
            emit dataChanged(index(int(row)), index(int(row)));
        }
    }
    if (next.size() > rows_.size()) {
        beginInsertRows({}, count(), int(next.size()) - 1);
        rows_.insert(rows_.end(), next.begin() + std::ptrdiff_t(rows_.size()), next.end());
        endInsertRows();
    }
    // Compared once at the end, so one announcement replacing another within a sync sends no count
    // change.
    if (count() != before)
        emit countChanged();
}

int AnnouncementStageModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant AnnouncementStageModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const StagedAnnouncement& e = rows_[std::size_t(index.row())];
    switch (role) {
    case IdentityRole: return e.identity;
    case SceneRole: return QVariant::fromValue(TemplateSceneHandle{e.scene});
    // An entry that fades reports only the fading role, so the two are never true together.
    case ExitingRole: return e.leaving && !e.fades;
    case FadingRole: return e.fades;
    case GlassRole: return e.scene && templateHasGlass(e.scene->slideTemplate);
    default: return {};
    }
}

QHash<int, QByteArray> AnnouncementStageModel::roleNames() const
{
    return {{IdentityRole, "identity"}, {SceneRole, "scene"}, {ExitingRole, "exiting"}, {FadingRole, "fading"},
        {GlassRole, "glass"}};
}

} // namespace sorel::app

#include "moc_announcement_stage_model.cpp"
