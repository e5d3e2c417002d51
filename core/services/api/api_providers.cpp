/*
 * Builds the API client from the current settings and a token store, each held behind a provider
 * made at its first use. `installTokenStores` only replaces the maker, which is looked up when a
 * store is built, so a store that already exists stays as it was.
 */
#include "core/services/api/api_providers.h"

#include "core/services/api/api_client.h"
#include "core/services/api/token_store.h"
#include "core/session/profile_session.h"
#include "core/services/settings/settings_service.h"

namespace sorel {

namespace {
// Returns a reference so that `installTokenStores` can assign through it. As a static inside a
// function it is ready at the first call, even during static initialisation.
std::function<std::shared_ptr<TokenStore>()>& installedTokenStores()
{
    static std::function<std::shared_ptr<TokenStore>()> make;
    return make;
}
} // namespace

void installTokenStores(std::function<std::shared_ptr<TokenStore>()> make)
{
    installedTokenStores() = std::move(make);
}

const Provider<TokenStore>& tokenStoreProvider()
{
    static const Provider<TokenStore> provider(QStringLiteral("tokenStore"), [](Ref&) -> std::shared_ptr<TokenStore> {
        if (const auto& make = installedTokenStores())
            return make();
        return std::make_shared<KeychainTokenStore>();
    });
    return provider;
}

const Provider<ApiClient>& apiClientProvider()
{
    static const Provider<ApiClient> provider(
        QStringLiteral("apiClient"),
        [](Ref& ref) {
            const std::shared_ptr<SettingsService> settings = ref.watch(settingsServiceProvider());
            return std::make_shared<ApiClient>(settings->current().effectiveServerAddress(),
                                               ref.watch(tokenStoreProvider()));
        },
        {settingsServiceProvider(), tokenStoreProvider()});
    return provider;
}

} // namespace sorel
