// Holds the profile's output setup, its slide templates and the unsaved output switches (masked outputs, preview
// output, test pattern, identification), publishes every change as a new ScreensState, saves the setup to
// "ecrans.json" and the templates to "modeles.json", and answers which template an output uses for a layer.
#pragma once

#include "core/app/delay_timer.h"
#include "core/models/templates/standard_templates.h"
#include "core/models/projection/screens_state.h"
#include "core/services/projection/output_sync.h"
#include "core/services/projection/coalesced_writer.h"
#include "core/services/projection/output_store.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

namespace sorel {

class ScreensController : public QObject, public SyncedScreens {
    Q_OBJECT
public:
    // `store` may be null (no profile open): nothing is then loaded or saved. `display` is the projection
    // settings' display choice, used when the profile has no readable "ecrans.json".
    ScreensController(OutputStore* store, const QString& display, QObject* parent = nullptr);
    // `templateSettings` builds the standard templates of missing categories; `saveTimer` delays the template
    // saves (an event-loop timer when none is given).
    ScreensController(OutputStore* store, const QString& display, const StandardTemplateSettings& templateSettings,
                      std::unique_ptr<DelayTimer> saveTimer, QObject* parent = nullptr);
    // Writes pending changes at once.
    ~ScreensController() override;

    // The templates' file in the projection folder, without ".json".
    static QString templatesFileName() { return QStringLiteral("modeles"); }

    const ScreensState& state() const override { return state_; }

    // Hands the pending setup and template changes to the file writer now instead of after the delay or on the
    // next turn; the owner calls it when the profile scope closes.
    void flush();

    void setSetup(const ScreenSetup& setup);
    void updateScreen(const OutputScreen& screen);
    OutputScreen addScreen(ScreenRole role);
    void removeScreen(const QString& outputId);
    void setGroupEnabled(ScreenRole role, bool on);
    void setScreenOn(const QString& outputId, bool on) override;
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
