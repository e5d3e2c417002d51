// What the program knows of the user's account: the signed-in account as the server describes it, none when
// nobody is signed in, or that a stored sign-in cannot reach the server ("offline"). The set-up wizard lets a user
// go on when an account with a complete profile is signed in, or when the server cannot be reached; the account
// gate of the shell's router is up in every other known state.
#pragma once

#include "core/models/api/api_records.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace sorel {

class ApiClient;

struct AccountState {
    bool offline = false;               // a stored sign-in got no answer from the server
    std::optional<UserAccount> account; // none: signed out (or unknown while offline)
    bool busy = false;                  // an operation on the account runs
    QString message;                    // what the last operation or restoring said; empty when nothing
};

// The notice of a stored sign-in that cannot reach the server.
QString offlineNotice();
// The notice of a sign-in that no system keyring keeps beyond this run.
QString sessionOnlyNotice();

// Not ready while nothing is known yet; ready when offline, or signed in with a complete profile.
bool isAccountReady(const std::optional<AccountState>& state);
// The shell's account gate: up once the state is known, not offline, without an account or with an incomplete
// profile.
bool isAccountGateUp(const std::optional<AccountState>& state);

// Asks the server for the account of the stored sign-in. Without one: signed out at once, the server not asked and
// never "offline". A refusal (401, 403) of the stored sign-in forgets the tokens and carries the server's message;
// any other failure leaves the tokens stored and is the offline state with `offlineNotice`.
QCoro::Task<AccountState> readAccountState(ApiClient& client);

} // namespace sorel
