// The guard that keeps the tests off the program's default server address: a copy of the program's server
// started beside the tests answers there, and a test that met it would see its account gate, its sync, its
// catalogue. The main functions of the test families install it.
#pragma once

#include <QString>

namespace sorel::test {

// What the guard says of a profile opened on `address`.
QString defaultServerAddressFailure(const QString& address);

// From now on, a profile whose account is restored from the default server address fails the running test with
// that message, and its restore stops before it reaches the address.
void refuseDefaultServerAddress();

} // namespace sorel::test
