// What the screens controller publishes: the profile's output setup and slide templates with the unsaved output
// switches (masked outputs, preview output, test pattern, identification), and the pure queries every payload and
// preview asks of them (which template an output uses for a layer).
#pragma once

#include "core/models/projection/screen_setup.h"
#include "core/models/templates/slide_template.h"

#include <QSet>
#include <QString>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace sorel {

struct ScreensState {
    QSet<QString> masked;
    std::optional<QString> previewId;
    ScreenSetup setup;
    std::vector<SlideTemplate> templates;
    bool testPattern = false;
    bool identify = false;

    // The first template with that id; none for an absent or empty id.
    std::optional<SlideTemplate> templateById(const std::optional<QString>& id) const;
    // The first template whose category is that layer.
    std::optional<SlideTemplate> defaultTemplate(ProjectionLayer layer) const;
    // The template of the output's layer choice in the active look: by agenda kind, then the choice's template,
    // then the layer's default, so an id naming a deleted template falls back silently.
    std::optional<SlideTemplate> templateFor(const QString& outputId, ProjectionLayer layer,
                                             const std::optional<QString>& kind = std::nullopt) const;
    // The templates of the six templated layers (audio, agenda, cantiques, bible, citations, annonces) for the
    // output; `kind` applies to the agenda layer only; layers without a template are left out.
    std::map<ProjectionLayer, SlideTemplate> templatesFor(const QString& outputId,
                                                          const std::optional<QString>& kind = std::nullopt) const;
    // The same templates where they stand in `templates`, copied nowhere: valid while this state is unchanged.
    std::map<ProjectionLayer, const SlideTemplate*> templateRefsFor(const QString& outputId,
                                                                    const std::optional<QString>& kind) const;
    // The first active audience output, else the first audience output, else none.
    std::optional<OutputScreen> primaryScreen() const;
    // The agenda template of the primary output, or the agenda default without one.
    std::optional<SlideTemplate> primaryTemplate(const std::optional<QString>& kind = std::nullopt) const;
    // The audience output named by previewId, else the primary output.
    std::optional<OutputScreen> previewScreen() const;
    // The layers switched on for the primary output in the active look; all of them without a primary output.
    std::set<ProjectionLayer> primaryLayers() const;
    // Every template, those of that layer's category first, each part in list order.
    std::vector<SlideTemplate> templatesOf(ProjectionLayer layer) const;

private:
    const SlideTemplate* findById(const std::optional<QString>& id) const;
    const SlideTemplate* findDefault(ProjectionLayer layer) const;
    const SlideTemplate* find(const QString& outputId, ProjectionLayer layer, const std::optional<QString>& kind) const;
};

} // namespace sorel
