// The API client lives in the profile's scope, on the profile's server address, over the process's token store.
#include "core/services/api/api_client.h"
#include "core/services/api/api_providers.h"
#include "core/services/database/app_databases.h"
#include "core/session/profile_session.h"
#include "core/services/settings/settings_service.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel {
namespace {

// Builds a profile scope under a root scope, as one profile in a running process would have, and
// reads the API client from it. The address comes from the profile's settings and the tokens from
// the root's store.
TEST(ApiProviders, theClientIsBuiltInTheProfileScopeFromItsSettings)
{
    auto user = AppDatabases::openUser(u":memory:"_s).result();
    auto settings = test::await(SettingsService::open(user));
    AppSettings chosen = settings->current();
    chosen.serverAddress = u"https://serveur.example.org"_s;
    // Waited for, so the address is in place before the client is built from it.
    settings->save(chosen).waitForFinished();

    auto tokens = std::make_shared<SessionTokenStore>();
    ProviderScope root({tokenStoreProvider().overrideWithValue(tokens)});
    // Holds a pointer to root, which must therefore be declared first and destroyed last.
    ProviderScope profile({settingsServiceProvider().overrideWithValue(settings)}, &root, u"profil#1"_s);

    const std::shared_ptr<ApiClient> client = profile.read(apiClientProvider());
    EXPECT_EQ(client->baseUrl(), u"https://serveur.example.org"_s);
    EXPECT_EQ(profile.read(apiClientProvider()), client);
    EXPECT_TRUE(profile.liveProviders().contains(u"apiClient"_s));
    EXPECT_FALSE(root.liveProviders().contains(u"apiClient"_s));

    // Saved after the client was built: it must share the store, not copy it.
    test::await(tokens->save(u"a"_s, u"r"_s));
    EXPECT_TRUE(test::await(client->isLoggedIn())) << "the client reads the process's token store";
}

} // namespace
} // namespace sorel
