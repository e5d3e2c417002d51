// Binds projection control to this process's output windows: the windows over the multi-window facility and
// the monitors of the window system, and the bounded hiding of the outputs when the main window closes.
#pragma once

#include <chrono>

namespace sorel {
class ProviderScope;
}

namespace sorel::app {

class WindowController;

// Every profile scope built afterwards gets ProjectorWindows reporting to `main`.
void installOutputWindows(WindowController* main);

// Hides the output windows of the scope's projection, when it has built them, and returns after `limit` at
// the latest. Runs the event loop meanwhile.
void hideOutputWindows(ProviderScope* scope, std::chrono::milliseconds limit);

} // namespace sorel::app
