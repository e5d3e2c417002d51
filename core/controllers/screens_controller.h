// Holds the profile's output setup, its slide templates and the unsaved output switches (masked outputs, preview
// output, test pattern, identification), publishes every change as a new ScreensState, saves the setup to
// "ecrans.json" and the templates to "modeles.json", and answers which template an output uses for a layer.
#pragma once

#include "core/controllers/delay_timer.h"
#include "core/models/presets/standard_templates.h"
#include "core/models/projection/screen_setup.h"
#include "core/models/templates/slide_template.h"
#include "core/services/projection/coalesced_writer.h"
#include "core/services/projection/output_store.h"

#include <QObject>
#include <QSet>
#include <QTimer>

#include <map>
#include <memory>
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
};

class ScreensController : public QObject {
    Q_OBJECT
public:
    // `store` may be null (no profile open): nothing is then loaded or saved. `display` is the projection
    // settings' display choice, used when the profile has no readable "ecrans.json".
    ScreensController(OutputStore* store, const QString& display, QObject* parent = nullptr);
    // `templateSettings` builds the standard templates of missing categories; `saveTimer` delays the template
    // saves (an event-loop timer when none is given).
    ScreensController(OutputStore* store, const QString& display, const StandardTemplateSettings& templateSettings,
                      std::unique_ptr<DelayTimer> saveTimer, QObject* parent = nullptr);
    // Writes pending template changes at once.
    ~ScreensController() override;

    const ScreensState& state() const { return state_; }

    // Writes the pending template changes now instead of after the delay; the owner calls it when the profile
    // scope closes.
    void flush();

    void setSetup(const ScreenSetup& setup);
    void updateScreen(const OutputScreen& screen);
    OutputScreen addScreen(ScreenRole role);
    void removeScreen(const QString& outputId);
    void setGroupEnabled(ScreenRole role, bool on);
    void setScreenOn(const QString& outputId, bool on);
    Look addLook(const QString& name);
    void removeLook(const QString& lookId);
    void activateLook(const QString& lookId);
    void updateLook(const Look& look);
    // Replaces every template with that id in place, or appends it.
    void saveTemplate(const SlideTemplate& slideTemplate);
    // False, keeping the list, when it is the only template of its category; true otherwise (also when absent).
    bool removeTemplate(const QString& templateId);
    // An empty list is ignored.
    void replaceTemplates(const std::vector<SlideTemplate>& templates);
    void setTestPattern(bool on);
    // Shows every output's identification label for four seconds; a second call restarts the four seconds.
    void identify();
    void setMasked(const QString& outputId, bool masked);
    const ScreensState& setPreview(const QString& outputId);

signals:
    void stateChanged();
    // The outputs must be synchronised again with the new state.
    void refreshOutputs();

private:
    void publish(ScreensState next, bool setupChanged, bool templatesChanged = false);
    void loadTemplates(const StandardTemplateSettings& settings);
    void writeTemplates();

    OutputStore* store_;
    ScreensState state_;
    QTimer identifyTimer_;
    std::unique_ptr<CoalescedWriter> setupWriter_;
    std::unique_ptr<DelayTimer> templateTimer_;
    bool templatesPending_ = false;
};

} // namespace sorel
