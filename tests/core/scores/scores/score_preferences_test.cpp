// The score preferences and the score list's memory over the reading-state store of a real user database.
#include "core/controllers/scores/score_preferences.h"
#include "core/json/json.h"
#include "core/services/database/app_databases.h"
#include "core/services/interface_state/state_store.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// Keeps one user database in a temporary folder while the store over it is replaced. A test can
// write through one StateStore, call reopen(), and check what was kept in the database rather than
// in memory.
class ScorePreferencesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        reopen();
    }
    // A new store over user.db: what it reads is what the previous one wrote.
    void reopen()
    {
        // Writes still pending are waited for, since the next store reads the database and would
        // miss them. SetUp calls this before a store exists, hence the null test.
        if (store_)
            store_->flush().waitForFinished();
        // The store goes first because it was built on the connection; then the fixture's hold on
        // the connection is dropped before the same folder is opened again.
        store_.reset();
        user_.reset();
        user_ = AppDatabases::openUser(dir_.filePath(u"data"_s)).result();
        store_ = std::make_shared<StateStore>(user_, 0);
        ASSERT_TRUE(test::processEventsUntil([&] { return store_->isLoaded(); }));
    }
    // A new controller per call, so the settings come from the state just written and not from an
    // earlier case.
    ScoreSettings settingsOf(const Json& state)
    {
        store_->write(u"partitions"_s, state);
        ScoreSettingsController controller(store_);
        test::await(controller.build());
        return controller.current();
    }

    // Declared first, so destroyed last: the store and the connection are released before the
    // folder holding the database is deleted.
    QTemporaryDir dir_;
    std::shared_ptr<SqliteConnection> user_;
    std::shared_ptr<StateStore> store_;
};

} // namespace

TEST_F(ScorePreferencesTest, StoredSettings)
{
    // The first row gives the defaults. The third has unknown words ("E" is not "e") and a number
    // where a boolean goes, and reads as those defaults. In the last two rows "e" is valid by
    // itself, yet "i" is expected: one wrongly typed key resets the whole state.
    const struct {
        const char* state;
        QString sharp;
        ScoreViewMode mode;
        bool frame;
        std::optional<QString> audiveris;
    } cases[] = {
        {R"({})", u"i"_s, ScoreViewMode::vertical, true, std::nullopt},
        {R"({"dieses":"e","cadre":false,"affichage":"page","audiveris":"/opt/audiveris"})", u"e"_s, ScoreViewMode::page,
         false, u"/opt/audiveris"_s},
        {R"({"dieses":"E","cadre":0,"affichage":"plein"})", u"i"_s, ScoreViewMode::vertical, true, std::nullopt},
        // A wrongly typed key: the defaults.
        {R"({"dieses":"e","affichage":3})", u"i"_s, ScoreViewMode::vertical, true, std::nullopt},
        {R"({"dieses":"e","import":false})", u"i"_s, ScoreViewMode::vertical, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        const ScoreSettings settings = settingsOf(json::parse(c.state));
        EXPECT_EQ(settings.sharpSuffix, c.sharp);
        EXPECT_EQ(settings.viewMode, c.mode);
        EXPECT_EQ(settings.playingFrame, c.frame);
        EXPECT_EQ(settings.audiverisPath, c.audiveris);
    }
}

TEST_F(ScorePreferencesTest, SettersMergeTheirKeyAndKeepTheOthers)
{
    // Neither key is touched by the setters below. A setter that stored its own fields in place of
    // the whole object would lose both.
    store_->write(u"partitions"_s, Json{{"dieses", "e"}, {"autre", {{"gardé", true}}}});
    {
        // The scope ends this controller before reopen() replaces the store it was built on.
        ScoreSettingsController controller(store_);
        test::await(controller.build());
        controller.setViewMode(ScoreViewMode::horizontal);
        controller.setPlayingFrame(false);
        controller.setImportDir(u"/home/chorale/partitions"_s);
        controller.setAudiveris(u"/opt/audiveris/bin/Audiveris"_s);
        // Clearing the path must store a null over the earlier value: the check after the reopen
        // expects the key to be present and null.
        controller.setAudiveris(std::nullopt);
        EXPECT_EQ(controller.current().viewMode, ScoreViewMode::horizontal);
        EXPECT_FALSE(controller.current().audiverisPath);
    }
    reopen();
    const std::optional<Json> stored = store_->read(u"partitions"_s);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->at("dieses"), "e");
    EXPECT_EQ(stored->at("autre"), (Json{{"gardé", true}}));
    EXPECT_EQ(stored->at("affichage"), "horizontal");
    EXPECT_EQ(stored->at("cadre"), false);
    EXPECT_EQ(stored->at("import"), "/home/chorale/partitions");
    EXPECT_TRUE(stored->at("audiveris").is_null());
    // Reads the merged object back as settings: "e" comes from the seeded state, and the null path
    // reads as no path.
    ScoreSettingsController again(store_);
    test::await(again.build());
    EXPECT_EQ(again.current(), (ScoreSettings{std::nullopt, u"e"_s, ScoreViewMode::horizontal, false,
                                              u"/home/chorale/partitions"_s}));
}

TEST_F(ScorePreferencesTest, ListMemory)
{
    // 12.7 is cut to 12. A page size of 0, -4 or 100000 falls back to 20 instead of being clamped,
    // while 500 is accepted. Unlike the settings, a wrongly typed key here falls back to its own
    // default: -1 for the index, none for the id.
    const struct {
        const char* state;
        int index;
        int page;
        int pageSize;
        double top;
        std::optional<QString> id;
    } cases[] = {
        {R"({"id":"s1","index":3,"page":2,"pageSize":12.7,"top":40.5})", 3, 2, 12, 40.5, u"s1"_s},
        {R"({"index":"3","pageSize":0,"id":7})", -1, 0, 20, 0, std::nullopt},
        {R"({"pageSize":-4})", -1, 0, 20, 0, std::nullopt},
        {R"({"pageSize":100000})", -1, 0, 20, 0, std::nullopt},
        {R"({"pageSize":500})", -1, 0, 500, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        store_->write(u"partitions:liste"_s, json::parse(c.state));
        ScoreListMemory memory(store_);
        test::await(memory.load());
        EXPECT_EQ(memory.index, c.index);
        EXPECT_EQ(memory.page, c.page);
        EXPECT_EQ(memory.pageSize, c.pageSize);
        EXPECT_EQ(memory.top, c.top);
        EXPECT_EQ(memory.id, c.id);
    }

    // This memory is not loaded, so the fields left unset keep their defaults and show up in the
    // stored text.
    ScoreListMemory memory(store_);
    memory.id = u"s9"_s;
    memory.page = 4;
    memory.offset = 120;
    memory.persist();
    reopen();
    const std::optional<Json> stored = store_->read(u"partitions:liste"_s);
    ASSERT_TRUE(stored);
    // Compares the exact text, which also fixes the key order and the number forms: 120 is stored
    // as 120.0, the unset index as -1 and the unset page size as 20.
    EXPECT_EQ(json::dump(*stored),
              QByteArray(R"({"id":"s9","index":-1,"top":0.0,"extent":0.0,"page":4,"pageSize":20,"offset":120.0})"));
    // Without a store, load() must still finish and persist() must be harmless; the defaults stay.
    ScoreListMemory unstored(nullptr);
    test::await(unstored.load());
    unstored.persist();
    EXPECT_EQ(unstored.pageSize, 20);
}
