// The rows of a score sheet: one per system, for the sheets' list views. On each notification of the editor's
// controller it compares every system's view key by value and announces a change only for the rows whose key
// moved, so a keystroke touches one row and a cursor move the two systems it leaves and enters. The playing beat
// is a role of its own: a played beat changes that role of the playing row alone, never the view key.
#pragma once

#include "core/controllers/scores/score_editor_state.h"

#include <QAbstractListModel>
#include <QPointer>

#include <vector>

namespace sorel {
class ScoreEditorController;
}

namespace sorel::app {

class ScoreSheetModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        // The system's index in the score.
        SystemRole = Qt::UserRole + 1,
        // A number that moves whenever the system's view changes: what a block rebuilds on.
        ViewKeyRole,
        // {meas, beat} of the beat played in this system, or null.
        PlayingRole,
    };

    explicit ScoreSheetModel(ScoreEditorController* controller, QObject* parent = nullptr);

    int count() const { return int(rows_.size()); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    struct Row {
        SolfaSystemView view;
        int key = 0;
        std::optional<SolfaPlace> playing;
    };

    // The view a block is rebuilt for: the system's view without the playing beat.
    SolfaSystemView viewOf(int system) const;
    void refresh();

    QPointer<ScoreEditorController> controller_;
    std::vector<Row> rows_;
    int nextKey_ = 1;
};

} // namespace sorel::app
