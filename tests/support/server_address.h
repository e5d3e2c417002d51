// Where a test's profile finds its server. The program's default address (127.0.0.1:8000) is where a copy started
// beside the tests answers, so no test profile keeps it: each is given an address of its own before the program
// opens it, a server of the test's or a port that no program can answer on. Shared by the tests and the
// benchmarks of the real main window.
#pragma once

#include <QString>

namespace sorel::test {

// A port of 127.0.0.1 that refuses every connection while this object lives: a socket bound to it, never
// listening, holds it, so no other program can start a server there.
class ClosedPort {
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    quint16 port() const { return port_; }
    // "http://127.0.0.1:<port>"
    QString origin() const;

private:
    int socket_ = -1;
    quint16 port_ = 0;
};

// Gives the active profile of `dataFolder` the server address `origin` (plain HTTP allowed) before the program
// opens it, through the program's own settings store; the rest of the profile stays as it was.
void giveServerAddress(const QString& dataFolder, const QString& origin);

// Whether `address` is the program's default server on this computer (a loopback host, port 8000).
bool isDefaultServerAddress(const QString& address);

// From now on, every profile this process opens has a sign-in stored, as a user's earlier run left it: its server
// is asked for the account (on a closed port the program works offline), and the test's own server answers as it
// chooses. No system keyring is touched; a test that wants a signed-out start clears the profile's tokens.
void storeSignInForEveryProfile();
inline constexpr const char* storedAccessToken = "jeton-des-tests";
inline constexpr const char* storedRefreshToken = "renouvellement-des-tests";

} // namespace sorel::test
