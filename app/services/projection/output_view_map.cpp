#include "app/services/projection/output_view_map.h"

#include "app/services/rendering/screen_json.h"
#include "app/services/rendering/template_layer_item.h"
#include "app/services/scores/score_projection.h"
#include "core/models/projection/output_view_model.h"
#include "core/models/projection/stage_view_model.h"
#include "core/models/rendering/screen_plan.h"

#include <QJsonDocument>
#include <QStringList>

#include <functional>
#include <vector>

namespace sorel::app {

namespace {

QString mainContentName(OutputMainContent content)
{
    switch (content) {
    case OutputMainContent::remoteFeed: return QStringLiteral("remoteFeed");
    case OutputMainContent::testPattern: return QStringLiteral("testPattern");
    case OutputMainContent::score: return QStringLiteral("score");
    case OutputMainContent::audienceLayers: return QStringLiteral("audienceLayers");
    case OutputMainContent::stageView: return QStringLiteral("stageView");
    }
    return QStringLiteral("audienceLayers");
}

Json templatesJson(const std::map<ProjectionLayer, SlideTemplate>& templates)
{
    Json map = Json::object();
    for (const auto& [layer, slideTemplate] : templates)
        map[projectionLayerName(layer).toStdString()] = slideTemplate.toJson();
    return map;
}

// The layers a screen draws by name; none (every layer) without a set.
QVariant layerNamesOf(const std::optional<std::set<ProjectionLayer>>& layers)
{
    if (!layers)
        return {};
    QVariantList names;
    for (ProjectionLayer layer : *layers)
        names.append(projectionLayerName(layer));
    return names;
}

// The screen's form of a decoded object, made once per decode (serial; 0 for none): every slide change under the
// same settings and templates hands the screen the same shared objects, which it knows again by their serial.
// A few are kept, one or two for each output window of the thread.
QVariant sharedOnce(std::uint64_t serial, const std::function<QVariant()>& make)
{
    thread_local std::vector<std::pair<std::uint64_t, QVariant>> made;
    if (serial != 0)
        for (const auto& [madeSerial, form] : made)
            if (madeSerial == serial)
                return form;
    QVariant form = make();
    if (serial != 0) {
        if (made.size() >= 8)
            made.erase(made.begin());
        made.emplace_back(serial, form);
    }
    return form;
}

// The inputs of the audience layer stack. Settings and templates go as the payload decoded them.
QVariantMap projectionInputs(const OutputPayload& payload)
{
    const QVector<ProjectionLayer> shown = shownLayers(payload.look, payload.screen);
    return {
        {QStringLiteral("settings"), sharedOnce(payload.settingsSerial(), [&] {
            return QVariant::fromValue(SharedScreenSettings{std::make_shared<const ProjectionSettings>(payload.settings)});
        })},
        {QStringLiteral("settingsSerial"), QVariant::fromValue(payload.settingsSerial())},
        // Decoded once, from the payload: the screen reads it as it is.
        {QStringLiteral("frame"), QVariant::fromValue(SharedScreenFrame{
            std::make_shared<const ScreenFrame>(withFixedLines(payload.frame, payload.look))})},
        {QStringLiteral("layers"), layerNamesOf(std::set<ProjectionLayer>(shown.begin(), shown.end()))},
        {QStringLiteral("templates"), sharedOnce(payload.templatesSerial(), [&] {
            return QVariant::fromValue(SharedScreenTemplates{
                std::make_shared<const std::map<ProjectionLayer, SlideTemplate>>(payload.templates)});
        })},
        {QStringLiteral("templatesSerial"), QVariant::fromValue(payload.templatesSerial())},
        {QStringLiteral("replay"), QVariant::fromValue(payload.replay)},
        {QStringLiteral("score"), projectedScoreVariant(payload.frame.score)},
    };
}

// A text zone of the stage view as the template element view draws it: the content in the zone's own style.
QVariantMap stageZoneView(const std::optional<ProjectedContent>& content, const TemplateElement& zone,
    const ProjectionSettings& settings)
{
    PlacedElement placed;
    placed.kind = PlacedKind::content;
    placed.element = &zone;
    placed.content = content;
    // Stage zones shrink their text to fit, never above the zone's size.
    placed.zoneSettings = zoneSettings(settings, zone);
    return elementViewDescription(placed, 1);
}

// What the stage view shows: the content on screen (the last layer's, even while the audience output is black),
// the prepared one and the message, each as a text zone in the projection font.
QVariantMap stageInputs(const OutputPayload& payload)
{
    const QString& font = payload.settings.font;
    const QString message = payload.stageMessage.value_or(QString()).trimmed();
    QVariantMap stage{{QStringLiteral("stageMessage"), message}, {QStringLiteral("font"), font}};
    std::optional<ProjectedContent> current = payload.frame.content;
    if (!current && !payload.frame.contents.empty())
        current = payload.frame.contents.rbegin()->second;
    stage.insert(QStringLiteral("currentTitle"), current ? current->title : QString());
    stage.insert(QStringLiteral("current"), stageZoneView(current, stageTextZone(font, 80, 0xFFFFFFFF, false), payload.settings));
    stage.insert(QStringLiteral("nextTitle"), payload.staged ? payload.staged->title : QString());
    stage.insert(QStringLiteral("next"),
        stageZoneView(payload.staged, stageTextZone(font, 48, 0xFFBFD0FF, false), payload.settings));
    if (!message.isEmpty())
        stage.insert(QStringLiteral("message"),
            stageZoneView(stageMessageContent(message), stageMessageZone(font), payload.settings));
    if (payload.frame.countdownTarget)
        stage.insert(QStringLiteral("countdownTarget"), *payload.frame.countdownTarget);
    return stage;
}

} // namespace

QVariantMap projectionScreenInputs(const ProjectionSettings& settings, const ScreenFrame& frame,
    const std::optional<std::set<ProjectionLayer>>& layers, const std::map<ProjectionLayer, SlideTemplate>& templates)
{
    return {
        {QStringLiteral("settings"), jsonVariant(settings.toJson())},
        {QStringLiteral("frame"), jsonVariant(frame.toJson())},
        {QStringLiteral("layers"), layerNamesOf(layers)},
        {QStringLiteral("templates"), jsonVariant(templatesJson(templates))},
        {QStringLiteral("replay"), 0},
        {QStringLiteral("score"), projectedScoreVariant(frame.score)},
    };
}

QVariantMap FollowedScreenInputs::make(const ProjectionSettings& settings, const ScreenFrame& frame,
    const std::optional<std::set<ProjectionLayer>>& layers, const std::map<ProjectionLayer, SlideTemplate>& templates)
{
    if (!settings_ || *settings_->value != settings)
        settings_.emplace(Formed<ProjectionSettings>{std::make_shared<const ProjectionSettings>(settings), nextDecodeSerial()});
    if (!templates_ || *templates_->value != templates)
        templates_.emplace(Formed<std::map<ProjectionLayer, SlideTemplate>>{
            std::make_shared<const std::map<ProjectionLayer, SlideTemplate>>(templates), nextDecodeSerial()});
    return {
        {QStringLiteral("settings"), QVariant::fromValue(SharedScreenSettings{settings_->value})},
        {QStringLiteral("settingsSerial"), QVariant::fromValue(settings_->serial)},
        {QStringLiteral("frame"), QVariant::fromValue(SharedScreenFrame{std::make_shared<const ScreenFrame>(frame)})},
        {QStringLiteral("layers"), layerNamesOf(layers)},
        {QStringLiteral("templates"), QVariant::fromValue(SharedScreenTemplates{templates_->value})},
        {QStringLiteral("templatesSerial"), QVariant::fromValue(templates_->serial)},
        {QStringLiteral("replay"), 0},
        {QStringLiteral("score"), projectedScoreVariant(frame.score)},
    };
}

QVariantMap outputViewMap(const OutputPayload& payload)
{
    const OutputMainContent main = outputMainContent(payload.screen, payload.frame, payload.remote, payload.test);
    QVariantMap view{
        {QStringLiteral("main"), mainContentName(main)},
        {QStringLiteral("projection"), projectionInputs(payload)},
        {QStringLiteral("screen"), jsonVariant(payload.screen.toJson())},
        {QStringLiteral("formatLabel"), payload.screen.formatLabel()},
        {QStringLiteral("test"), payload.test},
        {QStringLiteral("remote"), payload.remote},
        {QStringLiteral("identify"), payload.identify},
        {QStringLiteral("sound"), payload.sound},
    };
    // The projected page, where the output draws the web layer: its view lives as long as the page is there.
    if (payload.web && main == OutputMainContent::audienceLayers
        && shownLayers(payload.look, payload.screen).contains(ProjectionLayer::web))
        view.insert(QStringLiteral("web"), jsonVariant(*payload.web));
    // Laid out for every slide only where it is seen.
    if (main == OutputMainContent::stageView)
        view.insert(QStringLiteral("stage"), stageInputs(payload));
    return view;
}

} // namespace sorel::app
