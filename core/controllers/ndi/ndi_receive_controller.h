// NDI reception as the operator drives it: allow it, choose the network source, and switch every output of this
// machine between its own projection and the received feed ("remote"). The choice is kept in
// "reception_ndi.json" of the profile's output store; the switch is not kept, so every start shows this machine.
//
// Each state is applied to the runner's reception in one order: remote off, configure, remote on, so that the
// outputs never relay a source that is being replaced. Projection control hears each change of `active` and
// resends the payloads (or goes live). A source this process publishes itself is never switched onto: its
// picture would come back to it in a loop.
#pragma once

#include "core/app/state_notifier.h"
#include "core/models/ndi/ndi_reception.h"

#include <functional>
#include <optional>

namespace sorel {

class AudioOutput;
class NdiReceive;
class OutputStore;

class NdiReceiveController : public StateNotifier<NdiReceiveView> {
public:
    // The path of the NDI runtime the runner should load; none when this computer has none.
    using RuntimePath = std::function<std::optional<QString>()>;

    // Reads the stored choice from `store` (may be null: the defaults, nothing written) and applies it. With the
    // runner's exports, the received sound follows `audio` (may be null) from now on.
    NdiReceiveController(NdiReceive& runner, OutputStore* store, AudioOutput* audio, RuntimePath runtimePath,
        QObject* parent = nullptr);

    void setEnabled(bool on);
    // None clears the source (and ends the remote feed).
    void select(const std::optional<QString>& source);
    // Switching on needs reception allowed with a source that is not one of this process's own.
    void setRemote(bool on);
    void toggleRemote();

    // Projection control, told each time `active` changes (never at construction).
    void setActiveListener(std::function<void(bool active)> listener) { activeListener_ = std::move(listener); }
    // The name is one of the NDI sources this process publishes.
    bool isOwnSource(const QString& name) const;

private:
    void apply(const NdiReceiveView& view);
    void setView(NdiReceiveView next);
    void changeSettings(const NdiReceiveSettings& next);
    bool switchable(const NdiReceiveSettings& settings) const;

    NdiReceive& runner_;
    OutputStore* store_;
    RuntimePath runtimePath_;
    std::function<void(bool)> activeListener_;
};

} // namespace sorel
