#include "core/services/api/account_state.h"

#include "core/app/translations.h"
#include "core/services/api/api_client.h"

namespace sorel {

QString offlineNotice()
{
    return sorel::tr(QStringLiteral("Serveur injoignable : mode hors ligne."));
}

QString sessionOnlyNotice()
{
    return sorel::tr(QStringLiteral("Connexion gardée pour cette session seulement : aucun trousseau système"));
}

bool isAccountReady(const std::optional<AccountState>& state)
{
    if (!state)
        return false;
    if (state->offline)
        return true;
    return state->account && state->account->profileComplete;
}

bool isAccountGateUp(const std::optional<AccountState>& state)
{
    return state && !isAccountReady(state);
}

QCoro::Task<AccountState> readAccountState(ApiClient& client)
{
    AccountState state;
    // Without a stored sign-in there is nothing for the server to confirm: signed out at once. Only a stored one
    // that the server cannot confirm is "offline".
    const bool stored = co_await client.isLoggedIn();
    if (!stored)
        co_return state;
    bool refused = false;
    QString refusal;
    try {
        // Awaited on a line of its own: the compiler mishandles an await inside a braced initialiser.
        UserAccount account = co_await client.me();
        state.account = std::move(account);
        co_return state;
    } catch (const ApiException& error) {
        refused = error.status() == 401 || error.status() == 403;
        refusal = error.detail();
    } catch (const SorelError&) {
        // An answer of the wrong shape: the server cannot serve this program now.
    }
    if (refused) {
        // A stored sign-in the server refuses is forgotten, and the user learns why.
        co_await client.logout();
        state.message = refusal;
        co_return state;
    }
    state.offline = true;
    state.message = offlineNotice();
    co_return state;
}

} // namespace sorel
