/*
 * Chooses the title by usage and falls back to the display name, on trimmed text throughout.
 */
#include "core/controllers/account/account_window_title.h"

namespace sorel {

AccountWindowTitle accountWindowTitle(const std::optional<AccountState>& state)
{
    AccountWindowTitle title;
    if (!state || !state->account)
        return title;
    const UserAccount& account = *state->account;
    const std::optional<AccountUsage> usage = account.profile.usage;
    title.church = usage == AccountUsage::church;
    if (usage == AccountUsage::church)
        title.name = account.profile.churchName.trimmed();
    else if (usage == AccountUsage::personal)
        title.name = (account.profile.firstName + QLatin1Char(' ') + account.profile.lastName).trimmed();
    // Reached with an unknown usage too; a church name of blanks only is trimmed to empty and also
    // gives way here.
    if (title.name.isEmpty())
        title.name = account.displayName.trimmed();
    return title;
}

} // namespace sorel
