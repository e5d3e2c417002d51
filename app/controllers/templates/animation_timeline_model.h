// The animation timeline under the editor's canvas as its view sees it: one row per element, front-most first,
// with its entry bar, the band of an element that keeps moving and its keyframe diamonds, in pixels of the track
// area; the length, the scale and the playhead readout. It writes the editor's preview time by playing (the view's
// frame ticker calls `tick` while `playing`), by a tap on the ruler or a diamond, and clears it with `back`.
// Drags of a bar, an edge or a diamond change the working copy at each step and are one undo step when they end.
// Playback stops at the end, when another template opens and when the model goes with its view.
#pragma once

#include "core/models/template_editor/timeline.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <optional>
#include <vector>

namespace sorel::app {

class TemplateEditorPageModel;

class TimelineRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1, LabelRole, HiddenRole, SelectedRole, BarShownRole, BarXRole, BarWidthRole,
        BarLabelRole, BandShownRole, BandXRole, KeysRole
    };
    struct Row {
        QString id;
        QString label;
        bool hidden = false;
        bool selected = false;
        bool barShown = false;
        double barX = 0;
        double barWidth = 0;
        QString barLabel;
        bool bandShown = false;
        double bandX = 0;
        // [{x}] of the diamonds' centres, in key order.
        QVariantList keys;
        bool operator==(const Row&) const = default;
    };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // The same elements in the same order keep their rows (and the view its delegates, a drag's included); only
    // the rows that changed are announced.
    void setRows(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return rows_; }

private:
    std::vector<Row> rows_;
};

class AnimationTimelineModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)
    Q_PROPERTY(int totalMs READ totalMs NOTIFY changed)
    // Pixels per ms of the track area: its width over the length.
    Q_PROPERTY(double pxPerMs READ pxPerMs NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    // The playhead line's x in the track area, or null without a preview time.
    Q_PROPERTY(QVariant playheadX READ playheadX NOTIFY playheadChanged)
    // "—", or the preview time in seconds with two decimals.
    Q_PROPERTY(QString readout READ readout NOTIFY playheadChanged)
public:
    explicit AnimationTimelineModel(TemplateEditorPageModel* editorPage, QObject* parent = nullptr);
    // Playback stops with the model.
    ~AnimationTimelineModel() override;

    QAbstractItemModel* rows() { return &rows_; }
    int totalMs() const { return totalMs_; }
    double pxPerMs() const;
    bool playing() const { return playback_.running; }
    QVariant playheadX() const;
    QString readout() const;

    // The width of the body beside the names; the track area is that less the separator, at least 100 px.
    Q_INVOKABLE void setBodyWidth(double width);
    Q_INVOKABLE void play();
    // Each displayed frame while playing, with the time since playback started.
    Q_INVOKABLE void tick(double elapsedMs);
    // Back to editing: playback stops and the preview time is cleared.
    Q_INVOKABLE void back();
    // A tap on the ruler, or a step of a drag along it.
    Q_INVOKABLE void seek(double x);
    // The track of row `row` pressed at (x, y) in its own pixels; a tap there selects the element (a diamond also
    // moves the playhead to its key); a drag retimes what was pressed.
    Q_INVOKABLE void press(int row, double x, double y);
    Q_INVOKABLE void drag(double x);
    Q_INVOKABLE void release();
    // A row of the names column tapped.
    Q_INVOKABLE void select(const QString& id);
    // The cursor shape over a track at (x, y).
    Q_INVOKABLE int cursorAt(int row, double x, double y) const;

Q_SIGNALS:
    void changed();
    void playingChanged();
    void playheadChanged();

private:
    void refresh();
    void stop();
    const TemplateElement* elementAt(int row) const;
    void setPlayhead(std::optional<double> ms);

    QPointer<TemplateEditorPageModel> editorPage_;
    TimelineRowsModel rows_;
    double trackWidth_ = timeline_geometry::minTrackWidth;
    int totalMs_ = 6000;
    TimelinePlayback playback_;
    // The template that plays: another one opening stops the playback.
    QString playingId_;

    struct Press {
        QString elementId;
        TemplateElement start;
        TrackDrag drag;
        double x = 0;
        bool moved = false;
    };
    std::optional<Press> press_;
};

} // namespace sorel::app
