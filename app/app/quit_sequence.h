// The steps of quitting the main window, in order: the support session ends, the button that confirmed is
// released, the outputs are hidden, the open editors settle and the stores are written, then the window closes
// and the event loop ends. Every wait is bounded and written to the journal when it is reached, so that a step
// that never answers neither holds the process nor goes unnoticed.
#pragma once

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

namespace sorel::app {

// How long the quit sequence waits for each of its steps at most.
struct QuitLimits {
    std::chrono::milliseconds pointerRelease{1000};
    std::chrono::milliseconds outputsHidden{800};
    std::chrono::milliseconds storesFlushed{1000};

    std::chrono::milliseconds total() const { return pointerRelease + outputsHidden + storesFlushed; }
};

struct QuitSteps {
    std::function<void()> endSupport;
    std::function<QCoro::Task<void>()> pointerReleased;
    // Empty when no output window was ever made.
    std::function<QCoro::Task<void>()> outputsHidden;
    std::function<void()> settleEditors;
    std::function<QCoro::Task<void>()> storesFlushed;
    std::function<void()> closeWindow;
    // Whether the root that runs the sequence is still there after a wait.
    std::function<bool()> alive;
};

QCoro::Task<void> runQuitSequence(QuitSteps steps, QuitLimits limits);

// Called once when a quit sequence begins, before its first wait; the runner arms its exit deadline there, which
// holds even when the user-interface thread stops answering.
std::function<void(QuitLimits)>& quitStartedHook();

} // namespace sorel::app
