// The account panel: the one control through which a user signs in, creates an account, completes an incomplete
// profile and sees who is signed in. It follows the profile's account controller, which carries out every
// operation; the panel keeps only what lies between the registration's steps (the pending registration, whose
// token is never published with the state), the steps' own errors and busy flags, the code step's countdown and
// whether the server offers Google sign-in, asked once when the panel is made.
#pragma once

#include "core/app/state_notifier.h"
#include "core/controllers/account/account_controller.h"
#include "core/app/delay_timer.h"
#include "core/services/api/account_state.h"
#include "core/services/api/api_exception.h"

#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace sorel {

class ApiClient;
class ProfileSwitcher;

// What the panel shows, chosen in this order: the signed-in card, the completion form, the code step, the
// password step, else the entry form of the chosen mode (signing in or registering).
enum class AccountPanelView { signIn, registerAddress, registerCode, registerPassword, profile, signedIn };

struct AccountPanelState {
    std::optional<AccountState> account; // the controller's state; none while it loads
    bool registering = false;            // the entry form is the registration form
    std::optional<bool> google;          // none until the server said whether it offers Google sign-in
    // The pending registration as far as it may be shown.
    bool pending = false;
    bool verified = false; // the code was accepted
    QString email;
    QDateTime resendAt;
    int registrationForm = 0; // a new, empty registration form each time it changes
    // The code step.
    bool codeBusy = false;
    QString codeError;
    QString codeInfo;
    // The password step.
    bool passwordBusy = false;
    QString passwordError;
    QString confirmationError;
    QString passwordGeneral;
    int tick = 0; // the countdown's second, so the view reads the waiting time again

    AccountPanelView view() const;
    bool known() const { return account.has_value(); }
    bool offline() const { return account && account->offline; }
    bool ready() const { return isAccountReady(account); }
    bool busy() const { return account && account->busy; }
    QString message() const { return account ? account->message : QString(); }
};

class AccountPanel : public StateNotifier<AccountPanelState> {
public:
    using Clock = std::function<QDateTime()>;

    explicit AccountPanel(std::shared_ptr<AccountController> controller);
    // Without a controller the panel makes its own over `client` (none: nobody can be reached, the panel is
    // offline) and `switcher`.
    AccountPanel(std::shared_ptr<ApiClient> client, std::shared_ptr<ProfileSwitcher> switcher = {},
                 std::shared_ptr<AccountController> controller = {});
    ~AccountPanel() override;

    AccountController* controller() const { return controller_.get(); }
    std::shared_ptr<AccountController> controllerShared() const { return controller_; }
    // The countdown's clock and its one-second ticker (tests give virtual ones).
    void setTime(Clock clock, std::unique_ptr<DelayTimer> ticker);

    // Asks the server again who is signed in.
    QCoro::Task<void> refresh();
    // Nothing happens while the trimmed identifier or the password is empty.
    QCoro::Task<void> signIn(QString identifier, QString password);
    QCoro::Task<void> signInWithGoogle();
    void chooseRegistration(bool registering);
    // The registration form's submit handler: no messages when the server sent a code (the code step shows),
    // else the messages for the form by field ("_" for none in particular).
    QCoro::Task<ApiFieldMessages> startRegistration(QString email, AccountProfile profile);
    QCoro::Task<void> verifyCode(QString code);
    QCoro::Task<void> resendCode();
    // "Modifier mes informations": back to an empty registration form.
    void editRegistration();
    QCoro::Task<void> completeRegistration(QString password, QString confirmation);
    // The completion form's submit handler, answering as `startRegistration`.
    QCoro::Task<ApiFieldMessages> completeProfile(AccountProfile profile);
    QCoro::Task<void> signOut(bool keepData = true);

    // Whole seconds until a new code may be asked for, 0 to 3,600.
    int waitingSeconds() const;

private:
    void follow();
    void queryGoogle();
    void startTicking();
    void tick();
    // What a form shows of a failure.
    static ApiFieldMessages formErrors(std::exception_ptr failure);

    std::shared_ptr<AccountController> controller_;
    std::optional<PendingRegistration> pending_;
    int generation_ = 0; // a new pending registration: late answers for the old one are dropped
    Clock clock_;
    std::unique_ptr<DelayTimer> ticker_;
};

} // namespace sorel
