/*
 * Runs the account operations against the server client and publishes their outcome as one state.
 * The last registration step, the profile completion, the sign-ins and the sign-out are lambdas
 * that give the next state; `run` publishes busy, then that state or the failure's text, and
 * `quiet` also swallows the failure. The operations that sign in end in `signedIn`, which writes
 * the account row, reports the machine and switches the profile, in this order. The providers at
 * the end build the controller from parts that may be missing and start `restore` detached.
 */
#include "core/controllers/account/account_controller.h"

#include "core/app/uncaught_error.h"
#include "core/json/json.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_providers.h"
#include "core/services/api/google_sign_in.h"
#include "core/services/api/machine_info.h"
#include "core/services/profiles/profile_registry.h"
#include "core/session/profile_host.h"
#include "core/session/profile_providers.h"
#include "core/session/profile_session.h"

#include <QCoro/QCoroFuture>
#include <QPointer>

namespace sorel {

AccountController::AccountController(std::shared_ptr<ApiClient> client, MachineDescription machine,
                                     BeforeRestore beforeRestore, std::shared_ptr<ProfileSwitcher> switcher)
    : client_(std::move(client))
    , machine_(std::move(machine))
    , beforeRestore_(std::move(beforeRestore))
    , switcher_(std::move(switcher))
{
    // With no client `restore` returns at once, so the offline state has to be published here.
    if (!client_)
        setState(AccountState{true, std::nullopt, false, offlineNotice()});
}

AccountController::~AccountController() = default;

QCoro::Task<void> AccountController::restore()
{
    if (!client_)
        co_return;
    // The waits below can outlast the controller: the client and the callback are copied into this
    // frame, and `self` is checked before a member is touched again.
    QPointer<AccountController> self(this);
    std::shared_ptr<ApiClient> client = client_;
    if (beforeRestore_) {
        BeforeRestore before = beforeRestore_;
        // A failure here is not caught: it leaves `restore` before the account is read, and no
        // state is published.
        co_await before(client->baseUrl());
        if (!self)
            co_return;
    }
    AccountState restored = co_await readAccountState(*client);
    if (!self)
        co_return;
    // Read before `restored` is moved into the state.
    const bool signedIn = restored.account.has_value();
    setState(std::move(restored));
    if (signedIn)
        reportMachine();
}

void AccountController::publish(AccountState state)
{
    setState(std::move(state));
}

QCoro::Task<std::optional<Json>> AccountController::machineDescription() const
{
    if (!machine_)
        co_return std::nullopt;
    // The local copy keeps the function object, and with it a lambda's captures, alive while the
    // coroutine it started is suspended.
    MachineDescription machine = machine_;
    try {
        std::optional<Json> description = co_await machine();
        co_return description;
    } catch (const QException&) {
        co_return std::nullopt; // a registration goes on without it
    }
}

void AccountController::reportMachine()
{
    if (!client_ || !machine_)
        return;
    // Captures nothing and takes both values as parameters, which are copied into the coroutine's
    // frame: the lambda object is gone once this method returns, while the report may still be
    // running.
    auto reporting = [](std::shared_ptr<ApiClient> client, MachineDescription machine) -> QCoro::Task<> {
        try {
            std::optional<Json> description = co_await machine();
            if (description)
                co_await client->reportInstallation(std::move(*description));
        } catch (const QException&) {
        }
    };
    runDetached(reporting(client_, machine_));
}

// Rethrows the failure to sort it by type; the handlers are tried from top to bottom, so the more
// telling texts come first. `failure` must hold an exception, since rethrowing a null pointer is
// undefined.
QString accountFailureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        return error.detail();
    } catch (const SorelError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return sorel::tr(QStringLiteral("Erreur inattendue."));
    }
}

namespace {

// Turns a missing client into an ordinary failure, so an operation started offline ends with the
// offline notice like any other failed request.
ApiClient& connected(const std::shared_ptr<ApiClient>& client)
{
    if (!client)
        throw ApiException(offlineNotice());
    return *client;
}

} // namespace

// `step` is taken by value: a lambda coroutine reads its captures from the closure object, which
// must stay in this frame until the step ends.
QCoro::Task<void> AccountController::run(Step step)
{
    QPointer<AccountController> self(this);
    // No state yet counts as an empty one. Only the account is carried into the busy state, so the
    // message of the last operation disappears while this one runs.
    const AccountState previous = state().value_or(AccountState{});
    AccountState busy;
    busy.account = previous.account;
    busy.busy = true;
    setState(busy);
    std::exception_ptr failure;
    try {
        AccountState next = co_await step();
        if (self)
            setState(std::move(next));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The account from before comes back with the error text: a sign-in that fails while another
    // account is shown leaves that account in place. If the controller is gone nothing is
    // published, but the failure is still rethrown.
    if (self) {
        AccountState failed;
        failed.account = previous.account;
        failed.message = accountFailureText(failure);
        setState(std::move(failed));
    }
    std::rethrow_exception(failure);
}

QCoro::Task<void> AccountController::quiet(Step step)
{
    try {
        co_await run(std::move(step));
    } catch (...) {
        // shown as the state's message
    }
}

// Waits until the row is saved, so a failing save fails the whole operation. The local pointer
// keeps the repository alive during the wait, even if `setAnnotations` replaces the member.
QCoro::Task<void> AccountController::keepProfileRow(std::optional<UserAccount> account)
{
    if (std::shared_ptr<AnnotationRepository> annotations = annotations_) {
        QFuture<void> saving = annotations->saveProfile(std::move(account));
        co_await saving;
    }
}

// Expects `client_` to be set; the callers have already passed through `connected`.
QCoro::Task<AccountState> AccountController::signedIn(UserAccount account, QString message)
{
    std::optional<UserAccount> row = account;
    // The row goes into the repository this controller holds before the switcher is asked to open
    // the account's profile. It is a copy, because `account` is still needed for the key and the
    // state.
    co_await keepProfileRow(std::move(row));
    reportMachine();
    if (std::shared_ptr<ProfileSwitcher> switcher = switcher_) {
        // The key combines the server's address with the account's id, so both take part in
        // choosing the profile.
        const QString key = ProfileRegistry::accountKey(client_->baseUrl(), account.id);
        co_await switcher->openAccount(key, account.email, account.displayName);
    }
    // Without a keyring the next start asks for the sign-in again: said once, here, and in the account settings.
    if (client_->signInSessionOnly())
        message = message.isEmpty() ? sessionOnlyNotice() : message + u' ' + sessionOnlyNotice() + u'.';
    // Published by `run` once the step has returned, so the state stays busy during the profile
    // switch.
    AccountState state;
    state.account = std::move(account);
    state.message = std::move(message);
    co_return state;
}

QCoro::Task<PendingRegistration> AccountController::startRegistration(QString email, AccountProfile profile)
{
    std::shared_ptr<ApiClient> client = client_;
    QPointer<AccountController> self(this);
    std::optional<Json> installation = co_await machineDescription();
    // Taken just before the request, so the time the server needs to answer counts towards the
    // wait: asked at 10:00:00 with a wait of 60, a new code may be requested from 10:01:00, even
    // if the answer came at 10:00:05. The controller's clock is used only while the controller
    // still exists.
    const QDateTime asked = self ? now() : QDateTime::currentDateTime();
    const int wait = co_await connected(client).registerStart(email, profile, std::move(installation));
    PendingRegistration pending;
    // The later steps use this normalised address, while the request above received it as typed.
    pending.email = email.trimmed().toLower();
    pending.profile = std::move(profile);
    pending.resendAt = asked.addSecs(wait);
    co_return pending;
}

// Gives back the same registration with the token added; a refused code throws and leaves the
// caller's own copy unchanged, since `pending` is passed by value.
QCoro::Task<PendingRegistration> AccountController::verifyCode(PendingRegistration pending, QString code)
{
    std::shared_ptr<ApiClient> client = client_;
    QString token = co_await connected(client).registerVerify(pending.email, code);
    pending.registrationToken = std::move(token);
    co_return pending;
}

QCoro::Task<void> AccountController::completeRegistration(PendingRegistration pending, QString password,
                                                          QString confirmation)
{
    Step step = [this, pending, password, confirmation]() -> QCoro::Task<AccountState> {
        std::shared_ptr<ApiClient> client = client_;
        // Without an accepted code the token is empty and the request is still sent, leaving the
        // refusal to the server.
        const QString token = pending.registrationToken.value_or(QString());
        co_await connected(client).registerComplete(token, password, confirmation);
        // The account is read with a request of its own after the registration has completed.
        UserAccount account = co_await client->me();
        QString message = sorel::tr(QStringLiteral("Compte créé."));
        AccountState state = co_await signedIn(std::move(account), std::move(message));
        co_return state;
    };
    // Goes through `run` and not `quiet`, so the form also receives the exception.
    co_await run(std::move(step));
}

QCoro::Task<void> AccountController::completeProfile(AccountProfile profile)
{
    // Skips `signedIn` on purpose of the flow: the account is already open, so only its row and
    // the state change, with no machine report and no profile switch.
    Step step = [this, profile]() -> QCoro::Task<AccountState> {
        std::shared_ptr<ApiClient> client = client_;
        UserAccount account = co_await connected(client).saveProfile(profile);
        std::optional<UserAccount> row = account;
        co_await keepProfileRow(std::move(row));
        AccountState state;
        state.account = std::move(account);
        state.message = sorel::tr(QStringLiteral("Profil enregistré."));
        co_return state;
    };
    co_await run(std::move(step));
}

// The failure ends in the state's message, so a caller that awaits this cannot tell success from
// failure by an exception and has to look at the state.
QCoro::Task<void> AccountController::login(QString identifier, QString password)
{
    Step step = [this, identifier, password]() -> QCoro::Task<AccountState> {
        std::shared_ptr<ApiClient> client = client_;
        co_await connected(client).login(identifier, password);
        UserAccount account = co_await client->me();
        QString message = sorel::tr(QStringLiteral("Connecté."));
        AccountState state = co_await signedIn(std::move(account), std::move(message));
        co_return state;
    };
    co_await quiet(std::move(step));
}

QCoro::Task<void> AccountController::loginWithGoogle()
{
    Step step = [this]() -> QCoro::Task<AccountState> {
        std::shared_ptr<ApiClient> client = client_;
        const GoogleConfig config = co_await connected(client).googleConfig();
        // Checked before the authorization starts, so an unconfigured server gives a message
        // instead of opening a sign-in that cannot work.
        if (config.clientId.isEmpty())
            throw GoogleSignInException(
                sorel::tr(QStringLiteral("La connexion avec Google n'est pas configurée sur le serveur.")));
        // A function set through `setGoogleAuthorize` replaces the built-in sign-in. The local
        // `authorize` holds the endpoint captured by the default one and must live until its wait
        // is over.
        GoogleAuthorize authorize = googleAuthorize_;
        if (!authorize)
            authorize = [endpoint = GoogleSignIn::endpointFor(client->baseUrl())](
                            QString clientId, QStringList scopes) -> QCoro::Task<GoogleAuthorization> {
                // Lives in the coroutine's frame, so it exists until the authorization has been
                // granted or has failed.
                GoogleSignIn google(endpoint);
                GoogleAuthorization granted = co_await google.authorize(clientId, scopes);
                co_return granted;
            };
        const GoogleAuthorization granted = co_await authorize(config.clientId, config.scopes);
        // The redirect address and the verifier must be those of the authorization that gave the
        // code, as OAuth requires for the exchange, so all three travel together.
        co_await client->loginWithGoogle(granted.code, granted.redirectUri, granted.codeVerifier);
        UserAccount account = co_await client->me();
        QString message = sorel::tr(QStringLiteral("Connecté avec Google."));
        AccountState state = co_await signedIn(std::move(account), std::move(message));
        co_return state;
    };
    co_await quiet(std::move(step));
}

QCoro::Task<void> AccountController::logout(bool keepData)
{
    Step step = [this, keepData]() -> QCoro::Task<AccountState> {
        // Signing out also works without a client: the row and the profile are still handled. With
        // one, a failing `logout` skips the steps below and `run` puts the previous account back.
        if (std::shared_ptr<ApiClient> client = client_)
            co_await client->logout();
        std::optional<UserAccount> none;
        co_await keepProfileRow(std::move(none));
        // The flag is inverted: `keepData` true passes false, and false asks the switcher to wipe.
        if (std::shared_ptr<ProfileSwitcher> switcher = switcher_)
            co_await switcher->openGuest(!keepData);
        AccountState state;
        state.message = sorel::tr(QStringLiteral("Déconnecté."));
        co_return state;
    };
    co_await quiet(std::move(step));
}

// The version is read when the provider is built, but the device id is read at each call. The
// returned function shares ownership of the repository; a failed read leaves the id empty and the
// description is still collected.
const Provider<AccountController::MachineDescription>& machineInfoProvider()
{
    static const Provider<AccountController::MachineDescription> provider(
        QStringLiteral("machineInfo"),
        [](Ref& ref) {
            const QString version = *ref.watch(appVersionProvider());
            std::shared_ptr<AnnotationRepository> annotations;
            try {
                annotations = ref.watch(annotationRepositoryProvider());
            } catch (const SorelError&) {
                // no user database: the description falls back on the host name
            }
            return std::make_shared<AccountController::MachineDescription>(
                [version, annotations]() -> QCoro::Task<std::optional<Json>> {
                    QString deviceId;
                    if (annotations) {
                        try {
                            deviceId = co_await annotations->deviceId();
                        } catch (const QException&) {
                        }
                    }
                    co_return MachineInfo::collect(version, deviceId);
                });
        },
        {appVersionProvider(), annotationRepositoryProvider()});
    return provider;
}

namespace {
// A function-local static, created at its first use, so setting the step does not depend on the
// initialisation order of other globals.
AccountController::BeforeRestore& processRestoreStep()
{
    static AccountController::BeforeRestore step;
    return step;
}
} // namespace

void setBeforeAccountRestore(AccountController::BeforeRestore step)
{
    processRestoreStep() = std::move(step);
}

const Provider<AccountController::BeforeRestore>& beforeAccountRestoreProvider()
{
    static const Provider<AccountController::BeforeRestore> provider(
        QStringLiteral("beforeAccountRestore"),
        [](Ref&) { return std::make_shared<AccountController::BeforeRestore>(processRestoreStep()); });
    return provider;
}

// Each optional part has its own `try`, so a missing one switches off only its own feature. The
// client is watched outside of them: a failure there stops the building, while a null client gives
// the offline controller.
const Provider<AccountController>& accountControllerProvider()
{
    static const Provider<AccountController> provider(
        QStringLiteral("accountController"),
        [](Ref& ref) {
            std::shared_ptr<ApiClient> client = ref.watch(apiClientProvider());
            AccountController::MachineDescription machine;
            try {
                machine = *ref.watch(machineInfoProvider());
            } catch (const SorelError&) {
            }
            const std::shared_ptr<AccountController::BeforeRestore> before = ref.watch(beforeAccountRestoreProvider());
            std::shared_ptr<ProfileSwitcher> switcher;
            try {
                switcher = ref.watch(profileSwitcherProvider());
            } catch (const SorelError&) {
                // no profile host: sign-ins keep the open profile
            }
            auto controller = std::make_shared<AccountController>(std::move(client), std::move(machine),
                                                                  before ? *before : AccountController::BeforeRestore{},
                                                                  std::move(switcher));
            try {
                controller->setAnnotations(ref.watch(annotationRepositoryProvider()));
            } catch (const SorelError&) {
                // no user database: no account row to keep
            }
            // Started only after the repository is attached. It runs up to its first wait right
            // here, then goes on in the background; a failure goes to the uncaught-error handler
            // and not to whoever reads the provider.
            runDetached(controller->restore());
            return controller;
        },
        {apiClientProvider(), machineInfoProvider(), beforeAccountRestoreProvider(), profileSwitcherProvider(),
         annotationRepositoryProvider()});
    return provider;
}

} // namespace sorel
