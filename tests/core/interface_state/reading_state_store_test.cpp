// The reading states on a real user database, on virtual time: coalesced saves, merges over broken rows, the
// export and import of every state, and reads that wait for the store to load.
#include "core/services/database/app_databases.h"
#include "core/services/interface_state/state_store.h"

#include "tests/support/held_worker.h"
#include "tests/support/test_support.h"
#include "tests/support/virtual_timer.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QTemporaryDir>

#include <sqlite3.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// One virtual clock for every timer of a store: each timer keeps its own due time.
class VirtualClocks {
public:
    // The factory captures this object, which must outlive the stores that use it. Each new clock
    // starts at the current virtual time, so a timer made after advance(100) counts from 100, not
    // from 0.
    StateStore::TimerFactory factory()
    {
        return [this] {
            auto clock = std::make_shared<test::VirtualTimer::Clock>();
            clock->now = now_;
            clocks_.push_back(clock);
            return std::make_unique<test::VirtualTimer>(clock);
        };
    }
    // Moves now_ first and walks a copy of the list: a timer that fires may ask the factory for
    // another, which would otherwise invalidate the loop. Such a clock already starts at the new
    // time and is not advanced twice.
    void advance(int ms)
    {
        now_ += ms;
        const auto clocks = clocks_;
        for (const auto& clock : clocks)
            clock->advance(ms);
    }

private:
    int now_ = 0;
    std::vector<std::shared_ptr<test::VirtualTimer::Clock>> clocks_;
};

// Gives each test a fresh user database, virtual timers for its stores, and a trace of the SQL run
// on the connection, by which saves are counted.
class ReadingStates : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto opened = AppDatabases::openUser(dir_.path());
        opened.waitForFinished();
        user_ = opened.result();
        // The hook is set on the connection's own handle and keeps a bare pointer to the fixture,
        // so TearDown must remove it before the fixture goes.
        user_->run([this](SqliteDb& db) { sqlite3_trace_v2(db.handle(), SQLITE_TRACE_STMT, &ReadingStates::traced, this); })
            .waitForFinished();
    }
    void TearDown() override
    {
        // A zero mask with a null callback turns tracing off.
        user_->run([](SqliteDb& db) { sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr); }).waitForFinished();
    }

    // Loading runs on the real event loop, while the 400 ms save delay follows the virtual clocks
    // and passes only through advance().
    std::unique_ptr<StateStore> openStore()
    {
        auto store = std::make_unique<StateStore>(user_, 400, nullptr, clocks_.factory());
        EXPECT_TRUE(test::processEventsUntil([&] { return store->isLoaded(); }));
        return store;
    }
    void insertRow(const QString& name, const QString& value)
    {
        // Written as REPLACE INTO, not INSERT OR REPLACE INTO, so saves() does not count rows a
        // test puts in itself.
        user_->exec(u"REPLACE INTO kv (key, value) VALUES (?, ?)"_s, {u"etat:"_s + name, value}).waitForFinished();
    }
    // What the worker was asked so far has run.
    void drain() { user_->run([](SqliteDb&) {}).waitForFinished(); }
    QString stored(const QString& name)
    {
        drain();
        const SqlResult rows = user_->query(u"SELECT value FROM kv WHERE key = ?"_s, {u"etat:"_s + name}).result();
        // The marker tells a missing row from a stored empty text.
        return rows.rows.empty() ? u"<aucune>"_s : std::get<QString>(rows.rows[0][0]);
    }
    // Statements run on the user database, and those that wrote a state row.
    int statements()
    {
        // Drained before the lock is taken: traced() needs the same mutex, so waiting for the
        // worker while holding it could block both.
        drain();
        QMutexLocker lock(&mutex_);
        return int(texts_.size());
    }
    int saves()
    {
        drain();
        QMutexLocker lock(&mutex_);
        // Matches the start of the store's SQL text exactly; a reworded statement there would make
        // this count zero. The SELECT made by stored() does not disturb it.
        return int(std::count_if(texts_.cbegin(), texts_.cend(),
                                 [](const QString& sql) { return sql.startsWith(u"INSERT OR REPLACE INTO kv"); }));
    }

    QTemporaryDir dir_;
    std::shared_ptr<SqliteConnection> user_;
    VirtualClocks clocks_;

private:
    // Called by SQLite as a statement starts, on the thread that runs it. sqlite3_sql() gives the
    // text with its placeholders unfilled, so bound values do not appear; the text is copied
    // because the statement owns it.
    static int traced(unsigned, void* context, void* statement, void*)
    {
        auto* self = static_cast<ReadingStates*>(context);
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        QMutexLocker lock(&self->mutex_);
        self->texts_ << QString::fromUtf8(sql);
        return 0;
    }
    // Guards texts_, which is filled while statements run and read by the test.
    QMutex mutex_;
    QStringList texts_;
};

} // namespace

TEST_F(ReadingStates, writesOfOneNameCloserThanTheDelaySaveOnceWithTheLastValue)
{
    auto store = openStore();
    // Taken after the store has loaded, so the load's own statements are left out.
    const int before = statements();
    store->write(u"interface"_s, Json{{"speaker", "A"}});
    clocks_.advance(100);
    // Read from memory: the pending value, without a statement.
    EXPECT_EQ(store->read(u"interface"_s), (Json{{"speaker", "A"}}));
    EXPECT_EQ(statements(), before);
    store->write(u"interface"_s, Json{{"speaker", "B"}});
    // The second write at 100 starts the delay again: at 499 nothing is saved, at 500 the last
    // value is.
    clocks_.advance(399);
    EXPECT_EQ(saves(), 0);
    clocks_.advance(1);
    EXPECT_EQ(saves(), 1);
    EXPECT_EQ(stored(u"interface"_s), uR"({"speaker":"B"})"_s);
    // Once saved, the value is no longer pending and later time writes nothing more.
    clocks_.advance(5000);
    EXPECT_EQ(saves(), 1);
}

TEST_F(ReadingStates, mergesKeepOtherKeysAndTurnBrokenRowsIntoObjects)
{
    const struct {
        const char* row;
        Json members;
        const char* saved;
    } cases[] = {
        {"[1,2]", Json{{"speaker", "B"}}, R"({"speaker":"B"})"},
        {"pas du json", Json{{"sort", "date"}}, R"({"sort":"date"})"},
        {"3", Json{{"sort", "date"}}, R"({"sort":"date"})"},
        // A null value is kept as an explicit null.
        {R"({"location":"/","speaker":"A"})", Json{{"speaker", nullptr}}, R"({"location":"/","speaker":null})"},
    };
    // Each pass replaces the row before opening a new store, since a store answers from the states
    // it loaded. Anything that is not an object counts as empty: "3" merged with sort gives
    // {"sort":"date"}.
    for (const auto& c : cases) {
        insertRow(u"interface"_s, QString::fromUtf8(c.row));
        auto store = openStore();
        store->merge(u"interface"_s, c.members);
        clocks_.advance(400);
        EXPECT_EQ(stored(u"interface"_s), QString::fromUtf8(c.saved)) << c.row;
    }
}

TEST_F(ReadingStates, exportFlushesFirstAndShowsUnreadableRowsAsNull)
{
    insertRow(u"liste:A|sermons"_s, u"{pas du json"_s);
    insertRow(u"lecture:fr:1"_s, uR"({"offset":12})"_s);
    auto store = openStore();
    EXPECT_EQ(store->read(u"liste:A|sermons"_s), std::nullopt);
    store->write(u"interface"_s, Json{{"speaker", "A"}});

    // Three entries: the two rows inserted above and the pending "interface", which the export has
    // to save first.
    const Json exported = test::await(store->exportAll());
    ASSERT_EQ(exported.size(), 3u) << exported.dump();
    EXPECT_EQ(exported.at("interface"), (Json{{"speaker", "A"}}));
    EXPECT_EQ(exported.at("lecture:fr:1"), (Json{{"offset", 12}}));
    EXPECT_TRUE(exported.at("liste:A|sermons").is_null());
    EXPECT_EQ(saves(), 1);

    // The next write replaces the unreadable row.
    store->write(u"liste:A|sermons"_s, Json{{"doc", "fr:1"}});
    clocks_.advance(400);
    EXPECT_EQ(stored(u"liste:A|sermons"_s), uR"({"doc":"fr:1"})"_s);
}

TEST_F(ReadingStates, importWritesObjectsOnlyAndWinsOverPendingValues)
{
    auto store = openStore();
    store->write(u"interface"_s, Json{{"speaker", "ancien"}});
    clocks_.advance(100);
    // In these braces "interface" is an object, "nombre" a number and "liste" an array; only the
    // object may reach the table.
    test::await(store->importAll(Json{{"interface", {{"speaker", "importé"}}}, {"nombre", 3}, {"liste", {1, 2}}}));
    EXPECT_EQ(stored(u"interface"_s), uR"({"speaker":"importé"})"_s);
    EXPECT_EQ(stored(u"nombre"_s), u"<aucune>"_s);
    EXPECT_EQ(stored(u"liste"_s), u"<aucune>"_s);
    EXPECT_EQ(store->read(u"interface"_s), (Json{{"speaker", "importé"}}));

    // The pending value written before the import never comes back.
    clocks_.advance(400);
    EXPECT_EQ(stored(u"interface"_s), uR"({"speaker":"importé"})"_s);
    // The one save is the import's own. The older value was due at 400 and the clock now stands at
    // 500, so it was dropped.
    EXPECT_EQ(saves(), 1);
    // A merge after the import builds on the imported object.
    store->merge(u"interface"_s, Json{{"sort", "date"}});
    clocks_.advance(400);
    EXPECT_EQ(stored(u"interface"_s), uR"({"speaker":"importé","sort":"date"})"_s);
}

TEST_F(ReadingStates, flushSavesEachPendingValueOnce)
{
    auto store = openStore();
    // With nothing pending, the future is finished at once.
    EXPECT_TRUE(store->flush().isFinished());
    store->write(u"interface"_s, Json{{"speaker", "A"}});
    store->write(u"installation"_s, Json{{"done", true}});
    store->flush().waitForFinished();
    store->flush().waitForFinished();
    // Two names make two rows, hence two saves; the second flush finds nothing left.
    EXPECT_EQ(saves(), 2);
    // Passes the moment the delayed saves were due: the flush must have used them up.
    clocks_.advance(400);
    EXPECT_EQ(saves(), 2);
    EXPECT_EQ(stored(u"installation"_s), uR"({"done":true})"_s);
}

TEST_F(ReadingStates, tryReadWaitsForTheStoreToLoad)
{
    insertRow(u"interface"_s, uR"({"speaker":"A"})"_s);
    // Held before the store is built, so that the read begins while the states are still missing.
    test::HeldWorker held(user_);
    StateStore store(user_, 400, nullptr, clocks_.factory());
    QCoro::Task<std::optional<Json>> first = SafeReadingState::tryRead(&store, u"interface"_s);
    held.release();
    EXPECT_EQ(test::await(std::move(first)), (Json{{"speaker", "A"}}));
    // An absent name and a null store both give no value instead of an error or an endless wait.
    EXPECT_EQ(test::await(SafeReadingState::tryRead(&store, u"absente"_s)), std::nullopt);
    EXPECT_EQ(test::await(SafeReadingState::tryRead(nullptr, u"interface"_s)), std::nullopt);

    // A store that goes while a read waits gives none.
    test::HeldWorker again(user_);
    auto leaving = std::make_unique<StateStore>(user_, 400, nullptr, clocks_.factory());
    QCoro::Task<std::optional<Json>> waiting = SafeReadingState::tryRead(leaving.get(), u"interface"_s);
    // Runs while the worker is still held, so closing a store with nothing pending must not wait
    // for the worker, and the waiting read must end without touching the store that went.
    leaving.reset();
    again.release();
    EXPECT_EQ(test::await(std::move(waiting)), std::nullopt);
}
