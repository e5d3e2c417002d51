// The projection page of the settings as its view sees it: the rows' explanations and switches, the main
// output's preview, and the transition editor with its replaying preview. Every change goes through the
// projection controller's `updateSettings`, which publishes and saves the settings; this object keeps only the
// editor's own values (the edited target, the duration being dragged, the preview's flip flag).
#pragma once

#include "app/services/projection/output_view_map.h"
#include "core/json/json.h"
#include "core/models/projection/projection_settings.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>

namespace sorel {
class ProjectionController;
class ScreensController;
} // namespace sorel

namespace sorel::app {

class NdiReceiveSectionModel;

class ProjectionSettingsPageModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString outputsText READ outputsText NOTIFY changed)
    Q_PROPERTY(bool showReturnWindow READ showReturnWindow NOTIFY changed)
    Q_PROPERTY(bool showAnnotations READ showAnnotations NOTIFY changed)
    Q_PROPERTY(bool stackTextLayers READ stackTextLayers NOTIFY changed)
    Q_PROPERTY(bool songKeepLines READ songKeepLines NOTIFY changed)
    Q_PROPERTY(bool frenchTypography READ frenchTypography NOTIFY changed)
    Q_PROPERTY(QString backgroundText READ backgroundText NOTIFY changed)
    // The main output's projection screen inputs.
    Q_PROPERTY(QVariantMap preview READ preview NOTIFY changed)
    // The "Réception NDI" section (null without a profile).
    Q_PROPERTY(QObject* ndiReception READ ndiReception CONSTANT)

    // Transition editor. `target` is "" for the default transition, else the layer's name.
    Q_PROPERTY(QVariantList targets READ targets CONSTANT)
    Q_PROPERTY(QString target READ target NOTIFY editorChanged)
    Q_PROPERTY(QString targetLabel READ targetLabel NOTIFY editorChanged)
    Q_PROPERTY(bool ownTransition READ ownTransition NOTIFY editorChanged)
    Q_PROPERTY(bool controlsEnabled READ controlsEnabled NOTIFY editorChanged)
    Q_PROPERTY(bool durationEnabled READ durationEnabled NOTIFY editorChanged)
    // {value, label} lists of the drop-downs, in their order.
    Q_PROPERTY(QVariantList animations READ animations CONSTANT)
    Q_PROPERTY(QVariantList curves READ curves CONSTANT)
    Q_PROPERTY(QVariantList scenes READ scenes CONSTANT)
    Q_PROPERTY(QString animation READ animation NOTIFY editorChanged)
    Q_PROPERTY(QString curve READ curve NOTIFY editorChanged)
    Q_PROPERTY(QString scene READ scene NOTIFY editorChanged)
    // Where the slider stands (the stored duration held within 100 to 3,000 ms) and the text beside it, which
    // follows a drag and otherwise shows the stored value.
    Q_PROPERTY(int sliderMs READ sliderMs NOTIFY editorChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY editorChanged)
    Q_PROPERTY(QVariantMap transitionPreview READ transitionPreview NOTIFY editorChanged)
public:
    // `openScreens` shows the screens dialog, `openBackgrounds` the media library's backgrounds.
    ProjectionSettingsPageModel(ProjectionController* projection, ScreensController* screens,
        std::function<void()> openScreens, std::function<void()> openBackgrounds,
        std::unique_ptr<NdiReceiveSectionModel> ndiReception = {}, QObject* parent = nullptr);
    ~ProjectionSettingsPageModel() override;

    QString outputsText() const;
    bool showReturnWindow() const;
    bool showAnnotations() const;
    bool stackTextLayers() const;
    bool songKeepLines() const;
    bool frenchTypography() const;
    QString backgroundText() const;
    QVariantMap preview() const { return preview_; }
    QObject* ndiReception() const;

    QVariantList targets() const;
    QString target() const;
    QString targetLabel() const;
    bool ownTransition() const;
    bool controlsEnabled() const;
    bool durationEnabled() const;
    QVariantList animations() const;
    QVariantList curves() const;
    QVariantList scenes() const;
    QString animation() const;
    QString curve() const;
    QString scene() const;
    int sliderMs() const;
    QString durationText() const;
    QVariantMap transitionPreview() const { return transitionPreview_; }

    Q_INVOKABLE void openScreens() const;
    Q_INVOKABLE void openBackgrounds() const;
    Q_INVOKABLE void setShowReturnWindow(bool on);
    Q_INVOKABLE void setShowAnnotations(bool on);
    Q_INVOKABLE void setStackTextLayers(bool on);
    Q_INVOKABLE void setSongKeepLines(bool on);
    Q_INVOKABLE void setFrenchTypography(bool on);
    // Back to the default settings, keeping the language slots and the display.
    Q_INVOKABLE void reset();

    Q_INVOKABLE void chooseTarget(const QString& layer);
    Q_INVOKABLE void setOwnTransition(bool own);
    Q_INVOKABLE void setAnimation(const QString& name);
    Q_INVOKABLE void setCurve(const QString& name);
    Q_INVOKABLE void setScene(const QString& name);
    // While the slider is dragged only the text follows; its release stores the duration.
    Q_INVOKABLE void dragDuration(double ms);
    Q_INVOKABLE void releaseDuration();
    // Plays the edited transition again.
    Q_INVOKABLE void replay();

Q_SIGNALS:
    void changed();
    void editorChanged();

private:
    const ProjectionSettings& settings() const;
    ProjectionTransition edited() const;
    void change(const std::function<ProjectionSettings(const ProjectionSettings&)>& change);
    void applyEdited(const std::function<void(ProjectionTransition&)>& edit);
    void rebuild();
    void rebuildTransitionPreview();

    ProjectionController* projection_;
    ScreensController* screens_;
    std::function<void()> openScreens_;
    std::function<void()> openBackgrounds_;
    std::optional<ProjectionLayer> target_;
    std::optional<std::int64_t> draggedMs_;
    bool flip_ = false;
    FollowedScreenInputs previewInputs_;
    QVariantMap preview_;
    QVariantMap transitionPreview_;
    // What the transition preview's settings were made from.
    std::optional<std::tuple<Json, ProjectionLayer, ProjectionTransition>> previewMadeFrom_;
    ProjectionSettings previewSettings_;
    std::unique_ptr<NdiReceiveSectionModel> ndiReception_;
};

} // namespace sorel::app
