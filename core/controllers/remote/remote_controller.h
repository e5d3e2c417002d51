// The main window's side of the phone remote control: owns "reseau.json", decides when the network host runs,
// starts and stops it through a NetworkBridge, sends it one snapshot of the projection per turn of the event loop
// whenever what phones see changes, and turns the commands that come back into calls on projection control.
// It never talks to phones itself.
#pragma once

#include "core/app/providers.h"
#include "core/app/state_notifier.h"
#include "core/json/json.h"
#include "core/models/remote/remote_state.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace sorel {

class NetworkBridge;
class OutputStore;
struct RemoteHostOptions;
class ProjectionController;
class ScreensController;

class RemoteController : public StateNotifier<RemoteState> {
public:
    using BridgeStarter =
        std::function<QCoro::Task<std::unique_ptr<NetworkBridge>>(QString code, QString name, int port)>;

    struct Collaborators {
        ProjectionController* projection = nullptr;
        ScreensController* screens = nullptr;
        OutputStore* store = nullptr; // null: nothing is read or saved
        BridgeStarter startBridge;
    };

    explicit RemoteController(Collaborators collaborators, QObject* parent = nullptr);
    ~RemoteController() override;

    QCoro::Task<void> setEnabled(bool enabled);
    // Bounds the port to 1024..65535, saves, and restarts the host when enabled.
    QCoro::Task<void> setPort(int port);
    // A new code, saved; a running host restarts, so phones signed in with the old one must enter it.
    QCoro::Task<void> newCode();

    // The step of the window's reading toolbars (false when none is registered) and the library audio
    // player's stop, given by the window that keeps this controller.
    void setStepper(std::function<bool(int)> step) { step_ = std::move(step); }
    void setLibraryAudioStop(std::function<void()> stop) { stopLibraryAudio_ = std::move(stop); }

    // Starts the host after the current turn (the start of a build in projection mode).
    void startSoon();
    // Stops the host without waiting for it (the controller goes).
    void dispose();

    // What phones see of the projection now.
    Json snapshot() const;
    // One command of a phone, as the host forwarded it.
    void command(const QString& action, const std::optional<QString>& value);

private:
    QCoro::Task<void> startBridge();
    QCoro::Task<void> stopBridge();
    QCoro::Task<void> restart();
    void save();
    void scheduleState();
    void projectionMoved();
    void received(const Json& message);
    void ended();
    void update(const std::function<void(RemoteState&)>& change);

    Collaborators collaborators_;
    std::function<bool(int)> step_;
    std::function<void()> stopLibraryAudio_;
    std::unique_ptr<NetworkBridge> bridge_;
    bool snapshotScheduled_ = false;
    Json lastSeen_;
};

// What the remote controls of this process change in their worker's host beyond their settings (none: nothing).
// Tests keep the host on the loopback address, without mDNS.
void setRemoteHostAdjustment(std::function<void(RemoteHostOptions&)> adjust);

// The profile's remote control: built at the shell's first build and kept while the shell exists. Started at
// once in projection mode when "reseau.json" has it enabled; rebuilt with the usage mode only in that case.
const Provider<RemoteController>& remoteControllerProvider();

} // namespace sorel
