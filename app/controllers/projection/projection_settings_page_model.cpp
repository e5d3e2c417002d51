/*
 * Presents the projection settings to their page and writes the user's changes back. Getters read
 * the controller's current settings on demand; setters hand change() a function from the old
 * settings to the new ones, and the controller's notification brings rebuild() and the signals.
 * What the page keeps for itself is the transition target being edited, a duration still under
 * drag, and the flip that replays the transition preview. `changed` goes with a full rebuild,
 * while `editorChanged` also covers moves inside the transition editor that touch no setting.
 */
#include "app/controllers/projection/projection_settings_page_model.h"

#include "app/controllers/ndi/ndi_receive_section_model.h"
#include "app/services/projection/output_view_map.h"
#include "core/app/translations.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/models/projection/projection_settings_page.h"



#include <cmath>

namespace sorel::app {

namespace {

// Stands in when there is no projection controller. It is static because settings() returns a
// reference.
const ProjectionSettings& defaultSettings()
{
    static const ProjectionSettings settings;
    return settings;
}

// Builds the {value, label} rows of a choice from an enum's name table. `E{}` is there for its
// type, which picks the enumNames() overload. Labels are translated at each call, not stored.
template <typename E>
QVariantList choiceList()
{
    QVariantList list;
    for (const auto& [value, name] : enumNames(E{}))
        list.append(QVariantMap{{QStringLiteral("value"), QString::fromUtf8(name.data(), qsizetype(name.size()))},
            {QStringLiteral("label"), sorel::tr(label(value))}});
    return list;
}

// The length is passed along because a string_view need not end with a null character. named() is
// the way back from text to value.
template <typename E>
QString nameText(E value)
{
    const std::string_view name = json::nameOf(value);
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

template <typename E>
std::optional<E> named(const QString& name)
{
    return json::enumFromName<E>(name.toStdString());
}

// No layer means the default transition. The label is kept as source text and translated when it
// is read.
struct TransitionTarget {
    std::optional<ProjectionLayer> layer;
    const char* label;
};
// The order here is the order of the page's list. Keep it in step with isTransitionTarget(): a
// layer accepted there but absent here could be chosen, yet targetLabel() would return an empty
// text.
constexpr TransitionTarget transitionTargets[] = {{std::nullopt, "Par défaut"},
    {ProjectionLayer::cantiques, "Cantiques"}, {ProjectionLayer::bible, "Bible"},
    {ProjectionLayer::citations, "Sermons et ouvrages"}, {ProjectionLayer::agenda, "Agenda"}};

} // namespace

ProjectionSettingsPageModel::ProjectionSettingsPageModel(ProjectionController* projection, ScreensController* screens,
    std::function<void()> openScreens, std::function<void()> openBackgrounds,
    std::unique_ptr<NdiReceiveSectionModel> ndiReception, QObject* parent)
    : QObject(parent)
    , projection_(projection)
    , screens_(screens)
    , openScreens_(std::move(openScreens))
    , openBackgrounds_(std::move(openBackgrounds))
    , ndiReception_(std::move(ndiReception))
{
    // Either controller may be null: the page then shows defaults and its changes do nothing, or
    // the preview goes without the screens' layers and templates.
    if (projection_)
        connect(projection_, &StateNotifierBase::stateChanged, this, &ProjectionSettingsPageModel::rebuild);
    if (screens_)
        connect(screens_, &ScreensController::stateChanged, this, &ProjectionSettingsPageModel::rebuild);
    rebuild();
}

ProjectionSettingsPageModel::~ProjectionSettingsPageModel() = default;

QObject* ProjectionSettingsPageModel::ndiReception() const
{
    return ndiReception_.get();
}

const ProjectionSettings& ProjectionSettingsPageModel::settings() const
{
    // Refers into the controller's state, so read it at once instead of holding it across a
    // change().
    return projection_ ? projection_->state().settings : defaultSettings();
}

ProjectionTransition ProjectionSettingsPageModel::edited() const
{
    // The editor's animation, curve, scene and stored duration are all read through here, so they
    // follow target_ together.
    return editedTransition(settings(), target_);
}

QString ProjectionSettingsPageModel::outputsText() const
{
    static const ScreenSetup none;
    return activeOutputsText(screens_ ? screens_->state().setup : none);
}

bool ProjectionSettingsPageModel::showReturnWindow() const
{
    return settings().showReturnWindow;
}

bool ProjectionSettingsPageModel::showAnnotations() const
{
    return settings().showAnnotations;
}

bool ProjectionSettingsPageModel::stackTextLayers() const
{
    return settings().stackTextLayers;
}

bool ProjectionSettingsPageModel::songKeepLines() const
{
    return settings().songKeepLines;
}

bool ProjectionSettingsPageModel::frenchTypography() const
{
    return settings().frenchTypography;
}

QString ProjectionSettingsPageModel::backgroundText() const
{
    // Qualified because this method's own name hides the free function.
    return sorel::backgroundText(settings());
}

QVariantList ProjectionSettingsPageModel::targets() const
{
    QVariantList list;
    // The default transition's value is an empty string, which chooseTarget() reads back as no
    // layer.
    for (const TransitionTarget& t : transitionTargets)
        list.append(QVariantMap{{QStringLiteral("value"), t.layer ? projectionLayerName(*t.layer) : QString()},
            {QStringLiteral("label"), sorel::tr(QString::fromUtf8(t.label))}});
    return list;
}

QString ProjectionSettingsPageModel::target() const
{
    return target_ ? projectionLayerName(*target_) : QString();
}

QString ProjectionSettingsPageModel::targetLabel() const
{
    for (const TransitionTarget& t : transitionTargets)
        if (t.layer == target_)
            return sorel::tr(QString::fromUtf8(t.label));
    return {};
}

bool ProjectionSettingsPageModel::ownTransition() const
{
    return target_ && hasOwnTransition(settings(), *target_);
}

bool ProjectionSettingsPageModel::controlsEnabled() const
{
    // The default transition can be edited at any time, a layer's only once it has its own: with
    // Bible chosen and no own transition, the controls are off and applyEdited() refuses.
    return !target_ || ownTransition();
}

bool ProjectionSettingsPageModel::durationEnabled() const
{
    return controlsEnabled() && edited().animation != ProjectionAnimation::none;
}

QVariantList ProjectionSettingsPageModel::animations() const
{
    return choiceList<ProjectionAnimation>();
}

QVariantList ProjectionSettingsPageModel::curves() const
{
    return choiceList<ProjectionCurve>();
}

QVariantList ProjectionSettingsPageModel::scenes() const
{
    return choiceList<SceneChange>();
}

QString ProjectionSettingsPageModel::animation() const
{
    return nameText(edited().animation);
}

QString ProjectionSettingsPageModel::curve() const
{
    return nameText(edited().curve);
}

QString ProjectionSettingsPageModel::scene() const
{
    return nameText(edited().scene);
}

int ProjectionSettingsPageModel::sliderMs() const
{
    // A drag in progress wins over the stored duration, so the slider and its text move before
    // anything is saved.
    return int(transitionSliderMs(draggedMs_.value_or(edited().durationMs)));
}

QString ProjectionSettingsPageModel::durationText() const
{
    return transitionSecondsText(draggedMs_.value_or(edited().durationMs));
}

void ProjectionSettingsPageModel::openScreens() const
{
    if (openScreens_)
        openScreens_();
}

void ProjectionSettingsPageModel::openBackgrounds() const
{
    if (openBackgrounds_)
        openBackgrounds_();
}

void ProjectionSettingsPageModel::change(const std::function<ProjectionSettings(const ProjectionSettings&)>& change)
{
    // The single way out for changes. The function receives the settings to start from and returns
    // a full copy, so each setter alters its own field and carries the others over.
    if (projection_)
        projection_->updateSettings(change);
}

void ProjectionSettingsPageModel::setShowReturnWindow(bool on)
{
    change([on](const ProjectionSettings& s) {
        ProjectionSettings next = s;
        next.showReturnWindow = on;
        return next;
    });
}

void ProjectionSettingsPageModel::setShowAnnotations(bool on)
{
    change([on](const ProjectionSettings& s) {
        ProjectionSettings next = s;
        next.showAnnotations = on;
        return next;
    });
}

void ProjectionSettingsPageModel::setStackTextLayers(bool on)
{
    change([on](const ProjectionSettings& s) {
        ProjectionSettings next = s;
        next.stackTextLayers = on;
        return next;
    });
}

void ProjectionSettingsPageModel::setSongKeepLines(bool on)
{
    change([on](const ProjectionSettings& s) {
        ProjectionSettings next = s;
        next.songKeepLines = on;
        return next;
    });
}

void ProjectionSettingsPageModel::setFrenchTypography(bool on)
{
    change([on](const ProjectionSettings& s) {
        ProjectionSettings next = s;
        next.frenchTypography = on;
        return next;
    });
}

void ProjectionSettingsPageModel::reset()
{
    change([](const ProjectionSettings& s) { return resetProjectionSettings(s); });
}

void ProjectionSettingsPageModel::chooseTarget(const QString& layer)
{
    const std::optional<ProjectionLayer> which = layer.isEmpty() ? std::nullopt : projectionLayerFromName(layer);
    // A layer that cannot have a transition is refused, and the target, drag and preview stay as
    // they were.
    if (which && !isTransitionTarget(*which))
        return;
    target_ = which;
    // An unreleased drag belongs to the former target; kept, it would show on the new one and be
    // saved there on release.
    draggedMs_.reset();
    // Choosing a target changes no setting, so no controller notification will refresh the editor.
    rebuildTransitionPreview();
    emit editorChanged();
}

void ProjectionSettingsPageModel::setOwnTransition(bool own)
{
    if (!target_)
        return;
    const ProjectionLayer layer = *target_;
    change([layer, own](const ProjectionSettings& s) { return withOwnTransition(s, layer, own); });
}

void ProjectionSettingsPageModel::applyEdited(const std::function<void(ProjectionTransition&)>& edit)
{
    if (!controlsEnabled())
        return;
    const std::optional<ProjectionLayer> target = target_;
    // `edit` is captured by reference, so updateSettings() must run this function before
    // applyEdited() returns. The transition is taken from the settings passed in, not from
    // edited(), so the change builds on what the controller hands over.
    change([target, &edit](const ProjectionSettings& s) {
        ProjectionTransition transition = editedTransition(s, target);
        edit(transition);
        return withEditedTransition(s, target, transition);
    });
    replay();
}

void ProjectionSettingsPageModel::setAnimation(const QString& name)
{
    // A name that matches no value leaves the settings alone and replays nothing.
    if (const auto value = named<ProjectionAnimation>(name))
        applyEdited([&](ProjectionTransition& t) { t.animation = *value; });
}

void ProjectionSettingsPageModel::setCurve(const QString& name)
{
    if (const auto value = named<ProjectionCurve>(name))
        applyEdited([&](ProjectionTransition& t) { t.curve = *value; });
}

void ProjectionSettingsPageModel::setScene(const QString& name)
{
    if (const auto value = named<SceneChange>(name))
        applyEdited([&](ProjectionTransition& t) { t.scene = *value; });
}

void ProjectionSettingsPageModel::dragDuration(double ms)
{
    if (!durationEnabled())
        return;
    // Held in memory only, so a drag does not write settings at every step: 349.6 is kept as 350
    // and stored once, by releaseDuration().
    draggedMs_ = std::llround(ms);
    emit editorChanged();
}

void ProjectionSettingsPageModel::releaseDuration()
{
    if (!draggedMs_)
        return;
    const std::int64_t ms = *draggedMs_;
    // Cleared before the change, so that the signals it sets off already show the stored duration
    // rather than the dragged one.
    draggedMs_.reset();
    applyEdited([ms](ProjectionTransition& t) { t.durationMs = ms; });
    // applyEdited() returns silently if the controls were disabled during the drag; the slider
    // must still learn that the dragged value is gone.
    emit editorChanged();
}

void ProjectionSettingsPageModel::replay()
{
    // The preview frame depends on this flag, so each replay gives the view a different frame to
    // move to, even when the settings are the same.
    flip_ = !flip_;
    rebuildTransitionPreview();
    emit editorChanged();
}

void ProjectionSettingsPageModel::rebuild()
{
    if (projection_) {
        const ProjectionState& state = projection_->state();
        ScreenFrame frame = state.screen();
        // With nothing projected the preview would be blank, so a sample frame takes its place.
        if (frame.layers().empty())
            frame = mainPreviewSampleFrame(frame);
        // Stays without a value when there is no screens controller, which differs from an empty
        // set of layers. Templates likewise stay empty without a primary screen.
        std::optional<std::set<ProjectionLayer>> layers;
        std::map<ProjectionLayer, SlideTemplate> templates;
        if (screens_) {
            const ScreensState& screens = screens_->state();
            layers = screens.primaryLayers();
            if (const auto primary = screens.primaryScreen())
                templates = screens.templatesFor(primary->id);
        }
        preview_ = previewInputs_.make(state.settings, frame, layers, templates);
    }
    rebuildTransitionPreview();
    emit changed();
    emit editorChanged();
}

void ProjectionSettingsPageModel::rebuildTransitionPreview()
{
    const ProjectionLayer layer = transitionPreviewLayer(target_);
    const ProjectionTransition transition = edited();
    // The preview settings are remade only when the settings, the layer or the transition differ
    // from the last time. The flip is left out because it affects the frame alone, which is remade
    // below on every call. A drag does not count either: edited() gives the stored duration until
    // release.
    auto madeFrom = std::make_tuple(settings().toJson(), layer, transition);
    if (previewMadeFrom_ != madeFrom) {
        previewSettings_ = transitionPreviewSettings(settings(), target_, transition);
        previewMadeFrom_ = std::move(madeFrom);
    }
    // Only the background and the previewed layer are let through, so the layers chosen for the
    // real screens have no effect here.
    transitionPreview_ = projectionScreenInputs(previewSettings_, transitionPreviewFrame(layer, flip_),
        std::set<ProjectionLayer>{ProjectionLayer::fond, layer}, {});
}

} // namespace sorel::app

#include "moc_projection_settings_page_model.cpp"
