/*
 * Holds the account state of a profile and defines the providers that build the controller with
 * its client, its machine description and the step to run before a restore. The account provider
 * starts restore() in the background; it runs that step, reads the state from the server,
 * publishes it and, when an account came back, reports the machine. Panels feed the same state
 * through publish(). Work that awaits goes on with local copies and checks that the controller
 * still exists before touching it.
 */
#include "core/controllers/account_controller.h"

#include "core/app/uncaught_error.h"
#include "core/json/json.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_providers.h"
#include "core/services/api/machine_info.h"
#include "core/services/session/profile_providers.h"
#include "core/services/session/profile_session.h"

#include <QCoro/QCoroFuture>
#include <QPointer>

namespace sorel {

AccountController::AccountController(std::shared_ptr<ApiClient> client, MachineDescription machine,
                                     BeforeRestore beforeRestore)
    : client_(std::move(client))
    , machine_(std::move(machine))
    , beforeRestore_(std::move(beforeRestore))
{
    if (!client_)
        setState(AccountState{true, std::nullopt, false, offlineNotice()});
}

AccountController::~AccountController() = default;

QCoro::Task<void> AccountController::restore()
{
    // The offline state set by the constructor stays in place.
    if (!client_)
        co_return;
    QPointer<AccountController> self(this);
    std::shared_ptr<ApiClient> client = client_;
    if (beforeRestore_) {
        BeforeRestore before = beforeRestore_;
        // Awaited before the first request, so the server is asked only once this step has
        // finished.
        co_await before(client->baseUrl());
        if (!self)
            co_return;
    }
    AccountState restored = co_await readAccountState(*client);
    if (!self)
        co_return;
    // Read before the state is moved away on the next line.
    const bool signedIn = restored.account.has_value();
    setState(std::move(restored));
    if (signedIn)
        reportMachine();
}

// Does not report the machine. A sign-in made through an AccountPanel with a controller is
// reported because its refresh() calls restore().
void AccountController::publish(AccountState state)
{
    setState(std::move(state));
}

QCoro::Task<std::optional<Json>> AccountController::machineDescription() const
{
    if (!machine_)
        co_return std::nullopt;
    // The copy keeps the closure and its captures alive across the await, whatever happens to the
    // controller.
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
    // The lambda captures nothing and takes its data as parameters, which the coroutine copies
    // into its own frame. The report can therefore outlive both this function and the controller.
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
            // Captures the version and the repository by value, since the closure runs long after
            // the builder returned. When the device id cannot be read, collect() gets an empty
            // one.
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
AccountController::BeforeRestore& processRestoreStep()
{
    // A static inside the function exists from the first call on, so the step can be set at any
    // point of the start-up, whatever the order of static initialisation.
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

const Provider<AccountController>& accountControllerProvider()
{
    static const Provider<AccountController> provider(
        QStringLiteral("accountController"),
        [](Ref& ref) {
            std::shared_ptr<ApiClient> client = ref.watch(apiClientProvider());
            AccountController::MachineDescription machine;
            // Without a machine description the controller still works: reportMachine() returns at
            // once and a registration carries no description.
            try {
                machine = *ref.watch(machineInfoProvider());
            } catch (const SorelError&) {
            }
            const std::shared_ptr<AccountController::BeforeRestore> before = ref.watch(beforeAccountRestoreProvider());
            auto controller = std::make_shared<AccountController>(std::move(client), std::move(machine),
                                                                  before ? *before : AccountController::BeforeRestore{});
            // Not awaited: the controller is returned while the restore may still be running, and
            // with a client its state stays empty until the answer comes.
            runDetached(controller->restore());
            return controller;
        },
        {apiClientProvider(), machineInfoProvider(), beforeAccountRestoreProvider()});
    return provider;
}

} // namespace sorel
