#include "core/services/api/account_state.h"

#include "core/services/api/api_client.h"

namespace sorel {

bool isAccountReady(const std::optional<AccountState>& state)
{
    if (!state)
        return false;
    if (state->offline)
        return true;
    return state->account && state->account->profileComplete;
}

QCoro::Task<AccountState> readAccountState(ApiClient& client)
{
    AccountState state;
    try {
        // Awaited on a line of its own: the compiler mishandles an await inside a braced initialiser.
        UserAccount account = co_await client.me();
        state.account = std::move(account);
    } catch (const ApiException& error) {
        state.offline = !error.status().has_value();
    }
    co_return state;
}

} // namespace sorel
