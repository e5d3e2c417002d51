/*
 * Puts a hook in front of the restore of each profile's account. The hook is a coroutine given the
 * profile's address: when it returns, the restore goes on, and when it throws, the restore ends
 * there.
 */
#include "tests/support/server_guard.h"

#include "core/controllers/account/account_controller.h"
#include "core/error.h"
#include "tests/support/server_address.h"

#include <gtest/gtest.h>

namespace sorel::test {

QString defaultServerAddressFailure(const QString& address)
{
    return QStringLiteral("A profile of this test opened on the default server address %1: a server started beside "
                          "the tests (scripts/run.sh) answers there and changes what the test sees. Give the profile "
                          "an address of its own before the program opens it (test::giveServerAddress with a "
                          "server of the test or a test::ClosedPort).")
        .arg(address);
}

void refuseDefaultServerAddress()
{
    // Each profile's account controller restores the account from the profile's address as it is built.
    setBeforeAccountRestore([](QString address) -> QCoro::Task<void> {
        if (isDefaultServerAddress(address)) {
            const QString failure = defaultServerAddressFailure(address);
            // ADD_FAILURE records the failure but does not leave the function, so the throw below
            // is still needed to end the restore.
            ADD_FAILURE() << failure.toStdString();
            throw SorelError(failure);
        }
        co_return;
    });
}

} // namespace sorel::test
