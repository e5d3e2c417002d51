// The projection controller: the only way pages, the shell, the agenda and the remote control change what is
// projected. Each command computes the next ProjectionState, has the outputs fed through OutputSync when they
// are on, and publishes it; outputs are fed before observers are notified.
#pragma once

#include "core/app/state_notifier.h"
#include "core/models/projection/projection_state.h"
#include "core/services/projection/output_sync.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace sorel {

class ProjectionStore;
class ScreensController;

class ProjectionController : public StateNotifier<ProjectionState>, public SyncedProjection {
public:
    // `projectionMode` answers the usage mode at each use; `screens` (may be null) tells whether the stage group
    // is enabled and whether the test pattern or identification keeps the outputs on while not live; its
    // changes refresh the outputs. `store` (may be null) saves the settings that updateSettings makes.
    ProjectionController(ProjectionSettings settings, OutputSync& outputs, std::function<bool()> projectionMode,
        const ScreensController* screens = nullptr, ProjectionStore* store = nullptr, QObject* parent = nullptr);

    // Unless the settings stack text layers, a content on a text layer takes the other text layers' contents
    // off in the same commit.
    void show(const std::optional<ProjectedContent>& content = std::nullopt);
    void stage(const ProjectedContent& content);
    void present(const ProjectedContent& content);
    void ensureLive();
    void start();
    void stop() override;
    void toggle();
    void blank();
    void clearLayer(ProjectionLayer layer);
    void showBackground();
    void toggleFreeze();
    void toggleTextHidden();
    void toggleBlack();
    // `announcement` is the template's JSON form, as it travels in the frame.
    void showAnnouncement(const Json& announcement);
    void clearAnnouncement();
    void setStageMessage(const std::optional<QString>& text);
    void refresh(const ProjectedContent& content);
    // An edited item replaces its copies on screen and in the staged slot.
    void replaceShown(const ProjectedContent& content);
    // The clock of the audio layer (its JSON); the same track moves by "audio-clock" messages alone.
    void setAudio(const std::optional<Json>& clock);
    // NDI reception switched its feed to the outputs (true) or away.
    void remoteChanged(bool active);
    // Creates the output windows ahead of time; nothing in reading mode.
    void prepare();

    // The outputs receive the new settings first; the store saves them afterwards, and a failed save does not
    // take them back.
    void updateSettings(const std::function<ProjectionSettings(const ProjectionSettings&)>& change);

    // Showing a score goes live.
    void showScore(const ProjectedScore& score);
    // Nothing without a projected score.
    void updateScore(const std::function<ProjectedScore(const ProjectedScore&)>& change);
    void clearScore();
    // Moves the windows' score by "score-beat" messages alone; nothing reaches a frozen output.
    void setScoreBeat(const std::optional<ScoreBeat>& beat);

    // The projected web page as the web panel describes it (none: no page). Without `push` the state changes
    // but the outputs are left as they are.
    void setWeb(const std::optional<Json>& page, bool push = true);
    const std::optional<Json>& webPage() const { return web_; }
    // Forwards an event of the projected page to the outputs that show it.
    void webEvent(const Json& event);

    // Shows each display's number on it.
    void identifyDisplays();
    // The display of the audience: the first audience output that resolves to a display, while the audience
    // group is enabled.
    std::optional<OutputDisplay> target() const;
    // The display an output is shown on, among the displays (primary first).
    static std::optional<OutputDisplay> resolveDisplay(const OutputScreen& output,
        const std::vector<OutputDisplay>& displays);
    // The screens changed: the outputs that are on or still open follow.
    void refreshOutputs();

    // Whether the outputs receive anything: live, or kept on by the test pattern or identification.
    bool outputsOn() const override;

    const ProjectionState& projectionState() const override { return state(); }
    void setOutputError(const QString& text) override;

private:
    // The state being committed, else the published one: payloads never mix old and new state.
    const ProjectionState& current() const { return pending_ ? *pending_ : state(); }
    bool projectionMode() const { return projectionMode_ ? projectionMode_() : false; }
    bool stageEnabled() const;
    void push(bool forced);
    void commit(ProjectionState next, bool forced = false);
    void send(ProjectionState next);
    void setThenPush(ProjectionState next, bool forced);
    // show, where `replacesTexts` lets a new text take the other text layers off (never for a refresh).
    void showContent(const std::optional<ProjectedContent>& content, bool replacesTexts);

    OutputSync& outputs_;
    std::function<bool()> projectionMode_;
    const ScreensController* screens_;
    ProjectionStore* store_;
    std::optional<ProjectionLayer> startLayer_;
    std::optional<Json> web_;
    std::optional<ProjectionState> pending_;
};

} // namespace sorel
