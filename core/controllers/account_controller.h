// The account signed in on the running profile, one for the profile's scope: the account panels of the set-up and
// of the settings publish what they learn into it, and the shell's account gate and the set-up follow it. It
// restores the stored sign-in when the profile opens and reports this computer to the server after a restored
// sign-in and after every sign-in, in the background (a failing report is never seen).
#pragma once

#include "core/app/providers.h"
#include "core/app/state_notifier.h"
#include "core/json/json_fwd.h"
#include "core/services/api/account_state.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace sorel {

class ApiClient;

class AccountController : public StateNotifier<std::optional<AccountState>> {
public:
    // The description of this computer (see `MachineInfo`); none when it cannot be made.
    using MachineDescription = std::function<QCoro::Task<std::optional<Json>>()>;
    // Runs before the stored sign-in is restored, with the server's address (the program makes sure its local
    // server runs).
    using BeforeRestore = std::function<QCoro::Task<void>(QString address)>;

    // Without a client the program works without a server: the state is offline at once.
    explicit AccountController(std::shared_ptr<ApiClient> client, MachineDescription machine = {},
                               BeforeRestore beforeRestore = {});
    ~AccountController() override;

    std::shared_ptr<ApiClient> client() const { return client_; }
    // Asks the server for the stored sign-in's account and publishes the answer.
    QCoro::Task<void> restore();
    // What an account panel learnt (a sign-in, a saved profile, a sign-out).
    void publish(AccountState state);
    QCoro::Task<std::optional<Json>> machineDescription() const;
    // Sends the machine description to the server without waiting; failures are ignored.
    void reportMachine();

private:
    std::shared_ptr<ApiClient> client_;
    MachineDescription machine_;
    BeforeRestore beforeRestore_;
};

// The profile's account controller; it starts restoring the stored sign-in as soon as it is built.
const Provider<AccountController>& accountControllerProvider();
// The machine description of the open profile (application version, the user database's device id).
const Provider<AccountController::MachineDescription>& machineInfoProvider();
// What runs before a stored sign-in is restored: the step set for the process, nothing by default.
const Provider<AccountController::BeforeRestore>& beforeAccountRestoreProvider();
// The program sets its local-server starter here before the first profile opens.
void setBeforeAccountRestore(AccountController::BeforeRestore step);

} // namespace sorel
