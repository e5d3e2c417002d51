// The name the window strip shows for the signed-in account: the church's name for church use, the first and
// last names for personal use, the account's display name when that is empty; nothing without an account.
#pragma once

#include "core/services/api/account_state.h"

#include <QString>

#include <optional>

namespace sorel {

struct AccountWindowTitle {
    QString name; // empty: nothing shown
    bool church = false;
};

AccountWindowTitle accountWindowTitle(const std::optional<AccountState>& state);

} // namespace sorel
