// The session bus, connected on a worker while the first window is built. The window's first item to take its
// size asks the accessibility bridge whether a reader listens, and the bridge asks the session bus, whose
// connection may first have to start a bus: made here beforehand, that wait is no longer the window's.
#pragma once

namespace sorel::app {

// Starts connecting to the session bus on a worker of the shared pool and returns at once.
void connectSessionBusEarly();

} // namespace sorel::app
