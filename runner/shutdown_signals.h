// SIGTERM, SIGINT and SIGHUP (a session logout, Ctrl+C, the terminal closing) close the main window as the user
// would, so the usual shutdown runs and stores are flushed; should the user-interface thread no longer answer,
// the process still ends at a deadline.
//
// The handlers are installed first thing in main(), before the display is opened: a signal that arrives while the
// program is still starting is kept and acted upon as soon as the event loop runs, instead of killing the process.
#pragma once

#include <functional>

namespace sorel::runner {

// However the shutdown goes, the process ends this long after the first signal (the quit sequence's own limits,
// and the end of the program after it).
constexpr int signalExitLimitMs = 5000;

// Catches the termination signals from now on; safe to call before any Qt object exists.
void catchTerminationSignals();
// Calls `close` on the event loop for every signal caught, including one caught before this call.
// Needs the application object.
void closeOnTerminationSignals(std::function<void()> close);

} // namespace sorel::runner
