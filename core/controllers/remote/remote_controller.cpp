/*
 * Runs the network host of the remote control and keeps it in step with the settings and the
 * projection. startBridge and stopBridge manage the life of bridge_, and received() turns the
 * host's messages into state changes or into calls on the projection and screens controllers. In
 * the other direction, changes in those two controllers reach projectionMoved, which compares
 * snapshots and lets scheduleState queue a single send. The coroutines can outlive the controller,
 * so after a co_await they test a QPointer before touching a member again. The provider at the end
 * wires the collaborators and starts the host when the settings and the usage mode allow it.
 */
#include "core/controllers/remote/remote_controller.h"

#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/error.h"
#include "core/models/rendering/screen_plan.h"
#include "core/models/templates/template_fill.h"
#include "core/services/network/network_bridge.h"
#include "core/services/projection/output_store.h"
#include "core/session/profile_session.h"
#include "core/session/projection_providers.h"
#include "core/session/shell_providers.h"

#include <QPointer>

namespace sorel {

namespace {

    const QString settingsFile = QStringLiteral("reseau");

    Json contentJson(const std::optional<ProjectedContent>& content)
    {
        if (!content)
            return Json();
        const FieldContent fields = fieldContentOf(*content);
        return Json{{"title", content->title.isEmpty() ? Json() : json::value(content->title)},
                    {"text", json::utf8(fillTemplateText(QStringLiteral("{texte}"), &fields))}};
    }

    Json optionalText(const std::optional<QString>& text)
    {
        return text ? json::value(*text) : Json();
    }

    // A key that is absent and one that holds something other than a string give the same empty
    // result, so callers need no type checks on what the network sends.
    std::optional<QString> textField(const Json& message, const char* key)
    {
        const auto found = message.find(key);
        if (found == message.end() || !found->is_string())
            return std::nullopt;
        return json::text(found->get<std::string>());
    }

    std::function<void(RemoteHostOptions&)>& hostAdjustment()
    {
        static std::function<void(RemoteHostOptions&)> adjust;
        return adjust;
    }

    // The old host stops by itself, awaited by no one: a provider that goes does not wait for it.
    QCoro::Task<void> stopDetached(std::unique_ptr<NetworkBridge> bridge)
    {
        // With no one awaiting this task, a failure to stop has nobody to report to and is
        // dropped. The bridge lives in the coroutine's frame until stop() ends.
        try {
            co_await bridge->stop();
        } catch (...) {
        }
    }

} // namespace

RemoteController::RemoteController(Collaborators collaborators, QObject* parent)
    : StateNotifier<RemoteState>({}, parent)
    , collaborators_(std::move(collaborators))
{
    RemoteState initial;
    if (collaborators_.store)
        initial.settings = RemoteSettings::fromJson(collaborators_.store->read(settingsFile).value_or(Json()));
    if (initial.settings.code.isEmpty())
        initial.settings.code = newAccessCode();
    setState(std::move(initial));
    if (collaborators_.projection)
        connect(collaborators_.projection, &StateNotifierBase::stateChanged, this, &RemoteController::projectionMoved);
    if (collaborators_.screens)
        connect(collaborators_.screens, &ScreensController::stateChanged, this, &RemoteController::projectionMoved);
    lastSeen_ = snapshot();
}

RemoteController::~RemoteController()
{
    dispose();
}

// Can run from the provider's onDispose and again from the destructor; the move leaves bridge_
// null, so the second call does nothing. The callbacks capture this, so they are cleared before
// the bridge goes to a task that may outlive the controller.
void RemoteController::dispose()
{
    if (bridge_) {
        bridge_->listen({}, {});
        runDetached(stopDetached(std::move(bridge_)));
    }
}

void RemoteController::update(const std::function<void(RemoteState&)>& change)
{
    RemoteState next = state();
    change(next);
    setState(std::move(next));
}

QCoro::Task<void> RemoteController::setEnabled(bool enabled)
{
    // The choice is put in the state and saved before the host is started or stopped, so it is
    // kept even when the start fails.
    update([enabled](RemoteState& s) {
        s.settings.enabled = enabled;
        s.error.reset();
    });
    save();
    if (enabled)
        co_await startBridge();
    else
        co_await stopBridge();
}

QCoro::Task<void> RemoteController::setPort(int port)
{
    update([port](RemoteState& s) { s.settings.port = clampedPort(port); });
    save();
    // The port is handed over only when a bridge starts, so a running host has to be restarted to
    // use it; newCode() restarts for the same reason.
    if (state().settings.enabled)
        co_await restart();
}

QCoro::Task<void> RemoteController::newCode()
{
    update([](RemoteState& s) { s.settings.code = newAccessCode(); });
    save();
    if (state().settings.enabled)
        co_await restart();
}

void RemoteController::startSoon()
{
    // Queued, so the start runs from the event loop after the provider's build function has gone
    // on. With this as context, Qt drops the call if the controller is destroyed first.
    QMetaObject::invokeMethod(this, [this] { runDetached(startBridge()); }, Qt::QueuedConnection);
}

QCoro::Task<void> RemoteController::startBridge()
{
    if (bridge_ || !collaborators_.startBridge)
        co_return;
    QPointer<RemoteController> self(this);
    const RemoteSettings settings = state().settings;
    std::unique_ptr<NetworkBridge> bridge;
    QString failure;
    try {
        bridge = co_await collaborators_.startBridge(settings.code, settings.name, settings.port);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    // The controller was destroyed during the wait: only locals may be used from here, and a
    // bridge that did start is stopped because no one else holds it.
    if (!self) {
        if (bridge)
            runDetached(stopDetached(std::move(bridge)));
        co_return;
    }
    if (!bridge) {
        update([&failure](RemoteState& s) {
            s.running = false;
            s.error = sorel::tr(QStringLiteral("Hôte réseau indisponible : {erreur}"), {{QStringLiteral("erreur"), failure}});
        });
        co_return;
    }
    if (bridge_) {
        // Another start won meanwhile.
        runDetached(stopDetached(std::move(bridge)));
        co_return;
    }
    // Holding a bridge does not yet mean running: that flag turns true when the host's "ready"
    // message arrives in received().
    bridge_ = std::move(bridge);
    const QString mode = bridge_->mode();
    update([&mode](RemoteState& s) {
        s.mode = mode;
        s.error.reset();
    });
    // The end callback compares bridge_ with this pointer, so the end of a bridge that is no
    // longer the current one does not reset the state.
    NetworkBridge* held = bridge_.get();
    held->listen([this](const Json& message) { received(message); },
                 [this, held] {
                     if (bridge_.get() == held)
                         ended();
                 });
    scheduleState();
}

QCoro::Task<void> RemoteController::stopBridge()
{
    // Moved out before the wait, so scheduleState finds no bridge and sends nothing to a host that
    // is stopping. The callbacks are cleared as well, so a requested stop is not reported by
    // ended() as an unexpected one.
    std::unique_ptr<NetworkBridge> bridge = std::move(bridge_);
    QPointer<RemoteController> self(this);
    if (bridge) {
        bridge->listen({}, {});
        try {
            co_await bridge->stop();
        } catch (...) {
        }
    }
    if (!self)
        co_return;
    update([](RemoteState& s) {
        s.running = false;
        s.clients = 0;
        s.addresses.clear();
        s.host.reset();
        s.mode.reset();
    });
}

QCoro::Task<void> RemoteController::restart()
{
    QPointer<RemoteController> self(this);
    // The stop comes first because startBridge does nothing while a bridge is held.
    co_await stopBridge();
    if (self)
        co_await startBridge();
}

void RemoteController::save()
{
    if (collaborators_.store)
        collaborators_.store->write(settingsFile, state().settings.toJson());
}

void RemoteController::scheduleState()
{
    if (!bridge_ || snapshotScheduled_)
        return;
    // Several changes in one turn of the event loop cost one message: while the flag is set
    // further calls return, and the snapshot is taken when the queued call runs, so it carries the
    // latest state.
    snapshotScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            snapshotScheduled_ = false;
            if (bridge_)
                bridge_->sendState(snapshot());
        },
        Qt::QueuedConnection);
}

void RemoteController::projectionMoved()
{
    // The controllers also signal changes in parts the remote is not sent; comparing snapshots
    // filters those out. lastSeen_ moves on even without a bridge, since a new host gets a fresh
    // snapshot anyway.
    Json seen = snapshot();
    if (seen == lastSeen_)
        return;
    lastSeen_ = std::move(seen);
    scheduleState();
}

Json RemoteController::snapshot() const
{
    static const ProjectionState noProjection;
    static const ScreenSetup noSetup;
    const ProjectionState& projection = collaborators_.projection ? collaborators_.projection->state() : noProjection;
    const ScreenSetup& setup = collaborators_.screens ? collaborators_.screens->state().setup : noSetup;
    Json looks = Json::array();
    for (const Look& look : setup.looks)
        looks.push_back(Json{{"id", json::utf8(look.id)}, {"name", json::utf8(look.name)}});
    Json layers = Json::array();
    // Walked backwards, so the last entry of allProjectionLayers comes first in the list sent.
    for (auto layer = allProjectionLayers.rbegin(); layer != allProjectionLayers.rend(); ++layer)
        layers.push_back(Json{{"id", json::utf8(projectionLayerName(*layer))},
                              {"name", json::utf8(projectionLayerShortLabel(*layer))},
                              {"on", projection.layerActive(*layer)}});
    return Json{{"live", projection.live},
                {"black", projection.black},
                {"frozen", projection.frozen},
                {"textHidden", projection.textHidden},
                {"current", contentJson(projection.screen().content)},
                {"staged", projection.hasPending() ? contentJson(projection.staged) : Json()},
                {"message", optionalText(projection.message)},
                {"stageMessage", optionalText(projection.stageMessage)},
                {"countdownTarget", Json()},
                {"looks", looks},
                {"activeLook", json::utf8(setup.activeLook)},
                {"layers", layers}};
}

void RemoteController::received(const Json& message)
{
    const std::optional<QString> type = textField(message, "type");
    if (!type)
        return;
    if (*type == QLatin1String("ready")) {
        QStringList addresses;
        if (const auto found = message.find("addresses"); found != message.end() && found->is_array())
            for (const Json& address : *found)
                if (address.is_string())
                    addresses << json::text(address.get<std::string>());
        const std::optional<QString> host = textField(message, "host");
        update([&](RemoteState& s) {
            s.running = true;
            s.addresses = addresses;
            s.host = host;
            s.error.reset();
        });
        scheduleState();
    } else if (*type == QLatin1String("clients")) {
        const auto count = message.find("count");
        // Read as a double so that whole and floating JSON numbers are both accepted; a missing
        // count or another type gives 0.
        const int clients = count != message.end() && count->is_number() ? int(count->get<double>()) : 0;
        update([clients](RemoteState& s) { s.clients = clients; });
    } else if (*type == QLatin1String("error")) {
        const std::optional<QString> text = textField(message, "message");
        // The text may be absent, which leaves the error empty; ended() then fills in a general
        // reason.
        update([&text](RemoteState& s) {
            s.running = false;
            s.error = text;
        });
    } else if (*type == QLatin1String("command")) {
        const std::optional<QString> action = textField(message, "action");
        if (action)
            command(*action, textField(message, "value"));
    }
}

// Called from the bridge's own callback, so the object is released and left to the event loop to
// delete instead of being destroyed while its code is still running.
void RemoteController::ended()
{
    // The host ended without being asked (the program exited): the state says so instead of "En service".
    if (bridge_)
        bridge_.release()->deleteLater();
    update([](RemoteState& s) {
        s.running = false;
        s.clients = 0;
        s.mode.reset();
        // A host that said why it ended (a port it could not listen on) keeps its reason.
        if (!s.error)
            s.error = sorel::tr(QStringLiteral("L'hôte réseau s'est arrêté."));
    });
}

void RemoteController::command(const QString& action, const std::optional<QString>& value)
{
    ProjectionController* projection = collaborators_.projection;
    // Handled before the projection check because stepping goes through step_ and does not need
    // the projection controller.
    if (action == QLatin1String("next") || action == QLatin1String("previous")) {
        if (step_)
            step_(action == QLatin1String("next") ? 1 : -1);
        return;
    }
    if (!projection)
        return;
    if (action == QLatin1String("show"))
        projection->show();
    else if (action == QLatin1String("blank"))
        projection->blank();
    else if (action == QLatin1String("black"))
        projection->toggleBlack();
    else if (action == QLatin1String("textHidden"))
        projection->toggleTextHidden();
    else if (action == QLatin1String("freeze"))
        projection->toggleFreeze();
    else if (action == QLatin1String("live"))
        projection->toggle();
    else if (action == QLatin1String("look")) {
        if (!value || !collaborators_.screens)
            return;
        const std::vector<Look>& looks = collaborators_.screens->state().setup.looks;
        // An id outside the current setup is ignored, so a remote still showing an older list
        // cannot activate a look that is gone.
        if (std::any_of(looks.begin(), looks.end(), [&value](const Look& look) { return look.id == *value; }))
            collaborators_.screens->activateLook(*value);
    } else if (action == QLatin1String("clear")) {
        const std::optional<ProjectionLayer> layer = projectionLayerFromName(value);
        if (!layer)
            return;
        if (*layer == ProjectionLayer::audio && stopLibraryAudio_)
            stopLibraryAudio_();
        projection->clearLayer(*layer);
    } else if (action == QLatin1String("stageMessage")) {
        projection->setStageMessage(value);
    }
}

// Takes effect for bridges started later: the provider copies the function into the options at
// each start, so a running host keeps what it was given.
void setRemoteHostAdjustment(std::function<void(RemoteHostOptions&)> adjust)
{
    hostAdjustment() = std::move(adjust);
}

const Provider<RemoteController>& remoteControllerProvider()
{
    static const Provider<RemoteController> provider(
        QStringLiteral("remoteController"),
        [](Ref& ref) {
            std::shared_ptr<OutputStore> store;
            try {
                store = ref.read(outputStoreProvider());
            } catch (const ProviderError&) {
                // No profile open: the settings start from their defaults and are not saved.
            }
            std::shared_ptr<ProjectionController> projection = ref.read(projectionControllerProvider());
            std::shared_ptr<ScreensController> screens = ref.read(screensControllerProvider());
            RemoteController::Collaborators collaborators;
            collaborators.projection = projection.get();
            collaborators.screens = screens.get();
            collaborators.store = store.get();
            collaborators.startBridge = [](QString code, QString name, int port) {
                NetworkBridge::Options options;
                options.code = std::move(code);
                options.name = std::move(name);
                options.port = port;
                options.adjustWorker = hostAdjustment();
                return NetworkBridge::start(std::move(options));
            };
            auto controller = std::make_shared<RemoteController>(std::move(collaborators));
            // Stops the host as soon as the provider lets go, even if someone still holds the
            // controller.
            ref.onDispose([raw = controller.get()] { raw->dispose(); });
            if (controller->state().settings.enabled) {
                // Only a remote control switched on follows the usage mode: a change rebuilds it.
                std::shared_ptr<StateNotifier<bool>> mode = ref.watch(projectionModeProvider());
                if (mode->state())
                    controller->startSoon();
            }
            // The deleter does nothing when called; its captures are what matter. They keep alive
            // the controller and the store, projection and screens objects, which the controller
            // knows only by bare pointer. Without them those objects could be destroyed while it
            // still uses them.
            return std::shared_ptr<RemoteController>(controller.get(),
                                                     [controller, store, projection, screens](RemoteController*) {});
        },
        {outputStoreProvider(), projectionModeProvider()});
    return provider;
}

} // namespace sorel
