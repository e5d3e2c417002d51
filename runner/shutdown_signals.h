// SIGTERM and SIGINT (a session logout, Ctrl+C in a terminal) close the main window as the user would, so the
// usual shutdown runs and stores are flushed.
#pragma once

#include <functional>

namespace sorel::runner {

void closeOnTerminationSignals(std::function<void()> close);

} // namespace sorel::runner
