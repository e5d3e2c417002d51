/*
 * Turns an output's payload into nested variant maps that a QML view can read by key.
 * outputViewMap() puts the whole together from the name of the main content, the layer stack's
 * inputs, the stage texts and a few plain values. Model objects such as settings, frame, templates
 * and screen pass through their JSON form, while stage texts become element descriptions. Nothing
 * is kept between calls: each call converts the payload afresh.
 */
#include "app/services/output/output_view_map.h"

#include "app/services/screen/template_layer_item.h"
#include "core/models/output/output_view_model.h"
#include "core/models/output/stage_view_model.h"
#include "core/models/screen/screen_plan.h"

#include <QJsonDocument>
#include <QStringList>

namespace sorel::app {

namespace {

QVariant jsonVariant(const Json& value)
{
    // Goes through JSON text to get from the core's Json type to Qt's maps and lists. The top
    // level should be an object or array, since QJsonDocument has no document for a bare scalar.
    return QJsonDocument::fromJson(json::dump(value)).toVariant();
}

QString mainContentName(OutputMainContent content)
{
    switch (content) {
    case OutputMainContent::remoteFeed: return QStringLiteral("remoteFeed");
    case OutputMainContent::testPattern: return QStringLiteral("testPattern");
    case OutputMainContent::score: return QStringLiteral("score");
    case OutputMainContent::audienceLayers: return QStringLiteral("audienceLayers");
    case OutputMainContent::stageView: return QStringLiteral("stageView");
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new one is not handled.
    return QStringLiteral("audienceLayers");
}

// The inputs of the audience layer stack.
QVariantMap projectionInputs(const OutputPayload& payload)
{
    const QVector<ProjectionLayer> layers = shownLayers(payload.look, payload.screen);
    // The set drops the vector's order and any duplicates, so the names come out in the order of
    // ProjectionLayer.
    QVariantMap inputs = projectionScreenInputs(payload.settings, withFixedLines(payload.frame, payload.look),
        std::set<ProjectionLayer>(layers.begin(), layers.end()), payload.templates);
    inputs.insert(QStringLiteral("settingsSerial"), QVariant::fromValue(payload.settingsSerial()));
    // Replaces the 0 that projectionScreenInputs() put under the same key.
    inputs.insert(QStringLiteral("replay"), QVariant::fromValue(payload.replay));
    return inputs;
}

// A text zone of the stage view as the template element view draws it: the content in the zone's own style.
QVariantMap stageZoneView(const std::optional<ProjectedContent>& content, const TemplateElement& zone,
    const ProjectionSettings& settings)
{
    PlacedElement placed;
    placed.kind = PlacedKind::content;
    // Only a pointer: the callers pass a temporary zone that lives until their full expression
    // ends, so the description is made within this call.
    placed.element = &zone;
    placed.content = content;
    // Assigns the whole settings object, so autoSize has to be set after it.
    placed.zoneSettings = zoneSettings(settings, zone);
    // Stage zones shrink their text to fit, never above the zone's size.
    placed.zoneSettings.autoSize = true;
    return elementViewDescription(placed, 1);
}

// What the stage view shows: the content on screen (the last layer's, even while the audience output is black),
// the prepared one and the message, each as a text zone in the projection font.
QVariantMap stageInputs(const OutputPayload& payload)
{
    const QString& font = payload.settings.font;
    // Trimmed, so a message of spaces alone counts as empty and adds no "message" zone, though
    // "stageMessage" is still there as an empty string.
    const QString message = payload.stageMessage.value_or(QString()).trimmed();
    QVariantMap stage{{QStringLiteral("stageMessage"), message}, {QStringLiteral("font"), font}};
    // The frame's own content wins; otherwise the last entry of `contents` is taken. With neither,
    // the title is empty and the zone is described without content.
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
    // The key is absent when there is no countdown, so a reader has to test for it.
    if (payload.frame.countdownTarget)
        stage.insert(QStringLiteral("countdownTarget"), *payload.frame.countdownTarget);
    return stage;
}

} // namespace

QVariantMap projectionScreenInputs(const ProjectionSettings& settings, const ScreenFrame& frame,
    const std::optional<std::set<ProjectionLayer>>& layers, const std::map<ProjectionLayer, SlideTemplate>& templates)
{
    // Starts as an object, so that having no templates still gives an empty map.
    Json templateMap = Json::object();
    for (const auto& [layer, slideTemplate] : templates)
        templateMap[projectionLayerName(layer).toStdString()] = slideTemplate.toJson();
    // Without a set this stays an invalid variant, which a reader can tell from the empty list
    // that an empty set gives.
    QVariant layerNames;
    if (layers) {
        QVariantList names;
        for (ProjectionLayer layer : *layers)
            names.append(projectionLayerName(layer));
        layerNames = names;
    }
    return {
        {QStringLiteral("settings"), jsonVariant(settings.toJson())},
        {QStringLiteral("frame"), jsonVariant(frame.toJson())},
        {QStringLiteral("layers"), layerNames},
        {QStringLiteral("templates"), jsonVariant(templateMap)},
        {QStringLiteral("replay"), 0},
    };
}

QVariantMap outputViewMap(const OutputPayload& payload)
{
    // "projection" and "stage" are both built whatever "main" says, so the stage zones are
    // described even for an output that shows the audience layers.
    return {
        {QStringLiteral("main"),
            mainContentName(outputMainContent(payload.screen, payload.frame, payload.remote, payload.test))},
        {QStringLiteral("projection"), projectionInputs(payload)},
        {QStringLiteral("stage"), stageInputs(payload)},
        {QStringLiteral("screen"), jsonVariant(payload.screen.toJson())},
        {QStringLiteral("formatLabel"), payload.screen.formatLabel()},
        {QStringLiteral("test"), payload.test},
        {QStringLiteral("remote"), payload.remote},
        {QStringLiteral("identify"), payload.identify},
        {QStringLiteral("sound"), payload.sound},
    };
}

} // namespace sorel::app
