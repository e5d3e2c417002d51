#include "app/services/output/output_view_map.h"

#include "core/models/markup/markup.h"
#include "core/models/output/output_view_model.h"

#include <QJsonDocument>
#include <QStringList>

namespace sorel::app {

namespace {

QVariant jsonVariant(const Json& value)
{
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
    return QStringLiteral("audienceLayers");
}

// The loaded band texts of a content, without markup, one band a paragraph.
QString plainBands(const ProjectedContent& content)
{
    QStringList texts;
    for (const ProjectedBand& band : content.bands)
        if (!band.missing)
            texts.append(stripMarkup(band.text));
    return texts.join(QStringLiteral("\n\n"));
}

// The inputs of the audience layer stack.
QVariantMap projectionInputs(const OutputPayload& payload)
{
    Json templates = Json::object();
    for (const auto& [layer, slideTemplate] : payload.templates)
        templates[projectionLayerName(layer).toStdString()] = slideTemplate.toJson();
    QVariantList layers;
    for (ProjectionLayer layer : shownLayers(payload.look, payload.screen))
        layers.append(projectionLayerName(layer));
    return {
        {QStringLiteral("settings"), jsonVariant(payload.settings.toJson())},
        {QStringLiteral("settingsSerial"), QVariant::fromValue(payload.settingsSerial())},
        {QStringLiteral("frame"), jsonVariant(withFixedLines(payload.frame, payload.look).toJson())},
        {QStringLiteral("layers"), layers},
        {QStringLiteral("templates"), jsonVariant(templates)},
        {QStringLiteral("replay"), QVariant::fromValue(payload.replay)},
    };
}

// What the stage view shows: the content on screen (the last layer's), the prepared one, the message.
QVariantMap stageInputs(const OutputPayload& payload)
{
    QVariantMap stage{{QStringLiteral("stageMessage"), payload.stageMessage.value_or(QString())}};
    std::optional<ProjectedContent> current = payload.frame.content;
    if (!current && !payload.frame.contents.empty())
        current = payload.frame.contents.rbegin()->second;
    if (current && !payload.frame.black) {
        stage.insert(QStringLiteral("currentTitle"), current->title);
        stage.insert(QStringLiteral("currentText"), plainBands(*current));
    }
    if (payload.staged) {
        stage.insert(QStringLiteral("nextTitle"), payload.staged->title);
        stage.insert(QStringLiteral("nextText"), plainBands(*payload.staged));
    }
    if (payload.frame.countdownTarget)
        stage.insert(QStringLiteral("countdownTarget"), *payload.frame.countdownTarget);
    return stage;
}

} // namespace

QVariantMap outputViewMap(const OutputPayload& payload)
{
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
