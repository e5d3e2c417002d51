/*
 * Resolves which slide template an output uses for a layer, and which output stands for the
 * audience in previews. The private finders return pointers into `templates`; the public methods
 * that return an optional copy the result, while templateRefsFor hands the pointers out. Nothing
 * is cached here, so each call goes through the setup and the template list as they stand at that
 * moment.
 */
#include "core/models/projection/screens_state.h"

namespace sorel {

namespace {

// A template without a category belongs to no layer: it can be chosen by id but is never picked as
// a default.
bool hasCategory(const SlideTemplate& t, ProjectionLayer layer)
{
    return t.category && *t.category == projectionLayerName(layer);
}

} // namespace

const SlideTemplate* ScreensState::findById(const std::optional<QString>& id) const
{
    if (!id || id->isEmpty())
        return nullptr;
    for (const auto& t : templates)
        if (t.id == *id)
            return &t;
    return nullptr;
}

// List order decides between templates of the same category, so reordering `templates` can change
// what an output without its own choice shows.
const SlideTemplate* ScreensState::findDefault(ProjectionLayer layer) const
{
    for (const auto& t : templates)
        if (hasCategory(t, layer))
            return &t;
    return nullptr;
}

const SlideTemplate* ScreensState::find(const QString& outputId, ProjectionLayer layer,
                                        const std::optional<QString>& kind) const
{
    // Kept in a local because of() and layer() return by value, and the iterator into `kinds`
    // below needs the map to stay alive.
    const LayerChoice choice = setup.look().of(outputId).layer(layer);
    if (kind) {
        // A miss at one step moves on to the next. If the kind maps to "t9" and templateId is
        // "t2", a deleted t9 gives t2, and with t2 gone as well the layer's default is used. A
        // template found by id is taken whatever its category.
        if (const auto it = choice.kinds.constFind(*kind); it != choice.kinds.cend())
            if (const SlideTemplate* found = findById(it.value()))
                return found;
    }
    if (const SlideTemplate* found = findById(choice.templateId))
        return found;
    return findDefault(layer);
}

std::optional<SlideTemplate> ScreensState::templateById(const std::optional<QString>& id) const
{
    const SlideTemplate* found = findById(id);
    return found ? std::optional(*found) : std::nullopt;
}

std::optional<SlideTemplate> ScreensState::defaultTemplate(ProjectionLayer layer) const
{
    const SlideTemplate* found = findDefault(layer);
    return found ? std::optional(*found) : std::nullopt;
}

std::optional<SlideTemplate> ScreensState::templateFor(const QString& outputId, ProjectionLayer layer,
                                                       const std::optional<QString>& kind) const
{
    const SlideTemplate* found = find(outputId, layer, kind);
    return found ? std::optional(*found) : std::nullopt;
}

std::map<ProjectionLayer, SlideTemplate> ScreensState::templatesFor(const QString& outputId,
                                                                    const std::optional<QString>& kind) const
{
    std::map<ProjectionLayer, SlideTemplate> result;
    // The pointer needs no null check, since templateRefsFor leaves out layers for which nothing
    // was found.
    for (const auto& [layer, found] : templateRefsFor(outputId, kind))
        result.emplace(layer, *found);
    return result;
}

std::map<ProjectionLayer, const SlideTemplate*> ScreensState::templateRefsFor(const QString& outputId,
                                                                              const std::optional<QString>& kind) const
{
    std::map<ProjectionLayer, const SlideTemplate*> result;
    for (const auto layer : {ProjectionLayer::audio, ProjectionLayer::agenda, ProjectionLayer::cantiques,
                             ProjectionLayer::bible, ProjectionLayer::citations, ProjectionLayer::annonces}) {
        if (const SlideTemplate* found = find(outputId, layer, layer == ProjectionLayer::agenda ? kind : std::nullopt))
            result.emplace(layer, found);
    }
    return result;
}

std::optional<SlideTemplate> ScreensState::primaryTemplate(const std::optional<QString>& kind) const
{
    if (const auto primary = primaryScreen())
        return templateFor(primary->id, ProjectionLayer::agenda, kind);
    return defaultTemplate(ProjectionLayer::agenda);
}

std::optional<OutputScreen> ScreensState::previewScreen() const
{
    // An id that names a stage output or a removed one matches nothing in this loop and ends at
    // the primary output.
    if (previewId)
        for (const auto& screen : setup.of(ScreenRole::audience))
            if (screen.id == *previewId)
                return screen;
    return primaryScreen();
}

std::set<ProjectionLayer> ScreensState::primaryLayers() const
{
    const auto primary = primaryScreen();
    if (!primary)
        return {allProjectionLayers.begin(), allProjectionLayers.end()};
    // The primary output can be an inactive one, because primaryScreen falls back to the first
    // audience output. Its layer choices are read all the same.
    const LookScreen entry = setup.look().of(primary->id);
    std::set<ProjectionLayer> shown;
    for (const auto layer : allProjectionLayers)
        if (entry.shows(layer))
            shown.insert(layer);
    return shown;
}

std::vector<SlideTemplate> ScreensState::templatesOf(ProjectionLayer layer) const
{
    std::vector<SlideTemplate> result;
    // Two passes with opposite tests put each template in the result exactly once and keep list
    // order inside both parts.
    for (const auto& t : templates)
        if (hasCategory(t, layer))
            result.push_back(t);
    for (const auto& t : templates)
        if (!hasCategory(t, layer))
            result.push_back(t);
    return result;
}

std::optional<OutputScreen> ScreensState::primaryScreen() const
{
    for (const auto& screen : setup.active())
        if (screen.role == ScreenRole::audience)
            return screen;
    // Reached when no audience output is active, for example with every one hidden in the look.
    // The first one then stands in, so previews and primaryTemplate still have an output to work
    // from.
    const auto audience = setup.of(ScreenRole::audience);
    if (!audience.empty())
        return audience.front();
    return std::nullopt;
}

} // namespace sorel
