// The "Animation" tab of the properties panel beside its generic controls: the options of the entry, exit and
// loop lists (the text-only entries only for a text) and the primary element's keyframe cards. Key edits go
// through the keyframe functions, so the list stays sorted, and reach every chosen element as one undo step. The
// preview time is read when the editor last changed, not at each frame, so the add button keeps its time while
// the timeline plays.
#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <optional>

namespace sorel {
struct MotionKey;
struct TemplateElement;
} // namespace sorel

namespace sorel::app {

class TemplateEditorPageModel;

class MotionTabModel : public QObject {
    Q_OBJECT
    // [{key, label}] in their declared order.
    Q_PROPERTY(QVariantList kindOptions READ kindOptions NOTIFY changed)
    Q_PROPERTY(QVariantList easeOptions READ easeOptions CONSTANT)
    Q_PROPERTY(QVariantList loopOptions READ loopOptions CONSTANT)
    // [{atMs, dx, dy, scale, rotation, opacity, ease}] of the primary element, the percentages as the fields show them.
    Q_PROPERTY(QVariantList keys READ keys NOTIFY changed)
    Q_PROPERTY(bool keysLoop READ keysLoop NOTIFY changed)
    Q_PROPERTY(QString addLabel READ addLabel NOTIFY changed)
public:
    explicit MotionTabModel(TemplateEditorPageModel* editorPage, QObject* parent = nullptr);

    QVariantList kindOptions() const;
    QVariantList easeOptions() const;
    QVariantList loopOptions() const;
    QVariantList keys() const;
    bool keysLoop() const;
    QString addLabel() const;

    // A card's field typed: "atMs", "dx", "dy", "scale", "rotation", "opacity"; false when it is no number.
    Q_INVOKABLE bool setKeyField(int index, const QString& field, const QString& typed);
    Q_INVOKABLE void setKeyEase(int index, const QString& ease);
    Q_INVOKABLE void removeKey(int index);
    // At the preview time when one is set, else 1 s after the last key (0 without keys), freezing the pose there.
    Q_INVOKABLE void addKey();
    // "Effacer": no keys and no loop.
    Q_INVOKABLE void clearKeys();
    Q_INVOKABLE void setKeysLoop(bool on);

Q_SIGNALS:
    void changed();

private:
    void refresh();
    const TemplateElement* primary() const;
    void store(std::vector<MotionKey> keys, std::optional<bool> loop = std::nullopt);

    QPointer<TemplateEditorPageModel> editorPage_;
    std::optional<double> playhead_;
};

} // namespace sorel::app
