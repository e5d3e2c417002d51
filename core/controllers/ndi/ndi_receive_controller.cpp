/*
 * Turns the operator's reception choices into calls on the NDI runner and keeps the settings in
 * the output store. Setting changes go through `changeSettings`, which also decides whether the
 * remote feed can stay on, and then through `setView`, which publishes the view, applies it to the
 * runner and tells the listener. Switching the feed itself goes straight to `setView` and is not
 * stored.
 */
#include "core/controllers/ndi/ndi_receive_controller.h"

#include "core/json/json.h"
#include "core/services/audio/audio_output.h"
#include "core/services/ndi/ndi_receive.h"
#include "core/services/projection/output_store.h"

namespace sorel {

namespace {

const QString receptionFile = QStringLiteral("reception_ndi");

// A free function taking the store as an argument, because it runs while the base class is being
// initialised, before `store_` is set. No store, or nothing stored yet, gives the default
// settings.
NdiReceiveSettings storedSettings(const OutputStore* store)
{
    if (!store)
        return {};
    const std::optional<Json> stored = store->read(receptionFile);
    return stored ? NdiReceiveSettings::fromJson(*stored) : NdiReceiveSettings{};
}

} // namespace

NdiReceiveController::NdiReceiveController(NdiReceive& runner, OutputStore* store, AudioOutput* audio,
    RuntimePath runtimePath, QObject* parent)
    : StateNotifier(NdiReceiveView{storedSettings(store), false}, parent)
    , runner_(runner)
    , store_(store)
    , runtimePath_(std::move(runtimePath))
{
    if (runner_.available() && audio) {
        // The received sound plays like the program's own: the main device, its level and its delay.
        const auto configureSound = [this, audio] { runner_.configureAudio(audio->settings()); };
        connect(audio, &AudioOutput::settingsChanged, this, configureSound);
        connect(audio, &AudioOutput::loaded, this, configureSound);
        // The signals report later changes only, so the settings of the moment are passed on once
        // here, before reception is first configured below.
        configureSound();
    }
    // Applied directly rather than through `setView`, which would return early on an equal view
    // and leave the runner unconfigured.
    apply(state());
}

bool NdiReceiveController::isOwnSource(const QString& name) const
{
    return runner_.isOwnSource(name);
}

bool NdiReceiveController::switchable(const NdiReceiveSettings& settings) const
{
    return settings.enabled && settings.source && !isOwnSource(*settings.source);
}

void NdiReceiveController::apply(const NdiReceiveView& view)
{
    if (!runner_.available())
        return;
    const bool receive = view.receives();
    // Outputs leave the feed before reception is reconfigured or stopped, and join it, further
    // down, after the receiver is configured.
    if (!view.active())
        runner_.setRemote(false);
    std::optional<QString> path;
    if (receive && runtimePath_)
        path = runtimePath_();
    // A refusal (no runtime at that path) leaves the runner without a receiver; the settings say why.
    runner_.configure(path, receive, receive ? view.settings.source : std::nullopt);
    if (view.active())
        runner_.setRemote(true);
}

void NdiReceiveController::setView(NdiReceiveView next)
{
    if (next == state())
        return;
    // Read before the state is replaced, to tell a real change of `active` from a change of other
    // settings. The listener comes last, so the runner is already switched when it reacts.
    const bool wasActive = state().active();
    setState(std::move(next));
    apply(state());
    if (state().active() != wasActive && activeListener_)
        activeListener_(state().active());
}

void NdiReceiveController::changeSettings(const NdiReceiveSettings& next)
{
    if (next == state().settings)
        return;
    // The feed stays on screen only while it can: reception allowed, a source, and not one of our own.
    setView(NdiReceiveView{next, state().remote && switchable(next)});
    // The view is applied first and the file written after. Clearing the source during a remote
    // feed thus ends the feed, tells the listener, then stores the empty choice.
    if (store_)
        store_->write(receptionFile, next.toJson());
}

void NdiReceiveController::setEnabled(bool on)
{
    changeSettings(state().settings.withEnabled(on));
}

void NdiReceiveController::select(const std::optional<QString>& source)
{
    changeSettings(state().settings.withSource(source));
}

void NdiReceiveController::setRemote(bool on)
{
    // Only switching on is checked; switching off passes whatever the settings are. `toggleRemote`
    // comes through here too, so it does nothing when the feed is off and the source cannot be
    // used.
    if (on && !switchable(state().settings))
        return;
    setView(NdiReceiveView{state().settings, on});
}

void NdiReceiveController::toggleRemote()
{
    setRemote(!state().remote);
}

} // namespace sorel
