// The tests' guard of the server address, on a real profile: one opened on the program's default address fails
// its test with the guard's message, one given a port of its own opens quietly and finds nobody there.
#include "core/controllers/account/account_controller.h"
#include "core/services/api/api_providers.h"
#include "core/services/api/token_store.h"
#include "core/services/database/app_databases.h"
#include "core/session/profile_session.h"
#include "tests/support/server_address.h"
#include "tests/support/server_guard.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// A profile of a data folder, opened as the program opens it, whose account controller is built (and restores
// the account from the profile's address) as the frame builds it. A sign-in is stored, in memory.
class OpenedProfile {
public:
    explicit OpenedProfile(const QString& dataFolder)
        : registry_(ProfileRegistry::load(dataFolder))
        , session_(registry_, QString(),
                   test::await(AppDatabases::open(dataFolder + u"/data"_s, registry_.paths(QString()).data())),
                   dataFolder, QString())
    {
        test::await(session_.load());
        std::vector<ProviderOverride> overrides = session_.overrides();
        overrides.push_back(tokenStoreProvider().overrideWithValue(std::make_shared<SessionTokenStore>(
            QString::fromLatin1(test::storedAccessToken), QString::fromLatin1(test::storedRefreshToken))));
        scope_ = std::make_unique<ProviderScope>(std::move(overrides));
    }

    std::shared_ptr<AccountController> account() { return scope_->read(accountControllerProvider()); }

private:
    ProfileRegistry registry_;
    ProfileSession session_;
    std::unique_ptr<ProviderScope> scope_;
};

} // namespace

TEST(ServerGuard, AProfileOnTheDefaultAddressFailsItsTestSayingWhy)
{
    QTemporaryDir data;
    OpenedProfile profile(data.path());
    std::shared_ptr<AccountController> account;
    EXPECT_NONFATAL_FAILURE(account = profile.account(),
                            test::defaultServerAddressFailure(u"http://127.0.0.1:8000"_s).toStdString());
    ASSERT_TRUE(account);
    // The restore stopped before it asked the address anything: no state came of it.
    test::processEventsUntil([] { return false; }, 200);
    EXPECT_FALSE(account->state());
}

TEST(ServerGuard, AProfileGivenAPortOfItsOwnOpensAndFindsNobodyThere)
{
    QTemporaryDir data;
    test::ClosedPort closed;
    ASSERT_NE(closed.port(), 0);
    test::giveServerAddress(data.path(), closed.origin());
    OpenedProfile profile(data.path());
    const std::shared_ptr<AccountController> account = profile.account();
    // Refused at once, not left to a time-out: the account is offline.
    ASSERT_TRUE(test::processEventsUntil([&] { return account->state().has_value(); }, 30'000));
    EXPECT_TRUE(account->state()->offline);
}

TEST(ServerGuard, TellsTheDefaultAddressInEachOfItsForms)
{
    const struct {
        const char* address;
        bool isDefault;
    } cases[] = {
        {"http://127.0.0.1:8000", true},   {"http://127.0.0.1:8000/", true},  {"http://localhost:8000", true},
        {"http://[::1]:8000", true},       {" HTTP://LOCALHOST:8000 ", true}, {"http://127.0.0.1:8001", false},
        {"http://192.0.2.1:8000", false},  {"https://127.0.0.1", false},      {"http://127.0.0.1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(test::isDefaultServerAddress(QString::fromLatin1(c.address)), c.isDefault) << c.address;
}
