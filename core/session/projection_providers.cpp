/*
 * Builds the objects that bring the projection to the outputs. Reading the projection controller
 * builds the rest: it reads the synchroniser, which reads the windows, the screens and the NDI
 * reception. These objects refer to one another by raw pointers and references, so the controllers
 * and the synchroniser are returned through a pointer whose deleter holds the real owner and what
 * it depends on. Dispose hooks cut the callbacks and write pending changes when the scope closes.
 * The application should call setOutputPlatform() before the windows are first read.
 */
#include "core/session/projection_providers.h"

#include "core/controllers/ndi/ndi_receive_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/json/json.h"
#include "core/services/audio/audio_output.h"
#include "core/services/ndi/ndi_receive.h"
#include "core/services/ndi/ndi_runtime.h"
#include "core/services/projection/output_synchronizer.h"
#include "core/services/projection/output_store.h"
#include "core/services/projection/projection_store.h"
#include "core/session/profile_session.h"
#include "core/session/shell_providers.h"

#include <QPointer>

namespace sorel {

namespace {

    OutputPlatform& platform()
    {
        static OutputPlatform installed;
        return installed;
    }

    // Where the application gave no output windows (a process without windows): nothing can be shown.
    class NoOutputWindows : public OutputWindows {
    public:
        QCoro::Task<Json> show(QString, Json) override
        {
            // The co_return below makes this function a coroutine, so the error is stored in the
            // task and reaches whoever awaits it instead of leaving at the call.
            throw SorelError(QStringLiteral("aucune fenêtre de sortie dans ce programme"));
            co_return Json();
        }
        QCoro::Task<Json> startNdi(QString, Json, Json) override
        {
            throw SorelError(QStringLiteral("aucune fenêtre de sortie dans ce programme"));
            co_return Json();
        }
        // Unlike show and startNdi, sending does not fail without windows: it answers false, and
        // the calls below do nothing.
        QCoro::Task<Json> send(OutputWindowType, QString, QString, Json) override { co_return Json(false); }
        QCoro::Task<void> prepare(QString) override { co_return; }
        QCoro::Task<void> prepareNdi(QString) override { co_return; }
        QCoro::Task<void> hideAll() override { co_return; }
        void identify(std::vector<OutputDisplay>) override { }
        void setOnClosed(std::function<void(const QString&)>) override { }
    };

    // Adapts a finder to the interface the source list's users see and owns it, so the finder ends
    // with this object.
    class FinderSourceList : public NdiSourceList {
    public:
        explicit FinderSourceList(std::unique_ptr<NdiFinder> finder)
            : finder_(std::move(finder))
        {
        }
        QStringList sources() override { return finder_->sources(); }
        void close() override { finder_->close(); }

    private:
        std::unique_ptr<NdiFinder> finder_;
    };

    std::vector<ProviderHandle> profileStores()
    {
        return {projectionStoreProvider(), outputStoreProvider()};
    }

} // namespace

// Replaces the platform as a whole. Windows already handed out are not exchanged, while the
// displays function is looked up at each call, so a new one takes effect at once.
void setOutputPlatform(OutputPlatform installed)
{
    platform() = std::move(installed);
}

const Provider<OutputWindows>& projectorWindowsProvider()
{
    static const Provider<OutputWindows> provider(
        QStringLiteral("projectorWindows"),
        [](Ref&) -> std::shared_ptr<OutputWindows> {
            // A platform without a window maker and a maker that returns null both end in
            // NoOutputWindows, so the reader gets an object, not null.
            if (platform().windows) {
                if (std::shared_ptr<OutputWindows> windows = platform().windows())
                    return windows;
            }
            return std::make_shared<NoOutputWindows>();
        },
        profileStores());
    return provider;
}

const Provider<ScreensController>& screensControllerProvider()
{
    static const Provider<ScreensController> provider(
        QStringLiteral("screensController"),
        [](Ref& ref) {
            std::shared_ptr<OutputStore> outputs = ref.read(outputStoreProvider());
            std::shared_ptr<ProjectionStore> projection = ref.read(projectionStoreProvider());
            const ProjectionSettings& settings = projection->settings();
            // The controller receives the store as a raw pointer, hence its capture in the deleter
            // below. That deleter has an empty body: when the last copy of the returned pointer
            // goes, the deleter is destroyed and its captured shared pointers are released with
            // it.
            auto controller = std::make_shared<ScreensController>(outputs.get(), settings.display,
                                                                  standardTemplateSettings(settings), nullptr);
            // The template list is written at once when the profile scope closes.
            ref.onDispose([raw = controller.get()] { raw->flush(); });
            // The store outlives the controller that writes to it.
            return std::shared_ptr<ScreensController>(controller.get(), [controller, outputs](ScreensController*) {});
        },
        profileStores());
    return provider;
}

const Provider<OutputSynchronizer>& outputSyncProvider()
{
    static const Provider<OutputSynchronizer> provider(
        QStringLiteral("outputSync"),
        [](Ref& ref) {
            std::shared_ptr<OutputWindows> windows = ref.read(projectorWindowsProvider());
            std::shared_ptr<ScreensController> screens = ref.read(screensControllerProvider());
            OutputSynchronizer::Sources sources;
            // Asks the platform anew at each call; without a displays function the list is empty.
            sources.displays = [] {
                return platform().displays ? platform().displays() : std::vector<OutputDisplay>{};
            };
            // Every payload says whether the outputs show the received NDI feed instead of this machine.
            std::shared_ptr<NdiReceiveController> receive = ref.read(ndiReceiveProvider());
            // The weak pointer does not keep the reception alive: once the controller is gone the
            // answer is false, meaning this machine's own output.
            sources.remote = [weak = std::weak_ptr<NdiReceiveController>(receive)] {
                const std::shared_ptr<NdiReceiveController> controller = weak.lock();
                return controller && controller->state().active();
            };
            // The screens go in as a raw pointer and the reception only weakly, so the deleter
            // below has to hold both.
            auto sync = std::make_shared<OutputSynchronizer>(windows, screens.get(), std::move(sources));
            return std::shared_ptr<OutputSynchronizer>(sync.get(), [sync, screens, receive](OutputSynchronizer*) {});
        },
        profileStores());
    return provider;
}

const Provider<ProjectionController>& projectionControllerProvider()
{
    static const Provider<ProjectionController> provider(
        QStringLiteral("projectionController"),
        [](Ref& ref) {
            std::shared_ptr<ProjectionStore> store = ref.read(projectionStoreProvider());
            std::shared_ptr<OutputSynchronizer> sync = ref.read(outputSyncProvider());
            std::shared_ptr<ScreensController> screens = ref.read(screensControllerProvider());
            // The usage mode of the profile's settings; a profile scope binds them beside the stores, so the
            // mode lives and goes with this controller. (Where no scope binds settings it is the default mode.)
            std::shared_ptr<StateNotifier<bool>> projectionMode = ref.read(projectionModeProvider());
            // Reads the state at each call, so a change of usage mode is seen without building a
            // new controller.
            auto mode = [projectionMode] { return projectionMode->state(); };
            auto controller =
                std::make_shared<ProjectionController>(store->settings(), *sync, mode, screens.get(), store.get());
            // The two need each other: the controller is constructed on the finished synchroniser,
            // then attach() gives the synchroniser its way back. That pointer is raw, so the
            // dispose hook must clear it.
            sync->attach(controller.get());
            // The page description is the controller's; the payloads carry it to the outputs that show "web".
            sync->setWebPage([raw = QPointer<ProjectionController>(controller.get())]() -> std::optional<Json> {
                // QPointer turns null when the controller is destroyed, so a late call gets no
                // page instead of using a dead pointer.
                return raw ? raw->webPage() : std::nullopt;
            });
            // The reception is built with projection control, so the stored choice reaches the runner at start;
            // each switch between this machine and the received feed resends the payloads (or goes live).
            std::shared_ptr<NdiReceiveController> receive = ref.read(ndiReceiveProvider());
            // The synchroniser holds the reception too, so it can outlive this controller; the
            // listener therefore checks that the controller still exists.
            receive->setActiveListener([raw = QPointer<ProjectionController>(controller.get())](bool active) {
                if (raw)
                    raw->remoteChanged(active);
            });
            // The callbacks are cut before the flush, so that neither the reception nor the
            // synchroniser reaches the controller afterwards. The hook holds all three objects
            // through shared pointers, so they are still alive when it runs.
            ref.onDispose([sync, store, receive] {
                receive->setActiveListener({});
                sync->attach(nullptr);
                sync->setWebPage({});
                // The last settings saved before the scope closed reach the disk.
                store->flush();
            });
            // The controller was given the synchroniser by reference and the screens and store as
            // raw pointers, so they are held here for as long as it is.
            return std::shared_ptr<ProjectionController>(controller.get(),
                                                         [controller, sync, screens, store, receive](ProjectionController*) {});
        },
        {projectionStoreProvider(), outputStoreProvider(), projectionModeProvider()});
    return provider;
}

const Provider<NdiReceiveController>& ndiReceiveProvider()
{
    static const Provider<NdiReceiveController> provider(
        QStringLiteral("ndiReceive"),
        [](Ref& ref) {
            std::shared_ptr<OutputStore> store = ref.read(outputStoreProvider());
            // The runner belongs to the process, not to the profile, so it is used by reference
            // and the deleter below holds only the controller and the store.
            NdiReceive& runner = NdiReceive::process();
            // The process's audio output is touched only where the runner can play the received sound.
            AudioOutput* audio = runner.available() ? &AudioOutput::instance() : nullptr;
            if (audio)
                audio->ensureLoaded();
            // The last argument looks for the NDI runtime when it is called, not now, and gives
            // its path, or nullopt when none can be loaded.
            auto controller = std::make_shared<NdiReceiveController>(runner, store.get(), audio, [] {
                const std::shared_ptr<Ndi> runtime = Ndi::load();
                return runtime ? std::optional<QString>(runtime->path()) : std::nullopt;
            });
            return std::shared_ptr<NdiReceiveController>(controller.get(),
                                                         [controller, store](NdiReceiveController*) {});
        },
        {outputStoreProvider()});
    return provider;
}

const Provider<NdiOwnSource>& ndiOwnSourceProvider()
{
    static const Provider<NdiOwnSource> provider(QStringLiteral("ndiOwnSource"), [](Ref&) {
        // The value is itself a function: the process's runner is asked at each call, so the
        // answer follows its current state.
        return std::make_shared<NdiOwnSource>([](const QString& name) { return NdiReceive::process().isOwnSource(name); });
    });
    return provider;
}

const Provider<NdiSourceFinderFactory>& ndiSourceFinderProvider()
{
    static const Provider<NdiSourceFinderFactory> provider(QStringLiteral("ndiSourceFinder"), [](Ref&) {
        // Each call of the factory makes a new list with its own finder. Null means that no NDI
        // runtime could be loaded, so the caller must test the result before asking for sources.
        return std::make_shared<NdiSourceFinderFactory>([]() -> std::unique_ptr<NdiSourceList> {
            const std::shared_ptr<Ndi> runtime = Ndi::load();
            if (!runtime)
                return nullptr;
            return std::make_unique<FinderSourceList>(runtime->finder());
        });
    });
    return provider;
}

} // namespace sorel
