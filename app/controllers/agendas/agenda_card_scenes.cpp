/*
 * Builds the template scenes of an agenda's cards and caches them by card index. keepFor has to
 * run before scene: it sets the template that scene draws with and empties the cache when its
 * inputs change. scene assumes that its agenda and settings are those last given to keepFor.
 */
#include "app/controllers/agendas/agenda_card_scenes.h"

#include "app/services/rendering/template_layer_item.h"
#include "core/controllers/agendas/agenda_projection.h"
#include "core/json/json.h"
#include "core/models/projection/projection_settings.h"
#include "core/models/rendering/screen_plan.h"

#include <QDateTime>

#include <memory>

namespace sorel::app {

void AgendaCardScenes::keepFor(const Agenda& agenda, std::optional<SlideTemplate> slideTemplate,
                               const ProjectionSettings& settings)
{
    template_ = std::move(slideTemplate);
    // The inputs are compared as one JSON dump. Without a template the key is empty, so losing the
    // template also drops the scenes.
    const QByteArray madeFor =
        template_ ? json::dump(Json::array({agendajson::toJson(agenda), template_->toJson(), settings.toJson()}))
                  : QByteArray();
    if (madeFor != madeFor_) {
        scenes_.clear();
        madeFor_ = madeFor;
    }
}

QVariant AgendaCardScenes::scene(const Agenda& agenda, int card, const ProjectionSettings& settings)
{
    if (!template_)
        return {};
    if (const auto kept = scenes_.constFind(card); kept != scenes_.cend())
        return *kept;
    const std::optional<ProjectedContent> content = agendaContent(agenda, card);
    if (!content)
        return {};
    auto scene = std::make_shared<TemplateScene>();
    scene->slideTemplate = *template_;
    scene->data.content = fieldContentOf(*content);
    scene->data.contents.insert(QStringLiteral("agenda"), fieldContentOf(*content));
    // The time is fixed when the scene is made, and a kept scene still carries it.
    scene->data.now = QDateTime::currentDateTime();
    scene->content = content;
    scene->contents = {{ProjectionLayer::agenda, *content}};
    scene->layer = ProjectionLayer::agenda;
    scene->settings = settings;
    const QVariant made = QVariant::fromValue(TemplateSceneHandle{std::move(scene)});
    scenes_.insert(card, made);
    return made;
}

} // namespace sorel::app
