// Binds projection control to this process's output windows: the windows over the multi-window facility and
// the monitors of the window system, and the bounded hiding of the outputs when the main window closes.
#pragma once

#include <chrono>

class QQmlEngine;

namespace sorel {
class ProviderScope;
}

namespace sorel::app {

// Every profile scope built afterwards gets ProjectorWindows reporting to the window of `mainEngine` (looked
// up when the scope builds them, since the runner registers the main window after it is built).
void installOutputWindows(QQmlEngine* mainEngine);

// Hides the output windows of the scope's projection, when it has built them, and returns after `limit` at
// the latest. Runs the event loop meanwhile.
void hideOutputWindows(ProviderScope* scope, std::chrono::milliseconds limit);

} // namespace sorel::app
