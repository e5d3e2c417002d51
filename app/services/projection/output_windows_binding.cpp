/*
 * Supplies projection control with the process's output windows and monitors through two
 * factories, and hides the windows within a bounded time. Hiding runs as a coroutine that sets a
 * shared flag, while the caller keeps the event loop turning until it sees the flag or a deadline
 * passes.
 */
#include "app/services/projection/output_windows_binding.h"

#include "app/app/multi_window.h"
#include "app/services/displays.h"
#include "app/services/projection/projector_windows.h"
#include "core/session/projection_providers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QQmlEngine>

namespace sorel::app {

namespace {

    // A failure sets the flag too, so the caller's loop ends either way. The flag is shared
    // because this coroutine may outlive a caller that reached its deadline.
    QCoro::Task<void> hideThenMark(std::shared_ptr<ProjectorWindows> windows, std::chrono::milliseconds limit,
                                   std::shared_ptr<bool> done)
    {
        try {
            auto hiding = windows->hideAll(limit);
            co_await hiding;
        } catch (...) {
        }
        *done = true;
    }

} // namespace

void installOutputWindows(QQmlEngine* mainEngine)
{
    QPointer<QQmlEngine> engine(mainEngine);
    OutputPlatform platform;
    platform.windows = [engine]() -> std::shared_ptr<OutputWindows> {
        return std::make_shared<ProjectorWindows>(WindowController::of(engine.data()));
    };
    platform.displays = [] { return outputDisplays(Displays::all()); };
    setOutputPlatform(std::move(platform));
}

void hideOutputWindows(ProviderScope* scope, std::chrono::milliseconds limit)
{
    // Reading the provider could build the windows merely to hide them, so a scope without a live
    // one is left alone.
    if (!scope || !scope->liveProviders().contains(projectorWindowsProvider().name()))
        return;
    auto windows = std::dynamic_pointer_cast<ProjectorWindows>(scope->read(projectorWindowsProvider()));
    if (!windows)
        return;
    auto done = std::make_shared<bool>(false);
    hideThenMark(windows, limit, done);
    // The limit is kept by hideAll; the deadline only guards against a stalled event loop.
    QDeadlineTimer deadline(limit * 2);
    while (!*done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
}

} // namespace sorel::app
