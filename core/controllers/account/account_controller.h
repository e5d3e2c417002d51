// The account signed in on the running profile, one for the profile's scope, and every operation on it: sign-in
// by password or Google, the registration's three steps, the completion of the profile, the sign-out. The account
// panels, the shell's account gate and the set-up follow its state. It restores the stored sign-in when the profile
// opens, opens the account's own profile after a sign-in, and reports this computer to the server after a restored
// sign-in and after every sign-in, in the background (a failing report is never seen).
#pragma once

#include "core/app/providers.h"
#include "core/app/state_notifier.h"
#include "core/json/json_fwd.h"
#include "core/services/api/account_state.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace sorel {

class AnnotationRepository;
class ApiClient;
struct GoogleAuthorization;
class ProfileSwitcher;

// A registration between its steps: the address (trimmed, lower case) and the profile of the form, the server's
// registration token once the e-mailed code was accepted, and the moment a new code may be asked for.
struct PendingRegistration {
    QString email;
    AccountProfile profile;
    std::optional<QString> registrationToken;
    QDateTime resendAt;
};

class AccountController : public StateNotifier<std::optional<AccountState>> {
public:
    // The description of this computer (see `MachineInfo`); none when it cannot be made.
    using MachineDescription = std::function<QCoro::Task<std::optional<Json>>()>;
    // Runs before the stored sign-in is restored, with the server's address (the program makes sure its local
    // server runs).
    using BeforeRestore = std::function<QCoro::Task<void>(QString address)>;
    // The browser's part of a Google sign-in (client id, scopes → the authorization).
    using GoogleAuthorize = std::function<QCoro::Task<GoogleAuthorization>(QString clientId, QStringList scopes)>;
    using Clock = std::function<QDateTime()>;

    // Without a client the program works without a server: the state is offline at once.
    // Without a switcher the profile stays the one open across sign-ins and sign-outs.
    explicit AccountController(std::shared_ptr<ApiClient> client, MachineDescription machine = {},
                               BeforeRestore beforeRestore = {}, std::shared_ptr<ProfileSwitcher> switcher = {});
    ~AccountController() override;

    std::shared_ptr<ApiClient> client() const { return client_; }
    // Asks the server for the stored sign-in's account and publishes the answer.
    QCoro::Task<void> restore();
    // What an account panel learnt (a sign-in, a saved profile, a sign-out).
    void publish(AccountState state);
    QCoro::Task<std::optional<Json>> machineDescription() const;
    // Sends the machine description to the server without waiting; failures are ignored.
    void reportMachine();

    // The registration's steps leave the state alone: their forms show their own progress and failures, which
    // reach the caller as they are (`ApiException` with its field messages).
    QCoro::Task<PendingRegistration> startRegistration(QString email, AccountProfile profile);
    QCoro::Task<PendingRegistration> verifyCode(PendingRegistration pending, QString code);
    // These run as the busy operation: the state keeps the account and ends with the outcome's message. The first
    // two also hand their failure to the caller; the others only show it.
    QCoro::Task<void> completeRegistration(PendingRegistration pending, QString password, QString confirmation);
    QCoro::Task<void> completeProfile(AccountProfile profile);
    QCoro::Task<void> login(QString identifier, QString password);
    QCoro::Task<void> loginWithGoogle();
    // Forgets the tokens and opens the guest profile, wiping the account's local data unless `keepData`.
    QCoro::Task<void> logout(bool keepData = true);

    void setGoogleAuthorize(GoogleAuthorize authorize) { googleAuthorize_ = std::move(authorize); }
    // The profile's user database, whose account row follows every sign-in, saved profile and sign-out.
    void setAnnotations(std::shared_ptr<AnnotationRepository> annotations) { annotations_ = std::move(annotations); }
    void setClock(Clock clock) { clock_ = std::move(clock); }
    QDateTime now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }

private:
    using Step = std::function<QCoro::Task<AccountState>()>;
    // Publishes busy, runs `step`, publishes its state or its failure's text (then rethrows); a controller disposed
    // meanwhile publishes nothing.
    QCoro::Task<void> run(Step step);
    QCoro::Task<void> quiet(Step step);
    // After a sign-in: reports the machine, opens the account's profile, gives the signed-in state.
    QCoro::Task<AccountState> signedIn(UserAccount account, QString message);
    // Replaces the user database's account row (none: removes it), when the profile has a database.
    QCoro::Task<void> keepProfileRow(std::optional<UserAccount> account);

    std::shared_ptr<ApiClient> client_;
    MachineDescription machine_;
    BeforeRestore beforeRestore_;
    std::shared_ptr<ProfileSwitcher> switcher_;
    GoogleAuthorize googleAuthorize_;
    Clock clock_;
    std::shared_ptr<AnnotationRepository> annotations_;
};

// The text a failure of an account operation shows under the forms.
QString accountFailureText(std::exception_ptr failure);

// The profile's account controller; it starts restoring the stored sign-in as soon as it is built.
const Provider<AccountController>& accountControllerProvider();
// The machine description of the open profile (application version, the user database's device id).
const Provider<AccountController::MachineDescription>& machineInfoProvider();
// What runs before a stored sign-in is restored: the step set for the process, nothing by default.
const Provider<AccountController::BeforeRestore>& beforeAccountRestoreProvider();
// The program sets its local-server starter here before the first profile opens.
void setBeforeAccountRestore(AccountController::BeforeRestore step);

} // namespace sorel
