#include "core/services/interface_state/interface_state.h"
#include "core/services/interface_state/state_store.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sqlite3.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// A user database holding only the key/value table, as the schema creates it.
class UserDb {
public:
    UserDb()
    {
        EXPECT_EQ(sqlite3_open(dir_.filePath(u"user.db"_s).toUtf8().constData(), &db_), SQLITE_OK);
        exec("CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
    }
    ~UserDb() { sqlite3_close(db_); }
    void exec(const char* sql) { ASSERT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db_); }
    sqlite3* get() const { return db_; }

    // The stored text of "etat:<key>", and how many times rows were written.
    QString stored(const char* key)
    {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db_, "SELECT value FROM kv WHERE key = ?1", -1, &stmt, nullptr);
        const QByteArray k = "etat:" + QByteArray(key);
        sqlite3_bind_text(stmt, 1, k.constData(), -1, SQLITE_TRANSIENT);
        QString value;
        if (sqlite3_step(stmt) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return value;
    }
    int writes() const { return sqlite3_total_changes(db_); }

private:
    QTemporaryDir dir_;
    sqlite3* db_ = nullptr;
};

} // namespace

TEST(InterfaceState, storedWidthsAreClampedOrIgnored)
{
    struct Case {
        const char* stored;
        double sidebar;
        double split;
    };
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
        const std::string insert = "INSERT INTO kv VALUES ('etat:interface', '" + std::string(c.stored) + "')";
        db.exec(insert.c_str());
        StateStore store(db.get());
        SidebarWidthController sidebar(&store);
        SongbookSplitController split(&store);
        EXPECT_EQ(sidebar.value(), 300);
        EXPECT_EQ(split.value(), 220);
        QCoreApplication::processEvents();
        EXPECT_EQ(sidebar.value(), c.sidebar) << c.stored;
        EXPECT_EQ(split.value(), c.split) << c.stored;
    }

    SidebarWidthController withoutStore(nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(withoutStore.value(), 300);
    withoutStore.save();
}

TEST(InterfaceState, savesMergeWithOtherOwnersAndWriteOnceAfterDelay)
{
    UserDb db;
    db.exec(R"(INSERT INTO kv VALUES ('etat:interface', '{"location":"/bible","bibliotheque":{"onglet":2}}'))");
    StateStore store(db.get(), 400);
    SidebarWidthController sidebar(&store);
    SongbookSplitController split(&store);
    QCoreApplication::processEvents();

    const int before = db.writes();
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
    ASSERT_TRUE(test::processEventsUntil([&] { return db.writes() > before; }, 2000));
    EXPECT_EQ(db.writes(), before + 1);
    EXPECT_EQ(db.stored("interface"),
        uR"({"location":"/agenda","bibliotheque":{"onglet":2},"sidebarWidth":410.0,"songbookSplit":700.0})"_s);
}

TEST(InterfaceState, pendingWritesAreFlushedWhenTheStoreCloses)
{
    UserDb db;
    {
        StateStore store(db.get(), 60000);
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
    window.resize(100, 2000);
    EXPECT_EQ(window.state().screenHeight, 150);
    EXPECT_EQ(window.state().width, 900);
    window.resize(600, 10);
    EXPECT_EQ(window.state().screenHeight, 520);
    EXPECT_EQ(window.state().width, 320);

    window.move({10, 20});
    window.togglePin({30, 40});
    EXPECT_TRUE(window.state().pinned);
    EXPECT_EQ(window.state().position, QPointF(10, 20));
    window.togglePin({50, 60});
    EXPECT_FALSE(window.state().pinned);
    EXPECT_EQ(window.state().position, QPointF(50, 60));

    ReturnWindowState::Changes clear;
    clear.position = [] { return std::optional<QPointF>(); };
    EXPECT_FALSE(window.state().copyWith(clear).position.has_value());
}
