#include "core/services/session/projection_providers.h"

#include "core/controllers/projection_controller.h"
#include "core/controllers/screens_controller.h"
#include "core/json/json.h"
#include "core/services/output_sync/output_synchronizer.h"
#include "core/services/projection/output_store.h"
#include "core/services/projection/projection_store.h"
#include "core/services/session/profile_session.h"
#include "core/services/session/shell_providers.h"

#include <QPointer>

namespace sorel {

namespace {

    // One instance for the whole process, built on first use and empty until setOutputPlatform()
    // fills it.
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
            // The co_return that follows is never reached, but it makes this function a coroutine:
            // the error is then stored in the task and thrown at the await, not at the call.
            throw SorelError(QStringLiteral("aucune fenêtre de sortie dans ce programme"));
            co_return Json();
        }
        QCoro::Task<Json> startNdi(QString, Json, Json) override
        {
            throw SorelError(QStringLiteral("aucune fenêtre de sortie dans ce programme"));
            co_return Json();
        }
        // Answers false instead of throwing, and the calls below do nothing, so that only an
        // attempt to open an output reports an error.
        QCoro::Task<Json> send(OutputWindowType, QString, QString, Json) override { co_return Json(false); }
        QCoro::Task<void> prepare(QString) override { co_return; }
        QCoro::Task<void> prepareNdi(QString) override { co_return; }
        QCoro::Task<void> hideAll() override { co_return; }
        void identify(std::vector<OutputDisplay>) override { }
        void setOnClosed(std::function<void(const QString&)>) override { }
    };

    // These are the stores that a profile session overrides. The providers below name them as
    // dependencies, projectorWindowsProvider included, although its builder reads neither.
    std::vector<ProviderHandle> profileStores()
    {
        return {projectionStoreProvider(), outputStoreProvider()};
    }

} // namespace

// Has to run before the windows provider is first built, because its builder asks for the window
// factory at that moment.
void setOutputPlatform(OutputPlatform installed)
{
    platform() = std::move(installed);
}

const Provider<OutputWindows>& projectorWindowsProvider()
{
    static const Provider<OutputWindows> provider(
        QStringLiteral("projectorWindows"),
        [](Ref&) -> std::shared_ptr<OutputWindows> {
            // A platform without a factory and a factory that returns null both end in
            // NoOutputWindows, so users of this provider never have to test for null.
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
            // Looks up the platform at each call, so the synchronizer gets the displays of that
            // moment and not those present when it was built. Without a display function the list
            // is empty.
            sources.displays = [] {
                return platform().displays ? platform().displays() : std::vector<OutputDisplay>{};
            };
            auto sync = std::make_shared<OutputSynchronizer>(windows, screens.get(), std::move(sources));
            // The deleter frees nothing itself; it owns the real pointer through its captures. The
            // screens are captured too because the synchronizer was given only a raw pointer to
            // them.
            return std::shared_ptr<OutputSynchronizer>(sync.get(), [sync, screens](OutputSynchronizer*) {});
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
            // Reads the state at each call, so the controller follows a change of mode without
            // being rebuilt.
            auto mode = [projectionMode] { return projectionMode->state(); };
            auto controller =
                std::make_shared<ProjectionController>(store->settings(), *sync, mode, screens.get(), store.get());
            // The controller holds a reference to the synchronizer, which therefore has to exist
            // first and learns of the controller only here. The link back is a raw pointer, so
            // neither owns the other in a circle.
            sync->attach(controller.get());
            // The page description is the controller's; the payloads carry it to the outputs that show "web".
            sync->setWebPage([raw = QPointer<ProjectionController>(controller.get())]() -> std::optional<Json> {
                return raw ? raw->webPage() : std::nullopt;
            });
            // Detaches before the controller is released, so the synchronizer is not left with a
            // pointer to a destroyed object. The hook holds the synchronizer and the store itself,
            // and so can still use both whatever else has been released.
            ref.onDispose([sync, store] {
                sync->attach(nullptr);
                sync->setWebPage({});
                // The last settings saved before the scope closed reach the disk.
                store->flush();
            });
            // Sync, screens and store are captured because the controller knows them only by
            // reference or raw pointer.
            return std::shared_ptr<ProjectionController>(controller.get(),
                                                         [controller, sync, screens, store](ProjectionController*) {});
        },
        {projectionStoreProvider(), outputStoreProvider(), projectionModeProvider()});
    return provider;
}

} // namespace sorel
