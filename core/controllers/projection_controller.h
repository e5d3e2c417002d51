// The projection controller: the only way pages, the shell, the agenda and the remote control change what is
// projected. Each command computes the next ProjectionState, has the outputs fed through OutputSync when they
// are on, and publishes it; outputs are fed before observers are notified.
#pragma once

#include "core/app/providers.h"
#include "core/models/projection/projection_state.h"

#include <functional>
#include <optional>

namespace sorel {

class ScreensController;

// What the controller asks of the output windows; the output synchronisation implements it.
class OutputSync {
public:
    virtual ~OutputSync() = default;
    // Brings every output in line with the state (shows, updates, hides or stops them as the state says).
    virtual void sync(const ProjectionState& state) = 0;
    // Creates the output windows ahead of the first projection.
    virtual void prepare() = 0;
    // Hides every output window (at shutdown).
    virtual void hideAll() = 0;
    // Moves the audio clock of the open outputs without rebuilding their payloads.
    virtual void sendAudioClock(const Json& clock) { (void)clock; }
};

class ProjectionController : public StateNotifier<ProjectionState> {
public:
    // `projectionMode` answers the usage mode at each use; `screens` (may be null) tells whether the stage group
    // is enabled and whether the test pattern or identification keeps the outputs on while not live.
    ProjectionController(ProjectionSettings settings, OutputSync& outputs, std::function<bool()> projectionMode,
        const ScreensController* screens = nullptr, QObject* parent = nullptr);

    void show(const std::optional<ProjectedContent>& content = std::nullopt);
    void stage(const ProjectedContent& content);
    void present(const ProjectedContent& content);
    void ensureLive();
    void start();
    void stop();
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

    // Whether the outputs receive anything: live, or kept on by the test pattern or identification.
    bool outputsOn() const;

private:
    // The state being committed, else the published one: payloads never mix old and new state.
    const ProjectionState& current() const { return pending_ ? *pending_ : state(); }
    bool projectionMode() const { return projectionMode_ ? projectionMode_() : false; }
    bool stageEnabled() const;
    void push(bool forced);
    void commit(ProjectionState next, bool forced = false);
    void send(ProjectionState next);
    void setThenPush(ProjectionState next, bool forced);

    OutputSync& outputs_;
    std::function<bool()> projectionMode_;
    const ScreensController* screens_;
    std::optional<ProjectionLayer> startLayer_;
    std::optional<ProjectionState> pending_;
};

} // namespace sorel
