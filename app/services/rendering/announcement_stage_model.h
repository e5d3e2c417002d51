// The announcement stage as QML draws it: one row per announcement on the stage, the leaving ones first in the
// order they left, the current one last. A row stays while its announcement leaves, so its template layer plays
// the exit on the view that showed it; the removal timers belong to the model and go with it.
#pragma once

#include "core/models/rendering/announcement_stage.h"

#include <QAbstractListModel>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace sorel::app {

class AnnouncementStageModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // The planner's stage: "announcement" (a TemplateSceneHandle, absent for none) and "revision".
    Q_PROPERTY(QVariantMap stage READ stage WRITE setStage NOTIFY stageChanged)
    Q_PROPERTY(bool animate READ animate WRITE setAnimate NOTIFY stageChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int fadeMs READ fadeMs CONSTANT)
public:
    enum Role { IdentityRole = Qt::UserRole + 1, SceneRole, ExitingRole, FadingRole, GlassRole };

    using QAbstractListModel::QAbstractListModel;

    QVariantMap stage() const { return stage_; }
    void setStage(const QVariantMap& stage);
    bool animate() const { return animate_; }
    void setAnimate(bool animate);
    int count() const { return int(rows_.size()); }
    int fadeMs() const { return AnnouncementStageMemory::fadeMs; }

    const AnnouncementStageMemory& memory() const { return memory_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void stageChanged();
    void countChanged();

private:
    void syncRows();

    QVariantMap stage_;
    bool animate_ = true;
    AnnouncementStageMemory memory_;
    std::vector<StagedAnnouncement> rows_;
};

} // namespace sorel::app
