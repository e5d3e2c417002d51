#include "core/services/projection/output_store.h"
#include "core/services/projection/projection_store.h"
#include "core/services/session/profile_session.h"
#include "core/services/settings/settings_service.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

class Session : public testing::Test {
protected:
    void SetUp() override
    {
        registry_ = ProfileRegistry::load(data_.path());
        databases_ = test::await(AppDatabases::open(data_.filePath(QStringLiteral("data")),
                                                    registry_->paths(QString()).data()));
    }

    void store(const char* key, const char* value)
    {
        databases_->user()
            ->exec(QStringLiteral("INSERT OR REPLACE INTO kv VALUES (?, ?)"),
                   {QString::fromUtf8(key), QString::fromUtf8(value)})
            .waitForFinished();
    }

    QString openedLocation(const QString& installId)
    {
        ProfileSession session(*registry_, QString(), *databases_, installId);
        test::await(session.load());
        return session.initialLocation();
    }

    QTemporaryDir data_;
    std::optional<ProfileRegistry> registry_;
    std::optional<AppDatabases> databases_;
};

} // namespace

TEST(InitialLocation, FollowsTheSetUpAndTheSavedLocation)
{
    const Json done = json::parse(R"({"done":true,"install":"abc"})");
    EXPECT_TRUE(isSetupDone(done, QStringLiteral("abc")));
    EXPECT_TRUE(isSetupDone(done, QString()));
    EXPECT_FALSE(isSetupDone(done, QStringLiteral("autre")));
    EXPECT_FALSE(isSetupDone(json::parse(R"({"done":false})"), QString()));
    EXPECT_FALSE(isSetupDone(std::nullopt, QString()));
    EXPECT_EQ(initialLocation(QStringLiteral("/bible"), true), QStringLiteral("/bible"));
    EXPECT_EQ(initialLocation(std::nullopt, true), QStringLiteral("/"));
    EXPECT_EQ(initialLocation(QStringLiteral("/bible"), false), QStringLiteral("/bienvenue"));
}

TEST_F(Session, FirstStartOpensTheWelcomeAndDoneSetUpTheSavedPlace)
{
    EXPECT_EQ(openedLocation(QString()), QStringLiteral("/bienvenue"));
    store("etat:installation", R"({"done":true,"install":"abc"})");
    EXPECT_EQ(openedLocation(QStringLiteral("abc")), QStringLiteral("/"));
    EXPECT_EQ(openedLocation(QStringLiteral("autre")), QStringLiteral("/bienvenue"));
    store("etat:interface", R"({"location":"/agenda","sidebarWidth":300})");
    EXPECT_EQ(openedLocation(QStringLiteral("abc")), QStringLiteral("/agenda"));
}

TEST_F(Session, AWronglyTypedLocationFailsTheLoad)
{
    store("etat:interface", R"({"location":5})");
    ProfileSession session(*registry_, QString(), *databases_, QString());
    EXPECT_THROW(test::await(session.load()), JsonReadError);
}

TEST_F(Session, OverridesBindTheLoadedStoresInTheScope)
{
    ProfileSession session(*registry_, QString(), *databases_, QString());
    test::await(session.load());
    ProviderScope root;
    ScopeHost host(root);
    ProviderScope& scope = host.scopeFor(QStringLiteral("#0"), session.overrides());
    EXPECT_EQ(scope.read(databasesProvider())->user(), databases_->user());
    EXPECT_NE(scope.read(settingsServiceProvider()), nullptr);
    EXPECT_EQ(scope.read(projectionStoreProvider())->directory(), registry_->paths(QString()).projection());
    try {
        root.read(outputStoreProvider());
        FAIL() << "an unbound store must not be served";
    } catch (const ProviderError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("fourni par main()"));
    }
}
