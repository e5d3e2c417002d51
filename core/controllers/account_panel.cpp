/*
 * Drives the account forms: each operation wraps its server call in a closure, hands it to
 * attempt(), and moves the form on only when that returns true. attempt() owns the busy flag and
 * the failure text, and lets one exchange run at a time. What is learnt of the account goes
 * through learn() or, with a controller, comes back through its state change, and view() derives
 * the form to show from the state. Since a panel can disappear during an await, the code after one
 * checks a QPointer before using members.
 */
#include "core/controllers/account_panel.h"

#include "core/controllers/account_controller.h"
#include "core/error.h"
#include "core/services/api/api_client.h"
#include "core/services/profiles/profile_registry.h"
#include "core/services/session/profile_host.h"

#include <QPointer>

namespace sorel {

AccountPanelView AccountPanelState::view() const
{
    // The order of the tests sets the priority: a known account wins over a registration under
    // way. With no account, registering true and stage 1, the result is registerCode; stage 2
    // falls to the default and gives registerPassword.
    if (!account)
        return AccountPanelView::loading;
    if (account->offline)
        return AccountPanelView::offline;
    if (account->account)
        return account->account->profileComplete ? AccountPanelView::signedIn : AccountPanelView::profile;
    if (!registering)
        return AccountPanelView::signIn;
    switch (registrationStage) {
    case 0:
        return AccountPanelView::registerAddress;
    case 1:
        return AccountPanelView::registerCode;
    default:
        return AccountPanelView::registerPassword;
    }
}

AccountPanel::AccountPanel(std::shared_ptr<ApiClient> client, std::shared_ptr<ProfileSwitcher> switcher,
                           std::shared_ptr<AccountController> controller)
    : client_(std::move(client))
    , switcher_(std::move(switcher))
    , controller_(std::move(controller))
{
    if (controller_) {
        // The controller's client replaces the one passed in, so panel and controller talk to the
        // same server.
        client_ = controller_->client();
        const auto adopt = [this] {
            // Starts from the current state and replaces only the account, so a change in the
            // controller leaves the registration step, the busy flag and the message alone.
            AccountPanelState next = state();
            next.account = controller_->state();
            setState(next);
        };
        // The panel is the connection's context object, so Qt drops the connection when the panel
        // is destroyed and adopt never runs on a dead one.
        connect(controller_.get(), &StateNotifierBase::stateChanged, this, adopt);
        // Called once by hand, because a state set before the connection was made sends no signal
        // here.
        adopt();
    }
    if (!client_) {
        AccountPanelState next = state();
        next.account = AccountState{true, std::nullopt, false, offlineNotice()};
        setState(next);
    }
}

void AccountPanel::learn(AccountState account)
{
    AccountPanelState next = state();
    next.account = account;
    setState(next);
    // The controller's state change runs adopt, which sets the same account here again; the copy
    // above serves panels without a controller.
    if (controller_)
        controller_->publish(std::move(account));
}

AccountPanel::~AccountPanel() = default;

// Returns true only when the exchange ran without a failure text and the panel still exists.
// Without a client, or while another exchange is busy, it returns false and leaves the state
// untouched. The closure is taken by value so that its captures live in this coroutine until the
// exchange ends.
QCoro::Task<bool> AccountPanel::attempt(Exchange exchange)
{
    if (!client_ || state().busy)
        co_return false;
    QPointer<AccountPanel> self(this);
    AccountPanelState start = state();
    start.busy = true;
    start.message.clear();
    setState(start);
    QString failure;
    try {
        co_await exchange();
    } catch (const ApiException& error) {
        failure = error.detail();
    } catch (const SorelError& error) {
        failure = error.message();
    }
    if (!self)
        co_return false;
    // Read again rather than reusing start, as the state may have changed during the await, for
    // instance through adopt.
    AccountPanelState end = state();
    end.busy = false;
    end.message = failure;
    setState(end);
    co_return failure.isEmpty();
}

QCoro::Task<void> AccountPanel::refresh()
{
    if (!client_)
        co_return;
    // The local pointer keeps the controller alive during the await. Its new state arrives through
    // adopt, so no learn() is needed on this path.
    if (std::shared_ptr<AccountController> controller = controller_) {
        co_await controller->restore();
        co_return;
    }
    QPointer<AccountPanel> self(this);
    std::shared_ptr<ApiClient> client = client_;
    AccountState answer = co_await readAccountState(*client);
    if (self)
        learn(std::move(answer));
}

QCoro::Task<void> AccountPanel::signIn(QString login, QString password)
{
    // May be null; attempt() then returns false before calling the exchange, so the closure never
    // uses it.
    std::shared_ptr<ApiClient> client = client_;
    QPointer<AccountPanel> self(this);
    Exchange exchange = [client, login, password]() -> QCoro::Task<void> {
        co_await client->login(login.trimmed(), password);
    };
    const bool done = co_await attempt(std::move(exchange));
    if (!done || !self)
        co_return;
    // The account must be read first: openAccountProfile() takes the id, e-mail and name from the
    // state, and does nothing if no account is there.
    co_await refresh();
    if (self)
        co_await openAccountProfile();
}

QCoro::Task<void> AccountPanel::openAccountProfile()
{
    const std::optional<AccountState>& known = state().account;
    if (!switcher_ || !client_ || !known || !known->account)
        co_return;
    // Pointer, account and key are locals, so nothing of the panel is needed once the switch has
    // begun.
    std::shared_ptr<ProfileSwitcher> switcher = switcher_;
    const UserAccount account = *known->account;
    const QString key = ProfileRegistry::accountKey(client_->baseUrl(), account.id);
    co_await switcher->openAccount(key, account.email, account.displayName);
}

QCoro::Task<void> AccountPanel::signOut()
{
    std::shared_ptr<ApiClient> client = client_;
    QPointer<AccountPanel> self(this);
    Exchange exchange = [client]() -> QCoro::Task<void> { co_await client->logout(); };
    const bool done = co_await attempt(std::move(exchange));
    // A refused sign-out stops here, leaving the account and the open profile as they are.
    if (!done || !self)
        co_return;
    AccountPanelState next = state();
    next.registering = false;
    next.registrationStage = 0;
    setState(next);
    // A default state has no account and is not offline, so with registering reset above, view()
    // gives signIn.
    learn(AccountState{});
    if (std::shared_ptr<ProfileSwitcher> switcher = switcher_)
        co_await switcher->openGuest(false);
}

void AccountPanel::chooseRegistration(bool registering)
{
    AccountPanelState next = state();
    next.registering = registering;
    next.registrationStage = 0;
    next.message.clear();
    // Returning to the first step also drops the proof of an earlier verified address.
    registrationToken_.clear();
    setState(next);
}

QCoro::Task<void> AccountPanel::startRegistration(QString email, AccountProfile profile)
{
    std::shared_ptr<ApiClient> client = client_;
    QPointer<AccountPanel> self(this);
    const QString address = email.trimmed();
    std::shared_ptr<AccountController> controller = controller_;
    // The registration carries the description of this computer when it can be made.
    Exchange exchange = [client, address, profile, controller]() -> QCoro::Task<void> {
        std::optional<Json> installation;
        // Made inside the exchange, so the panel is already busy while the description is
        // collected.
        if (controller)
            installation = co_await controller->machineDescription();
        co_await client->registerStart(address, profile, std::move(installation));
    };
    const bool done = co_await attempt(std::move(exchange));
    if (!done || !self)
        co_return;
    AccountPanelState next = state();
    // verifyCode() reads this address back, so the code is checked against the same trimmed text
    // that was registered.
    next.email = address;
    next.registrationStage = 1;
    setState(next);
}

QCoro::Task<void> AccountPanel::verifyCode(QString code)
{
    std::shared_ptr<ApiClient> client = client_;
    QPointer<AccountPanel> self(this);
    const QString email = state().email;
    // The exchange returns nothing and its closure belongs to attempt(), so the answer comes back
    // through a shared string. It reaches registrationToken_ only after a success.
    auto token = std::make_shared<QString>();
    Exchange exchange = [client, email, code, token]() -> QCoro::Task<void> {
        QString answer = co_await client->registerVerify(email, code);
        *token = std::move(answer);
    };
    const bool done = co_await attempt(std::move(exchange));
    if (!done || !self)
        co_return;
    registrationToken_ = *token;
    AccountPanelState next = state();
    next.registrationStage = 2;
    setState(next);
}

QCoro::Task<void> AccountPanel::completeRegistration(QString password, QString confirmation)
{
    std::shared_ptr<ApiClient> client = client_;
    QPointer<AccountPanel> self(this);
    const QString token = registrationToken_;
    Exchange exchange = [client, token, password, confirmation]() -> QCoro::Task<void> {
        co_await client->registerComplete(token, password, confirmation);
    };
    const bool done = co_await attempt(std::move(exchange));
    if (!done || !self)
        co_return;
    // Cleared only after success: after a refused password the stage stays 2 and the same token
    // serves the next try.
    registrationToken_.clear();
    AccountPanelState next = state();
    next.registering = false;
    next.registrationStage = 0;
    setState(next);
    co_await refresh();
    if (self)
        co_await openAccountProfile();
}

QCoro::Task<void> AccountPanel::saveProfile(AccountProfile profile)
{
    std::shared_ptr<ApiClient> client = client_;
    QPointer<AccountPanel> self(this);
    auto saved = std::make_shared<std::optional<UserAccount>>();
    Exchange exchange = [client, profile, saved]() -> QCoro::Task<void> {
        UserAccount account = co_await client->saveProfile(profile);
        *saved = std::move(account);
    };
    const bool done = co_await attempt(std::move(exchange));
    if (!done || !self || !*saved)
        co_return;
    // Built afresh from the server's answer: view() then gives signedIn if profileComplete is true
    // in it, and the profile form again if not.
    AccountState account;
    account.account = **saved;
    learn(std::move(account));
}

} // namespace sorel
