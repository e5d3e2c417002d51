// The account panel of the set-up's account step: what the program knows of the account (loading, the server out
// of reach, signed out, signed in with an incomplete or a complete profile) and the forms that lead from signed out
// to signed in with a complete profile — sign-in by password, registration in three steps (address and profile,
// the code sent by e-mail, the password) and the profile form — and back with the sign-out. Every operation asks the
// server, then reads the account again, so the panel always shows the server's word. Signing in moves to the
// account's own profile, signing out to the guest profile, when a profile switcher is given. With the profile's
// account controller, the panel shows the controller's state and publishes into it what it learns, so that every
// panel, the set-up and the account gate agree.
#pragma once

#include "core/app/state_notifier.h"
#include "core/services/api/account_state.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace sorel {

class AccountController;
class ApiClient;
class ProfileSwitcher;

// What the panel shows.
enum class AccountPanelView { loading, offline, signIn, registerAddress, registerCode, registerPassword, profile, signedIn };

struct AccountPanelState {
    std::optional<AccountState> account; // none until the server answered once
    bool registering = false;            // the user chose to create an account instead of signing in
    int registrationStage = 0;           // 0 address and profile, 1 code, 2 password
    QString email;                       // the address being registered
    bool busy = false;
    QString message; // the last failure, for the user; empty when none

    AccountPanelView view() const;
    bool ready() const { return isAccountReady(account); }
};

class AccountPanel : public StateNotifier<AccountPanelState> {
public:
    // Without a client nobody can be reached: the panel says so, and the set-up goes on. Without a switcher the
    // profile stays the one open.
    explicit AccountPanel(std::shared_ptr<ApiClient> client, std::shared_ptr<ProfileSwitcher> switcher = {},
                          std::shared_ptr<AccountController> controller = {});
    ~AccountPanel() override;

    // Asks the server who is signed in.
    QCoro::Task<void> refresh();
    QCoro::Task<void> signIn(QString login, QString password);
    // Switches between the sign-in form and the registration's first step; clears the last failure.
    void chooseRegistration(bool registering);
    // Registration: the address with the profile (the server mails a code), the code, then the password, which
    // signs the new account in.
    QCoro::Task<void> startRegistration(QString email, AccountProfile profile);
    QCoro::Task<void> verifyCode(QString code);
    QCoro::Task<void> completeRegistration(QString password, QString confirmation);
    // Completes the profile of the signed-in account.
    QCoro::Task<void> saveProfile(AccountProfile profile);
    // Forgets the account's tokens, shows the sign-in form and moves to the guest profile, keeping the account's
    // local data.
    QCoro::Task<void> signOut();

private:
    // Runs one exchange with the server as the busy operation; a refused one leaves its text in `message`.
    using Exchange = std::function<QCoro::Task<void>()>;
    QCoro::Task<bool> attempt(Exchange exchange);
    // After a sign-in: opens the signed-in account's own profile. The switch may tear this panel down, so it runs
    // last and on copies.
    QCoro::Task<void> openAccountProfile();
    // Shows `account` and tells the controller.
    void learn(AccountState account);

    std::shared_ptr<ApiClient> client_;
    std::shared_ptr<ProfileSwitcher> switcher_;
    std::shared_ptr<AccountController> controller_;
    QString registrationToken_; // proves the verified address; never published with the state
};

} // namespace sorel
