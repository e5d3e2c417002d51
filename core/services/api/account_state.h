// What the program knows of the user's account: the signed-in account as the server describes it, none when
// nobody is signed in, or that the server is out of reach. The set-up wizard lets a user go on when an account
// with a complete profile is signed in, or when the server cannot be reached.
#pragma once

#include "core/models/api/api_records.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace sorel {

class ApiClient;

struct AccountState {
    bool offline = false;               // no answer from the server
    std::optional<UserAccount> account; // none: signed out (or unknown while offline)
};

// Not ready while nothing is known yet; ready when offline, or signed in with a complete profile.
bool isAccountReady(const std::optional<AccountState>& state);

// Asks the server who is signed in: its account, none when it refuses (signed out), offline when it does not
// answer at all. Other failures (an answer of the wrong shape) pass through.
QCoro::Task<AccountState> readAccountState(ApiClient& client);

} // namespace sorel
