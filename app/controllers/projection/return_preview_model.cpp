/*
 * Gathers what the return preview window shows from the projection, screens, NDI reception and
 * browser controllers, and passes the view's gestures and presses back to them. A state change in
 * projection or screens runs `rebuild`, which recomputes the picture, toggles, layer bar and web
 * view, then compares them with the stored values so that the narrower signals fire only on a
 * difference. Placement is held by the overlay, which exists only when a window controller was
 * given. `rebuild` also decides whether the preview output draws the web layer, a flag
 * `rebuildWeb` reads, so the flag must be set before that call.
 */
#include "app/controllers/projection/return_preview_model.h"

#include "app/services/projection/output_view_map.h"
#include "core/app/translations.h"
#include "core/app/delay_timer.h"
#include "core/controllers/ndi/ndi_receive_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/projection/return_window_overlay.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/controllers/web/web_browser_controller.h"
#include "core/models/ndi/ndi_reception.h"
#include "core/models/projection/output_view_model.h"
#include "core/models/projection/layer_bar.h"
#include "core/models/projection/screen_toggles.h"
#include "core/services/interface_state/interface_state.h"
#include "ui/exclusion_area.h"

#include <set>

namespace sorel::app {

namespace {

// Gives nullopt for a name outside the table, "topRight" or "bottomLeft" for instance, and
// `resize` then does nothing.
std::optional<ReturnWindowEdge> edgeNamed(const QString& name)
{
    static const std::pair<const char*, ReturnWindowEdge> edges[] = {{"left", ReturnWindowEdge::left},
        {"top", ReturnWindowEdge::top}, {"topLeft", ReturnWindowEdge::topLeft}, {"right", ReturnWindowEdge::right},
        {"bottom", ReturnWindowEdge::bottom}, {"bottomRight", ReturnWindowEdge::bottomRight}};
    for (const auto& [key, edge] : edges)
        if (name == QLatin1String(key))
            return edge;
    return std::nullopt;
}

QString toggleGlyph(const OutputScreen& screen)
{
    // The role is tested before the kind, so a stage output sent over NDI gets "stage", not "ndi".
    if (screen.role == ScreenRole::stage)
        return QStringLiteral("stage");
    return screen.kind == OutputKind::ndi ? QStringLiteral("ndi") : QStringLiteral("display");
}

// The path of the background in use. A colour has none, so with a colour background a change of
// `bgVideo` or `bgImage` leaves the layer bar's key as it was.
QString backgroundPath(const ProjectionSettings& settings)
{
    switch (settings.background) {
    case ProjectionBackground::video: return settings.bgVideo;
    case ProjectionBackground::image: return settings.bgImage;
    case ProjectionBackground::color: return {};
    }
    return {};
}

} // namespace

ReturnPreviewModel::ReturnPreviewModel(ProjectionController* projection, ScreensController* screens,
    ReturnWindowController* window, std::unique_ptr<DelayTimer> reportTimer, QObject* parent)
    : QObject(parent)
    , projection_(projection)
    , screens_(screens)
{
    // Without a window controller there is no overlay: `shown` stays false, `box` is a null
    // rectangle, `room` is 0 and the gestures do nothing.
    if (window) {
        overlay_ = std::make_unique<ReturnWindowOverlay>(
            *window, reportTimer ? std::move(reportTimer) : std::make_unique<QtDelayTimer>());
        connect(overlay_.get(), &ReturnWindowOverlay::geometryChanged, this, [this] {
            emit geometryChanged();
            emit changed();
        });
        connect(overlay_.get(), &ReturnWindowOverlay::reportWanted, this, &ReturnPreviewModel::reportWanted);
        // The exclusion area is one instance for the process, so an overlay without an area must
        // clear it; otherwise the last docked box would stay excluded.
        connect(overlay_.get(), &ReturnWindowOverlay::exclusionChanged, this, [this] {
            if (const auto& area = overlay_->exclusion())
                ui::ExclusionArea::instance().set(*area);
            else
                ui::ExclusionArea::instance().clear();
        });
    }
    if (projection_)
        connect(projection_, &StateNotifierBase::stateChanged, this, &ReturnPreviewModel::rebuild);
    if (screens_)
        connect(screens_, &ScreensController::stateChanged, this, &ReturnPreviewModel::rebuild);
    // Fills the fields from the controllers' present state, as no `stateChanged` may come before
    // the view first reads them.
    rebuild();
}

ReturnPreviewModel::~ReturnPreviewModel()
{
    // The overlay clears its area as it goes: it is no longer heard (its pointer is already empty while it is
    // destroyed), and the exclusion area is cleared here.
    if (overlay_)
        disconnect(overlay_.get(), nullptr, this, nullptr);
    overlay_.reset();
    ui::ExclusionArea::instance().clear();
}

void ReturnPreviewModel::setReception(std::shared_ptr<NdiReceiveController> reception)
{
    // The reception is shared and may outlive its use here, so the old one is disconnected before
    // the pointer is replaced; it would otherwise go on raising `remoteChanged` for a switch that
    // no longer reads it.
    if (reception_)
        disconnect(reception_.get(), nullptr, this, nullptr);
    reception_ = std::move(reception);
    if (reception_)
        connect(reception_.get(), &StateNotifierBase::stateChanged, this, &ReturnPreviewModel::remoteChanged);
    emit remoteChanged();
}

void ReturnPreviewModel::setBrowser(std::shared_ptr<WebBrowserController> browser)
{
    if (browser_)
        disconnect(browser_.get(), nullptr, this, nullptr);
    browser_ = std::move(browser);
    if (browser_)
        connect(browser_.get(), &StateNotifierBase::stateChanged, this, &ReturnPreviewModel::rebuildWeb);
    rebuildWeb();
}

// Runs on the browser's state changes and at the end of `rebuild`. It starts from view 0 and an
// invalid size and fills them only when each condition holds, so a closed tab, a load error or a
// masked preview output falls back to black by itself.
void ReturnPreviewModel::rebuildWeb()
{
    int view = 0;
    QSizeF size;
    if (browser_ && projection_ && projection_->state().web && previewShowsWeb_) {
        const WebBrowserState& state = browser_->state();
        const WebTabInfo* tab = state.tab(state.projectedId);
        // `tab` is null when the projected id matches no tab, and `textureId` is optional: both
        // are tested before the dereference.
        if (tab && tab->textureId && !tab->loadError) {
            view = *tab->textureId;
            size = state.viewSize;
        }
    }
    // Browser state can change without touching the projected view; returning here keeps
    // `webChanged` for a new view or a new size.
    if (view == webView_ && size == webViewSize_)
        return;
    webView_ = view;
    webViewSize_ = size;
    emit webChanged();
}

bool ReturnPreviewModel::remoteShown() const
{
    return reception_ && reception_->state().receives();
}

bool ReturnPreviewModel::remoteOn() const
{
    return reception_ && reception_->state().active();
}

QString ReturnPreviewModel::remoteName() const
{
    // `source` is dereferenced only once `remoteShown` holds, which relies on `receives()` being
    // true only with a source set. The tooltip below follows the same rule but gives the full
    // name.
    return remoteShown() ? ndiShortName(*reception_->state().settings.source) : QString();
}

QString ReturnPreviewModel::remoteTooltip() const
{
    if (!remoteShown())
        return {};
    const TrArgs source{{QStringLiteral("source"), QVariant(*reception_->state().settings.source)}};
    return remoteOn() ? sorel::tr(QStringLiteral("Les sorties montrent « {source} » : cliquer pour revenir à cette machine"), source)
                      : sorel::tr(QStringLiteral("Les sorties montrent cette machine : cliquer pour montrer « {source} »"), source);
}

void ReturnPreviewModel::toggleRemote()
{
    if (reception_)
        reception_->toggleRemote();
}

bool ReturnPreviewModel::shown() const
{
    return overlay_ && projection_ && projection_->state().live && projection_->state().settings.showReturnWindow;
}

bool ReturnPreviewModel::pinned() const
{
    return overlay_ && overlay_->pinned();
}

QRectF ReturnPreviewModel::box() const
{
    return overlay_ ? overlay_->geometry().box() : QRectF();
}

double ReturnPreviewModel::room() const
{
    return overlay_ ? overlay_->room() : 0;
}

bool ReturnPreviewModel::frozen() const
{
    return projection_ && projection_->state().frozen;
}

QString ReturnPreviewModel::error() const
{
    return projection_ ? projection_->state().error.value_or(QString()) : QString();
}

void ReturnPreviewModel::rebuild()
{
    // Without a projection the picture, toggles and layers keep their initial values, even when a
    // screens controller was given.
    if (!projection_) {
        emit changed();
        return;
    }
    const ProjectionState& state = projection_->state();
    // Static because `screens` is a reference that must stay valid through the whole function.
    static const ScreensState noScreens;
    const ScreensState& screens = screens_ ? screens_->state() : noScreens;

    // The audience display is known once the outputs are up: it is looked up when the window is first drawn, and
    // again when the outputs or the settings' display change while it is drawn.
    if (!shown()) {
        // Forgetting the key while hidden forces a new lookup the next time the window is shown,
        // even with the same display and setup.
        targetLookedUpFor_.reset();
    } else if (!targetLookedUpFor_ || targetLookedUpFor_->first != state.settings.display
               || targetLookedUpFor_->second != screens.setup) {
        targetLookedUpFor_.emplace(state.settings.display, screens.setup);
        const auto target = projection_->target();
        // Guards the division and the layout width. A 1280 by 800 target gives an aspect of 1.6
        // and a width of 1280; a target of height 0 counts as none and gives 16/9 and 1920.
        const bool sized = target && target->rect.height() > 0 && target->rect.width() > 0;
        aspect_ = sized ? target->rect.width() / target->rect.height() : 16.0 / 9.0;
        outputWidth_ = sized ? target->rect.width() : 1920;
    }

    const std::optional<OutputScreen> preview = screens.previewScreen();
    const ScreenFrame frame = state.screen();
    QVariantMap picture;
    // With no preview output the frame is drawn as it is, with no layer filter and no templates,
    // so the web layer counts as shown.
    if (!preview) {
        picture = pictureInputs_.make(state.settings, frame, std::nullopt, {});
        previewShowsWeb_ = true;
    } else {
        const LookScreen look = screens.setup.look().of(preview->id);
        const bool masked = screens.masked.contains(preview->id);
        const QVector<ProjectionLayer> layers = shownLayers(look, *preview);
        // Masking hides the web layer here even if the output's look includes it, in step with the
        // masked frame passed just below.
        previewShowsWeb_ = !masked && layers.contains(ProjectionLayer::web);
        picture = pictureInputs_.make(state.settings, masked ? maskedFrame(frame) : withFixedLines(frame, look),
            std::set<ProjectionLayer>(layers.begin(), layers.end()),
            screens.templatesFor(preview->id, state.agendaKind()));
    }
    // Compared before the move, and the result is kept because the signal goes out only at the
    // end, after the other fields are stored.
    const bool pictureMoved = picture != picture_;
    if (pictureMoved)
        picture_ = std::move(picture);

    QVariantList toggles;
    for (const ScreenToggle& toggle : screenToggles(screens.setup, screens.masked))
        toggles.append(QVariantMap{{QStringLiteral("id"), toggle.screen.id},
            {QStringLiteral("name"), toggle.screen.name}, {QStringLiteral("glyph"), toggleGlyph(toggle.screen)},
            {QStringLiteral("shown"), toggle.shown},
            {QStringLiteral("pressable"), toggle.press != ScreenTogglePress::none},
            {QStringLiteral("faint"), toggle.screen.kind == OutputKind::none},
            {QStringLiteral("tooltip"), toggle.tooltip}});
    QVariantList choices;
    for (const OutputScreen& screen : screens.setup.of(ScreenRole::audience))
        choices.append(QVariantMap{{QStringLiteral("id"), screen.id}, {QStringLiteral("name"), screen.name},
            {QStringLiteral("current"), preview && preview->id == screen.id}});
    const QString name = preview ? preview->name : QString();
    // The three values share `togglesChanged`, so a difference in one of them stores and announces
    // them together.
    const bool togglesMoved = toggles != toggles_ || choices != previewChoices_ || name != previewName_;
    if (togglesMoved) {
        toggles_ = std::move(toggles);
        previewChoices_ = std::move(choices);
        previewName_ = name;
    }

    rebuildLayers(state);
    rebuildWeb();
    emit changed();
    if (pictureMoved)
        emit pictureChanged();
    if (togglesMoved)
        emit togglesChanged();
}

// Rebuilds the layer bar only when its key differs: the active layers, the background and its
// path, and what the text layers hold. Anything new that `layerBarButtons` comes to depend on must
// join the key, or the bar would keep stale buttons.
void ReturnPreviewModel::rebuildLayers(const ProjectionState& state)
{
    auto key = std::make_tuple(state.activeLayers(), state.settings.background, backgroundPath(state.settings),
        textLayerHoldings(state.contents));
    if (layerKey_ == key)
        return;
    layerKey_ = std::move(key);
    layers_.clear();
    // These names refer into `layerKey_`, not to the local `key`, which has been moved from by
    // now.
    const auto& [mask, background, path, held] = *layerKey_;
    for (const LayerBarButton& button : layerBarButtons(mask, background, path, held))
        layers_.append(QVariantMap{{QStringLiteral("layer"), projectionLayerName(button.layer)},
            {QStringLiteral("icon"), button.icon}, {QStringLiteral("tooltip"), button.tooltip}});
    clearAllShown_ = !layersClearedByClearAll(mask).empty();
    emit layersChanged();
}

void ReturnPreviewModel::retranslate()
{
    // The key holds nothing about the language, so without this reset `rebuildLayers` would return
    // early and keep the old tooltips.
    layerKey_.reset();
    rebuild();
}

void ReturnPreviewModel::setArea(double width, double height)
{
    if (overlay_)
        overlay_->setArea(QSizeF(width, height));
}

void ReturnPreviewModel::begin()
{
    if (overlay_)
        overlay_->begin();
}

void ReturnPreviewModel::move(double dx, double dy)
{
    if (overlay_)
        overlay_->move(QPointF(dx, dy));
}

void ReturnPreviewModel::resize(const QString& edge, double dx, double dy)
{
    // Both conditions are needed: the edge name comes from the view and may match nothing, and the
    // overlay may be absent.
    if (const auto which = edgeNamed(edge); overlay_ && which)
        overlay_->resize(*which, QPointF(dx, dy));
}

void ReturnPreviewModel::end()
{
    if (overlay_)
        overlay_->end();
}

void ReturnPreviewModel::togglePin()
{
    if (overlay_)
        overlay_->togglePin();
}

void ReturnPreviewModel::hide()
{
    if (projection_)
        projection_->updateSettings([](const ProjectionSettings& s) {
            ProjectionSettings next = s;
            next.showReturnWindow = false;
            return next;
        });
}

void ReturnPreviewModel::report(const QRectF& windowBox)
{
    // Nullopt tells the overlay that no box is drawn. `isValid` needs a width and height above 0,
    // so a box 0 wide is reported as none.
    if (overlay_)
        overlay_->report(shown() && windowBox.isValid() ? std::optional(windowBox) : std::nullopt);
}

void ReturnPreviewModel::pressToggle(const QString& outputId)
{
    if (!screens_)
        return;
    const ScreensState& screens = screens_->state();
    // The press is worked out again from the current state rather than from the list given to the
    // view, which may be older. An id that matches no output does nothing.
    for (const ScreenToggle& toggle : screenToggles(screens.setup, screens.masked)) {
        if (toggle.screen.id != outputId)
            continue;
        switch (toggle.press) {
        case ScreenTogglePress::none: return;
        case ScreenTogglePress::hideTexts: screens_->setMasked(outputId, true); return;
        case ScreenTogglePress::showTexts: screens_->setMasked(outputId, false); return;
        case ScreenTogglePress::switchOn:
            // Switching on also lifts the mask, so an output masked earlier comes back with its
            // texts after one press.
            screens_->setScreenOn(outputId, true);
            screens_->setMasked(outputId, false);
            return;
        }
    }
}

void ReturnPreviewModel::choosePreview(const QString& outputId)
{
    if (screens_)
        screens_->setPreview(outputId);
}

void ReturnPreviewModel::clearLayer(const QString& layer)
{
    if (const auto which = projectionLayerFromName(layer); projection_ && which) {
        // The player is stopped before the layer is cleared, as in `clearAll`, so both ways of
        // clearing audio end the sound too.
        if (*which == ProjectionLayer::audio && audioStop_)
            audioStop_();
        projection_->clearLayer(*which);
    }
}

void ReturnPreviewModel::clearAll()
{
    if (!projection_)
        return;
    // The list is worked out once, from the layers active before the first clear; the state
    // changes made by `clearLayer` during the loop do not alter it.
    for (ProjectionLayer layer : layersClearedByClearAll(projection_->state().activeLayers())) {
        if (layer == ProjectionLayer::audio && audioStop_)
            audioStop_();
        projection_->clearLayer(layer);
    }
}

} // namespace sorel::app

#include "moc_return_preview_model.cpp"
