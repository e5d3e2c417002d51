/*
 * Turns user actions into controller calls and publishes each result by copying the current state,
 * changing the copy and handing it to setState. Changes made by the controller itself come in
 * through the handler that follow connects. Registration runs in order through startRegistration,
 * verifyCode and completeRegistration, which share pending_; resendCode renews it and
 * editRegistration drops it. The steps that work on a pending registration note generation_ before
 * waiting and throw their answer away when the number has changed or the panel is gone.
 */
#include "core/controllers/account/account_panel.h"

#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/error.h"
#include "core/models/api/profile_rules.h"
#include "core/services/api/api_client.h"

#include <QPointer>

#include <algorithm>

namespace sorel {

AccountPanelView AccountPanelState::view() const
{
    if (account && account->account)
        return account->account->profileComplete ? AccountPanelView::signedIn : AccountPanelView::profile;
    // Both flags are needed: with pending set but registering false the sign-in form shows, and
    // the pending registration is kept behind it.
    if (registering && pending)
        return verified ? AccountPanelView::registerPassword : AccountPanelView::registerCode;
    return registering ? AccountPanelView::registerAddress : AccountPanelView::signIn;
}

AccountPanel::AccountPanel(std::shared_ptr<AccountController> controller)
    : controller_(std::move(controller))
{
    follow();
}

AccountPanel::AccountPanel(std::shared_ptr<ApiClient> client, std::shared_ptr<ProfileSwitcher> switcher,
                           std::shared_ptr<AccountController> controller)
    : controller_(controller ? std::move(controller)
                             : std::make_shared<AccountController>(std::move(client), AccountController::MachineDescription{},
                                                                   AccountController::BeforeRestore{}, std::move(switcher)))
{
    follow();
}

AccountPanel::~AccountPanel() = default;

// Connects before adopting by hand, so the panel starts from the controller's present state and
// then hears of later changes. The connection has the panel as its context object and ends with
// it.
void AccountPanel::follow()
{
    const auto adopt = [this] {
        AccountPanelState next = state();
        // Must be read before next.account is replaced below, while the copy still holds the
        // previous account.
        const bool wasSignedIn = next.account && next.account->account;
        next.account = controller_->state();
        const bool signedIn = next.account && next.account->account;
        // Signed in (or out) elsewhere: what was between the registration's steps is gone.
        if (signedIn) {
            pending_.reset();
            next.pending = next.verified = false;
        }
        // A sign-out shows the sign-in form again.
        if (wasSignedIn && !signedIn && next.account && !next.account->busy)
            next.registering = false;
        setState(next);
    };
    connect(controller_.get(), &StateNotifierBase::stateChanged, this, adopt);
    adopt();
    queryGoogle();
}

void AccountPanel::queryGoogle()
{
    std::shared_ptr<ApiClient> client = controller_->client();
    if (!client) {
        AccountPanelState next = state();
        next.google = false;
        setState(next);
        return;
    }
    // The lambda captures nothing and takes what it needs as parameters: those live in the
    // coroutine frame, whereas captures would die with the lambda object when this method returns.
    auto asking = [](QPointer<AccountPanel> self, std::shared_ptr<ApiClient> client) -> QCoro::Task<> {
        bool offered = false;
        try {
            const QString id = co_await client->googleClientId();
            offered = !id.isEmpty();
        } catch (const std::exception&) {
            // not offered for the life of the panel
        }
        if (!self)
            co_return;
        AccountPanelState next = self->state();
        next.google = offered;
        self->setState(next);
    };
    runDetached(asking(QPointer<AccountPanel>(this), std::move(client)));
}

// Call it before the code step starts: startTicking makes a timer only when none was given, and
// replacing ticker_ later destroys the one that is counting. The controller gets the same clock,
// so both read the time from one source.
void AccountPanel::setTime(Clock clock, std::unique_ptr<DelayTimer> ticker)
{
    clock_ = std::move(clock);
    ticker_ = std::move(ticker);
    controller_->setClock(clock_);
}

// Works from resendAt on each call, so no counter has to be kept: 59,900 ms left gives 59, a time
// 5 seconds past gives -5 and is raised to 0, and two hours ahead gives 7,200 and is cut to 3,600.
int AccountPanel::waitingSeconds() const
{
    if (!state().pending)
        return 0;
    const QDateTime now = clock_ ? clock_() : QDateTime::currentDateTime();
    const qint64 seconds = now.msecsTo(state().resendAt) / 1000; // truncated towards zero
    return int(std::clamp<qint64>(seconds, 0, 3600));
}

void AccountPanel::startTicking()
{
    if (!ticker_)
        ticker_ = std::make_unique<QtDelayTimer>();
    ticker_->start(1000, [this] { tick(); });
}

void AccountPanel::tick()
{
    if (state().view() != AccountPanelView::registerCode)
        return; // the step went away: the countdown stops
    AccountPanelState next = state();
    ++next.tick;
    setState(next);
    ticker_->start(1000, [this] { tick(); });
}

QCoro::Task<void> AccountPanel::refresh()
{
    // The local shared pointer lives in the coroutine frame and keeps the controller alive if the
    // panel is destroyed during the wait; the other coroutines of the panel do the same.
    std::shared_ptr<AccountController> controller = controller_;
    co_await controller->restore();
}

QCoro::Task<void> AccountPanel::signIn(QString identifier, QString password)
{
    const QString login = identifier.trimmed();
    if (login.isEmpty() || password.isEmpty() || state().busy())
        co_return;
    std::shared_ptr<AccountController> controller = controller_;
    co_await controller->login(login, password);
}

QCoro::Task<void> AccountPanel::signInWithGoogle()
{
    // google is an optional, so this also refuses while the server's answer is still unknown.
    if (state().google != true || state().busy())
        co_return;
    std::shared_ptr<AccountController> controller = controller_;
    co_await controller->loginWithGoogle();
}

void AccountPanel::chooseRegistration(bool registering)
{
    AccountPanelState next = state();
    next.registering = registering;
    setState(next);
}

// Rethrows the stored exception to find its type, so failure must not be null. It is static and
// reads no panel state, which lets the coroutines call it after the panel is gone.
ApiFieldMessages AccountPanel::formErrors(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        if (error.fields().isEmpty())
            return {{QStringLiteral("_"), error.detail()}};
        ApiFieldMessages fields = error.fields();
        // The server names the city by its wire key; the form by its field.
        for (auto& [key, text] : fields)
            if (key == u"city_geoname_id")
                key = QStringLiteral("city");
        return fields;
    } catch (...) {
        return {{QStringLiteral("_"), accountFailureText(std::current_exception())}};
    }
}

QCoro::Task<ApiFieldMessages> AccountPanel::startRegistration(QString email, AccountProfile profile)
{
    QPointer<AccountPanel> self(this);
    std::shared_ptr<AccountController> controller = controller_;
    std::exception_ptr failure;
    try {
        PendingRegistration pending = co_await controller->startRegistration(email, profile);
        if (self) {
            ++generation_;
            pending_ = pending;
            AccountPanelState next = state();
            next.pending = true;
            next.verified = false;
            next.email = pending.email;
            next.resendAt = pending.resendAt;
            // A verifyCode or resendCode still waiting belongs to the old generation and will
            // return without clearing codeBusy, so it is cleared here.
            next.codeBusy = false;
            next.codeError.clear();
            next.codeInfo.clear();
            setState(next);
            startTicking();
        }
        co_return ApiFieldMessages{};
    } catch (...) {
        failure = std::current_exception();
    }
    co_return formErrors(failure);
}

// A wrong length is answered locally: "12345" gets the message without a request, while " 123456 "
// is trimmed to six characters and sent.
QCoro::Task<void> AccountPanel::verifyCode(QString code)
{
    if (!pending_ || state().codeBusy)
        co_return;
    AccountPanelState start = state();
    if (code.trimmed().size() != 6) {
        start.codeError = sorel::tr(QStringLiteral("Code à 6 chiffres."));
        setState(start);
        co_return;
    }
    start.codeBusy = true;
    start.codeError.clear();
    setState(start);
    QPointer<AccountPanel> self(this);
    const int generation = generation_;
    std::shared_ptr<AccountController> controller = controller_;
    QString error;
    std::optional<PendingRegistration> verified;
    try {
        const PendingRegistration current = *pending_;
        const QString trimmed = code.trimmed();
        PendingRegistration answer = co_await controller->verifyCode(current, trimmed);
        verified = std::move(answer);
    } catch (const ApiException& failure) {
        error = failure.field(QStringLiteral("code"));
        if (error.isEmpty())
            error = failure.detail();
    } catch (...) {
        error = accountFailureText(std::current_exception());
    }
    // self is tested first, since generation_ is a member of the panel. A check begun at
    // generation 1, for example, is dropped after editRegistration has made it 2.
    if (!self || generation != generation_)
        co_return;
    // Taken anew, not from start: the controller may have changed the published state during the
    // wait, and writing start back would undo that.
    AccountPanelState end = state();
    end.codeBusy = false;
    end.codeError = error;
    if (verified) {
        // The answer replaces the unverified registration, because completeRegistration goes on
        // only with a registrationToken in pending_.
        pending_ = std::move(verified);
        end.verified = true;
        end.passwordError.clear();
        end.confirmationError.clear();
        end.passwordGeneral.clear();
    }
    setState(end);
}

// Starts the registration again with the same e-mail and profile, and does nothing until
// waitingSeconds reaches 0. On failure the old pending_ and resendAt stay in force.
QCoro::Task<void> AccountPanel::resendCode()
{
    if (!pending_ || state().codeBusy || waitingSeconds() > 0)
        co_return;
    AccountPanelState start = state();
    start.codeBusy = true;
    start.codeInfo.clear();
    start.codeError.clear();
    setState(start);
    QPointer<AccountPanel> self(this);
    const int generation = generation_;
    std::shared_ptr<AccountController> controller = controller_;
    const PendingRegistration before = *pending_;
    QString error;
    std::optional<PendingRegistration> renewed;
    try {
        PendingRegistration answer = co_await controller->startRegistration(before.email, before.profile);
        renewed = std::move(answer);
    } catch (...) {
        error = accountFailureText(std::current_exception());
    }
    if (!self || generation != generation_)
        co_return;
    AccountPanelState end = state();
    end.codeBusy = false;
    end.codeError = error;
    if (renewed) {
        // The generation is kept and the ticker is not started again: tick goes on re-arming
        // itself as long as the code step shows.
        pending_ = renewed;
        end.resendAt = renewed->resendAt;
        end.codeInfo = sorel::tr(QStringLiteral("Nouveau code envoyé."));
    }
    setState(end);
}

void AccountPanel::editRegistration()
{
    // Makes answers still on their way stale; as they will no longer clear the busy flags, these
    // are reset below too.
    ++generation_;
    pending_.reset();
    AccountPanelState next = state();
    next.registering = true;
    next.pending = next.verified = false;
    next.email.clear();
    next.codeBusy = next.passwordBusy = false;
    next.codeError.clear();
    next.codeInfo.clear();
    ++next.registrationForm;
    setState(next);
}

QCoro::Task<void> AccountPanel::completeRegistration(QString password, QString confirmation)
{
    if (!pending_ || !pending_->registrationToken || state().passwordBusy)
        co_return;
    AccountPanelState start = state();
    // Both checks run before the return, so a rejected password and a differing confirmation are
    // shown together. An empty string stands for no error.
    start.passwordError = ProfileRules::password(password).value_or(QString());
    start.confirmationError =
        password == confirmation ? QString() : sorel::tr(QStringLiteral("Les deux mots de passe sont différents."));
    start.passwordGeneral.clear();
    if (!start.passwordError.isEmpty() || !start.confirmationError.isEmpty()) {
        setState(start);
        co_return;
    }
    start.passwordBusy = true;
    setState(start);
    QPointer<AccountPanel> self(this);
    const int generation = generation_;
    std::shared_ptr<AccountController> controller = controller_;
    const PendingRegistration pending = *pending_;
    AccountPanelState failed;
    bool failedNow = false;
    try {
        co_await controller->completeRegistration(pending, password, confirmation);
    } catch (const ApiException& failure) {
        failedNow = true;
        failed.passwordError = failure.field(QStringLiteral("password"));
        failed.confirmationError = failure.field(QStringLiteral("password_confirm"));
        // registration_token has no message of its own in the state, so what the server says of it
        // is shown as the general one.
        failed.passwordGeneral =
            failure.fields().isEmpty() ? failure.detail() : failure.field(QStringLiteral("registration_token"));
    } catch (...) {
        failedNow = true;
        failed.passwordGeneral = accountFailureText(std::current_exception());
    }
    if (!self || generation != generation_)
        co_return;
    AccountPanelState end = state();
    end.passwordBusy = false;
    if (failedNow) {
        end.passwordError = failed.passwordError;
        end.confirmationError = failed.confirmationError;
        end.passwordGeneral = failed.passwordGeneral;
    }
    setState(end);
}

QCoro::Task<ApiFieldMessages> AccountPanel::completeProfile(AccountProfile profile)
{
    std::shared_ptr<AccountController> controller = controller_;
    std::exception_ptr failure;
    try {
        co_await controller->completeProfile(std::move(profile));
        co_return ApiFieldMessages{};
    } catch (...) {
        failure = std::current_exception();
    }
    co_return formErrors(failure);
}

QCoro::Task<void> AccountPanel::signOut(bool keepData)
{
    std::shared_ptr<AccountController> controller = controller_;
    co_await controller->logout(keepData);
}

} // namespace sorel
