// The clock and the element list of one template layer as QML draws them: one row per visible element, kept for
// its position across updates, so that a new text or a new frame only re-poses or refills the element's view
// instead of building it again. The timeline decides the poses; this item feeds it the display's frames.
#pragma once

#include "app/services/rendering/element_pose.h"
#include "core/services/rendering/template_timeline.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QMatrix4x4>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace sorel::app {

class ItemFrameClock;

// What the screen planner hands a template layer: the template and its data, shared, never copied per frame.
struct TemplateSceneHandle {
    std::shared_ptr<const TemplateScene> scene;
    bool operator==(const TemplateSceneHandle& other) const { return scene == other.scene; }
};

// The view of each element kind, one row per kind, so a later element view replaces one row.
QString elementViewName(ElementType type);

// The resting element as its view draws it: "view" (the kind's view), geometry in canvas units, and the
// kind's own inputs.
QVariantMap elementViewDescription(const PlacedElement& placed, double unit);

// One row per visible element: "shown", the view the element draws, and "pose". A row keeps its resting view for
// the data in use and, while a swap's old text leaves, the old text's view, which is the one shown then. The two
// change together and are announced as one: a view that goes on showing the same text is not made anew.
class TemplateElementModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { ShownRole = Qt::UserRole + 1, PoseRole };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    struct Row {
        QString elementId;
        QVariantMap view;
        QVariantMap leavingView;
        ElementPose::Values pose;
    };
    // Rows are added or removed at the end only; a row whose values are equal is not announced. A row's "pose" is
    // one object for the row's whole life, whose values change.
    void setRows(std::vector<Row> rows);
    void setPose(int row, const ElementPose::Values& pose);
    void setViews(int row, const QVariantMap& view, const QVariantMap& leavingView);
    const std::vector<Row>& rows() const { return rows_; }

private:
    static const QVariantMap& shownView(const Row& row);

    std::vector<Row> rows_;
    // Each row's pose as its view reads it, a child of the model.
    std::vector<ElementPose*> poses_;
};

class TemplateLayerItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // A TemplateSceneHandle from the screen planner; anything else shows nothing.
    Q_PROPERTY(QVariant scene READ scene WRITE setScene NOTIFY sceneChanged)
    Q_PROPERTY(bool animate READ animate WRITE setAnimate NOTIFY inputsChanged)
    Q_PROPERTY(bool exiting READ exiting WRITE setExiting NOTIFY inputsChanged)
    // A fixed time in ms to pose at (no clock runs), or null.
    Q_PROPERTY(QVariant timeMs READ timeMs WRITE setTimeMs NOTIFY inputsChanged)
    // A time in ms to follow (a play head), or null.
    Q_PROPERTY(QVariant timeSource READ timeSource WRITE setTimeSource NOTIFY inputsChanged)
    // A fixed wall-clock time for clock texts, or null.
    Q_PROPERTY(QVariant now READ now WRITE setNow NOTIFY inputsChanged)
    Q_PROPERTY(QAbstractItemModel* elements READ elements CONSTANT)
    // The frame clock runs.
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
public:
    explicit TemplateLayerItem(QQuickItem* parent = nullptr);
    ~TemplateLayerItem() override;

    QVariant scene() const { return scene_; }
    void setScene(const QVariant& scene);
    bool animate() const { return inputs_.animate; }
    void setAnimate(bool animate);
    bool exiting() const { return inputs_.exiting; }
    void setExiting(bool exiting);
    QVariant timeMs() const;
    void setTimeMs(const QVariant& ms);
    QVariant timeSource() const { return timeSource_; }
    void setTimeSource(const QVariant& ms);
    QVariant now() const;
    void setNow(const QVariant& now);
    QAbstractItemModel* elements() { return &model_; }
    bool running() const;

    const TemplateTimeline& timeline() const { return timeline_; }

signals:
    void sceneChanged();
    void inputsChanged();
    void runningChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    class Clock;

    template <typename T>
    void changeInput(T& input, const T& value);
    void inputsUpdated();
    TemplateTimeline::Scene shownScene() const;
    void announceRunning();
    // Calls `visit(row, element)` for every shown element, in row order.
    template <typename Visit>
    void eachShownRow(Visit visit);
    void frame();
    void refreshRows();
    // The elements took new poses: glass panes over them look again before the frame that shows them.
    void posed();
    void refreshTicking();
    void schedule();
    PlacedElement placed(const TemplateElement& element, const TemplateScene& scene) const;
    ElementPose::Values poseOf(const TemplateElement& element, const TemplateTimeline::ElementFrame& frame) const;
    double unit() const { return width() / canvasWidth; }

    QVariant scene_;
    TemplateTimeline::Scene sceneValue_;
    TimelineInputs inputs_;
    QVariant timeSource_;
    std::unique_ptr<Clock> clock_;
    TemplateTimeline timeline_;
    TemplateElementModel model_;
    QTimer secondTimer_;
    bool started_ = false;
    bool wasRunning_ = false;
};

} // namespace sorel::app

Q_DECLARE_METATYPE(sorel::app::TemplateSceneHandle)
