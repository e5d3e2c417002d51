/*
 * Runs the interface's stored lengths, the sidebar and the return window against a real user
 * database and through the profile's providers. A controller shows its start value first and takes
 * the stored one once the StateStore has loaded, so the tests turn the event loop before they
 * compare. resize() changes memory alone; save() hands the length to the store, which joins it
 * with other owners' members in one "interface" row and writes that row after a delay or when the
 * store closes. Blocks that end a store's life are therefore part of what is tested.
 */
#include "core/services/interface_state/interface_state.h"
#include "core/services/interface_state/state_store.h"
#include "core/services/database/app_databases.h"
#include "core/session/profile_session.h"
#include "core/session/shell_providers.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>


using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// A real user database; a trigger counts the rows written to the key/value table.
class UserDb {
public:
    // The counting table and trigger are made after the open, so rows written while opening are
    // not counted. The trigger sees inserts into kv; a plain UPDATE would go uncounted.
    UserDb()
    {
        auto opened = AppDatabases::openUser(dir_.path());
        opened.waitForFinished();
        connection_ = opened.result();
        exec("CREATE TABLE writes (n INTEGER)");
        exec("CREATE TRIGGER counted AFTER INSERT ON kv BEGIN INSERT INTO writes VALUES (1); END");
    }
    void exec(const char* sql) { connection_->exec(QString::fromUtf8(sql)).waitForFinished(); }
    const std::shared_ptr<SqliteConnection>& get() const { return connection_; }

    // The stored text of "etat:<key>", and how many times rows were written.
    QString stored(const char* key)
    {
        // Adds the "etat:" prefix of state rows, so callers pass the bare name: "interface" looks
        // up "etat:interface".
        auto rows = connection_->query(u"SELECT value FROM kv WHERE key = ?"_s, {u"etat:"_s + QString::fromUtf8(key)});
        rows.waitForFinished();
        // A missing row gives a null QString, which compares equal to an empty text. A value that
        // is not text makes std::get throw.
        return rows.result().rows.empty() ? QString() : std::get<QString>(rows.result().rows[0][0]);
    }
    // Counts since the trigger was made, including rows a test inserts itself, so callers compare
    // with an earlier count.
    int writes()
    {
        auto rows = connection_->query(u"SELECT count(*) FROM writes"_s);
        rows.waitForFinished();
        return int(std::get<qint64>(rows.result().rows[0][0]));
    }

private:
    QTemporaryDir dir_;
    // Declared after dir_, so this reference is dropped before the directory is deleted.
    std::shared_ptr<SqliteConnection> connection_;
};

} // namespace

TEST(InterfaceState, storedWidthsAreClampedOrIgnored)
{
    struct Case {
        const char* stored;
        double sidebar;
        double split;
    };
    // The width is held to 220..520 and the split to 52..2000: 100 becomes 220 and 5000 becomes
    // 2000. A quoted number, a null, an array or broken JSON leaves the start values 300 and 220.
    const Case cases[] = {
        {R"({"sidebarWidth":100,"songbookSplit":10})", 220, 52},
        {R"({"sidebarWidth":800,"songbookSplit":5000})", 520, 2000},
        {R"({"sidebarWidth":"400","songbookSplit":null})", 300, 220},
        {R"([1,2])", 300, 220},
        {R"(pas du json)", 300, 220},
        {R"({"sidebarWidth":333.5})", 333.5, 220},
    };
    for (const auto& c : cases) {
        UserDb db;
        // The text goes straight into an SQL literal, so a case must not contain a single quote.
        const std::string insert = "INSERT INTO kv VALUES ('etat:interface', '" + std::string(c.stored) + "')";
        db.exec(insert.c_str());
        StateStore store(db.get());
        SidebarWidthController sidebar(&store);
        SongbookSplitController split(&store);
        EXPECT_EQ(sidebar.value(), 300);
        EXPECT_EQ(split.value(), 220);
        ASSERT_TRUE(test::processEventsUntil([&] { return store.isLoaded(); }));
        // One more turn of the loop after isLoaded(), so that the controllers have taken the
        // loaded values.
        QCoreApplication::processEvents();
        EXPECT_EQ(sidebar.value(), c.sidebar) << c.stored;
        EXPECT_EQ(split.value(), c.split) << c.stored;
    }

    SidebarWidthController withoutStore(nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(withoutStore.value(), 300);
    // Saving without a store has to be harmless.
    withoutStore.save();
}

TEST(InterfaceState, savesMergeWithOtherOwnersAndWriteOnceAfterDelay)
{
    UserDb db;
    db.exec(R"(INSERT INTO kv VALUES ('etat:interface', '{"location":"/bible","bibliotheque":{"onglet":2}}'))");
    StateStore store(db.get(), 400);
    SidebarWidthController sidebar(&store);
    SongbookSplitController split(&store);
    ASSERT_TRUE(test::processEventsUntil([&] { return store.isLoaded(); }));
    QCoreApplication::processEvents();

    const int before = db.writes();
    // resize() returns the length it kept, here 600 cut to 520.
    EXPECT_EQ(sidebar.resize(600), 520);
    EXPECT_EQ(sidebar.resize(410), 410);
    QCoreApplication::processEvents();
    EXPECT_EQ(db.writes(), before); // dragging writes nothing

    sidebar.save();
    split.resize(700);
    split.save();
    // Another owner merges its own key while ours are still pending.
    store.merge(kInterfaceStateKey, Json{{"location", "/agenda"}});
    EXPECT_EQ(db.writes(), before);
    // Events must run while waiting, because the store's 400 ms timer fires from the event loop.
    ASSERT_TRUE(test::processEventsUntil([&] { return db.writes() > before; }, 2000));
    QCoreApplication::processEvents();
    // Two saves and a foreign merge touch the same row, so they cost one write between them.
    EXPECT_EQ(db.writes(), before + 1);
    // The text is compared whole: replaced members stay in place, new ones follow in the order
    // merged, the untouched "bibliotheque" survives, and lengths are written as doubles (410.0).
    EXPECT_EQ(db.stored("interface"),
        uR"({"location":"/agenda","bibliotheque":{"onglet":2},"sidebarWidth":410.0,"songbookSplit":700.0})"_s);
}

TEST(InterfaceState, pendingWritesAreFlushedWhenTheStoreCloses)
{
    UserDb db;
    {
        // A delay of one minute cannot run out during the test, so only the end of the block can
        // cause the write.
        StateStore store(db.get(), 60000);
        ASSERT_TRUE(test::processEventsUntil([&] { return store.isLoaded(); }));
        SidebarWidthController sidebar(&store);
        sidebar.resize(250);
        sidebar.save();
        EXPECT_EQ(db.stored("interface"), QString());
        // Reads see the pending copy.
        EXPECT_EQ(store.read(kInterfaceStateKey)->at("sidebarWidth"), 250.0);
    }
    EXPECT_EQ(db.stored("interface"), uR"({"sidebarWidth":250.0})"_s);
}

TEST(InterfaceState, sidebarAndReturnWindow)
{
    SidebarController sidebar;
    EXPECT_TRUE(sidebar.isOpen());
    EXPECT_FALSE(sidebar.toggle());
    EXPECT_TRUE(sidebar.toggle());

    ReturnWindowController window;
    EXPECT_EQ(window.state(), ReturnWindowState{});
    // The first argument is the screen height, held to 150..520, the second the width, held to
    // 320..900: (100, 2000) gives 150 and 900.
    window.resize(100, 2000);
    EXPECT_EQ(window.state().screenHeight, 150);
    EXPECT_EQ(window.state().width, 900);
    window.resize(600, 10);
    EXPECT_EQ(window.state().screenHeight, 520);
    EXPECT_EQ(window.state().width, 320);

    window.move({10, 20});
    // Pinning leaves the position at (10, 20) despite the point passed; unpinning below takes its
    // point, (50, 60).
    window.togglePin({30, 40});
    EXPECT_TRUE(window.state().pinned);
    EXPECT_EQ(window.state().position, QPointF(10, 20));
    window.togglePin({50, 60});
    EXPECT_FALSE(window.state().pinned);
    EXPECT_EQ(window.state().position, QPointF(50, 60));

    ReturnWindowState::Changes clear;
    // The change is a function returning an optional, so setting the position to none can be told
    // from not naming it.
    clear.position = [] { return std::optional<QPointF>(); };
    EXPECT_FALSE(window.state().copyWith(clear).position.has_value());
}

TEST(InterfaceState, mergesMadeBeforeTheStatesArriveKeepTheStoredMembers)
{
    UserDb db;
    db.exec(R"(INSERT INTO kv VALUES ('etat:interface', '{"location":"/bible"}'))");
    {
        StateStore store(db.get(), 60000);
        // Both merges come before the stored row is known; they must add up and then be laid over
        // it, or "location" would be lost.
        store.merge(kInterfaceStateKey, Json{{"sidebarWidth", 240.0}});
        store.merge(kInterfaceStateKey, Json{{"songbookSplit", 90.0}});
        ASSERT_TRUE(test::processEventsUntil([&] { return store.isLoaded(); }));
        EXPECT_EQ(store.read(kInterfaceStateKey)->at("location"), "/bible");
    }
    EXPECT_EQ(db.stored("interface"), uR"({"location":"/bible","sidebarWidth":240.0,"songbookSplit":90.0})"_s);
    {
        // Closed before the states arrived: the merge still reaches the disk on top of them.
        StateStore store(db.get(), 60000);
        // The event loop does not turn between opening and closing this store, so the merge is
        // still waiting for the stored members.
        store.merge(kInterfaceStateKey, Json{{"sidebarWidth", 260.0}});
    }
    EXPECT_EQ(db.stored("interface"), uR"({"location":"/bible","sidebarWidth":260.0,"songbookSplit":90.0})"_s);
}

TEST(InterfaceState, providersReadEachProfileAndStartOverOnASwitch)
{
    UserDb first;
    first.exec(R"(INSERT INTO kv VALUES ('etat:interface', '{"location":"/agenda","songbookSplit":90}'))");
    UserDb second;
    second.exec(R"(INSERT INTO kv VALUES ('etat:interface', '{"sidebarWidth":900,"songbookSplit":1}'))");
    ProviderScope root;
    ScopeHost host(root);
    // Opens a profile as a switch does: a new key given to the same host, with the databases
    // overridden for that scope. Returns once the stored lengths are in place.
    auto open = [&](UserDb& db, const QString& key) -> ProviderScope& {
        auto databases = std::make_shared<AppDatabases>(nullptr, db.get());
        ProviderScope& scope = host.scopeFor(key, {databasesProvider().overrideWithValue(databases)});
        const auto store = scope.read(readingStateStoreProvider());
        // The lengths show their start values at once and the stored ones on a later turn of the event loop.
        EXPECT_EQ(scope.read(sidebarWidthProvider())->value(), 300);
        EXPECT_EQ(scope.read(songbookSplitProvider())->value(), 220);
        EXPECT_TRUE(test::processEventsUntil([&] { return store->isLoaded(); }));
        QCoreApplication::processEvents();
        return scope;
    };

    ProviderScope& profile = open(first, u"premier"_s);
    EXPECT_EQ(profile.read(sidebarWidthProvider())->value(), 300);
    EXPECT_EQ(profile.read(songbookSplitProvider())->value(), 90);
    profile.read(songbookSplitProvider())->resize(640);
    profile.read(songbookSplitProvider())->save();
    profile.read(returnWindowProvider())->move({10, 20});
    EXPECT_EQ(profile.read(returnWindowProvider())->state().position, QPointF(10, 20));
    EXPECT_FALSE(profile.read(sidebarControllerProvider())->toggle());
    // Everything read so far must live in the profile's scope; a provider left alive in the root
    // would carry its state into the next profile.
    EXPECT_TRUE(root.liveProviders().isEmpty()) << root.liveProviders().join(u", ").toStdString();

    // The switch closes the first profile's store, which writes what was saved.
    ProviderScope& next = open(second, u"second"_s);
    // The width was not saved, so the row gains no "sidebarWidth".
    EXPECT_EQ(first.stored("interface"), uR"({"location":"/agenda","songbookSplit":640.0})"_s);
    // The second profile's stored 1 and 900 are clamped on reading, to 52 and 520.
    EXPECT_EQ(next.read(songbookSplitProvider())->value(), 52);
    EXPECT_EQ(next.read(sidebarWidthProvider())->value(), 520);
    EXPECT_EQ(next.read(returnWindowProvider())->state(), ReturnWindowState{});
    EXPECT_TRUE(next.read(sidebarControllerProvider())->isOpen());
}

TEST(InterfaceState, withoutAProfileTheLengthsKeepTheirStartValuesAndSaveNothing)
{
    ProviderScope root;
    const auto split = root.read(songbookSplitProvider());
    // Clamping works without a store too: 10 becomes 52, and the save that follows leaves it so.
    EXPECT_EQ(split->resize(10), 52);
    split->save();
    QCoreApplication::processEvents();
    EXPECT_EQ(split->value(), 52);
    EXPECT_EQ(root.read(sidebarWidthProvider())->value(), 300);
    EXPECT_EQ(root.read(optionalReadingStateProvider()), nullptr);
}
