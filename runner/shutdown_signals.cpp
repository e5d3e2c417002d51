#include "runner/shutdown_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include "runner/engine_window.h"

#include <cerrno>
#include <csignal>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

namespace sorel::runner {

namespace {
int signalPipe[2] = {-1, -1};
// Read by a thread of its own, which arms the exit deadline even while the event loop no longer turns.
int deadlinePipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    [[maybe_unused]] const auto told = ::write(deadlinePipe[1], &byte, 1);
}

void watchForDeadline()
{
    if (::pipe2(deadlinePipe, O_CLOEXEC) != 0)
        return;
    std::thread([] {
        char byte;
        while (::read(deadlinePipe[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ExitWatchdog::arm(signalExitLimitMs);
    }).detach();
}
} // namespace

void catchTerminationSignals()
{
    if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    watchForDeadline();
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

void closeOnTerminationSignals(std::function<void()> close)
{
    catchTerminationSignals();
    if (signalPipe[0] < 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    // A byte written before the notifier existed is still in the pipe: the notifier fires on the first turn.
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [close = std::move(close)] {
        char byte;
        while (::read(signalPipe[0], &byte, 1) > 0) {
        }
        close();
    });
}

} // namespace sorel::runner
