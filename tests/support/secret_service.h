// A system keyring of the test's own, for tests of code that keeps the account's tokens there. The suite's
// families share one session bus, where a keyring daemon that D-Bus activated without a password makes the first
// write wait on a prompt nobody answers; so such a test runs again as a process of its own, on a bus of its own,
// where it starts an unlocked keyring with its files in a temporary folder.
#pragma once

#include <QString>

#include <optional>
#include <string>

namespace sorel::test {

struct OwnBusRun {
    bool passed = false;
    bool skipped = false;
    std::string output;
};

// In the test's own process (started by the call below): nothing. Otherwise runs the current test again in a
// process of its own on a session bus of its own and tells how it went.
std::optional<OwnBusRun> runCurrentTestOnOwnBus();

// True in the process that runCurrentTestOnOwnBus started.
bool onOwnBus();

// Starts gnome-keyring's Secret Service on the session bus, unlocked, with its keyrings in `folder`, unless one
// already answers; false when none can run.
bool startSecretService(const QString& folder);

} // namespace sorel::test
