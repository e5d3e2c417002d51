// A system keyring of the test's own, for tests of code that keeps the account's tokens there. The suite's
// families share one session bus, where a keyring daemon that D-Bus activated without a password makes the first
// write wait on a prompt nobody answers; so such a test runs again as a process of its own, on a bus of its own,
// where it starts an unlocked keyring with its files in a temporary folder.
#pragma once

#include <QString>


namespace sorel::test {

// In the first process: runs the current test again in a process of its own on a session bus of its own, takes
// that run's outcome (passed, failed or skipped, with its output) as this test's and returns true; the test then
// returns at once. In the process on its own bus: false, and the test goes on.
bool ranOnOwnBus();

// As `ranOnOwnBus`, with the process given a session bus address where nothing answers: no keyring can be reached.
bool ranWithoutSessionBus();

// True in the process that runCurrentTestOnOwnBus started.
bool onOwnBus();
// True in the process that ranWithoutSessionBus started.
bool withoutSessionBus();

// Starts gnome-keyring's Secret Service on the session bus, unlocked, with its keyrings in `folder`, unless one
// already answers; false when none can run.
bool startSecretService(const QString& folder);

} // namespace sorel::test
