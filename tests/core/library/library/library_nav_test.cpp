// The library page's choice: its restore from the "interface" state, the filter and panel commands, and what is
// remembered.
#include "core/controllers/library/library_nav_controller.h"
#include "core/json/json.h"
#include "core/services/database/app_databases.h"
#include "core/services/interface_state/state_store.h"

#include "tests/support/held_worker.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// Runs the navigation controller against a real user database in a temporary folder, and also
// without any store. UserDatabase writes and reads one kv row; StateStore loads that row and
// writes it back, and the controller takes speaker, category and sort from it, while words,
// filters and the open panel stay out of it. The tests look at both ends, nav.state() for the
// choice in force and stored() for what reached the database. The order counts: insert the row
// before building the store, await restored() before reading a restored choice, and flush the
// store before calling stored().
class UserDatabase {
public:
    UserDatabase()
    {
        auto opened = AppDatabases::openUser(dir_.path());
        opened.waitForFinished();
        user = opened.result();
    }
    void insert(const QString& value)
    {
        // Waits for the write, so that a store built next finds the row.
        user->exec(u"INSERT OR REPLACE INTO kv (key, value) VALUES ('etat:interface', ?)"_s, {value}).waitForFinished();
    }
    QString stored()
    {
        // result() blocks until the query has run.
        const SqlResult rows = user->query(u"SELECT value FROM kv WHERE key = 'etat:interface'"_s).result();
        // The marker tells a missing row from a row holding an empty text.
        return rows.rows.empty() ? u"<aucune>"_s : std::get<QString>(rows.rows[0][0]);
    }

    // Declared before the connection, so it is destroyed after it: the connection is let go before
    // the folder is removed.
    QTemporaryDir dir_;
    std::shared_ptr<SqliteConnection> user;
};

} // namespace

TEST(LibraryNav, restoreBringsBackSpeakerCategoryAndSortUnlessThePageChoseFirst)
{
    // Fields are judged one by one: with speaker 3 and category null, the sort "date" is still
    // taken, and the unknown sort "author" falls back to title. A row that is not JSON, or no row,
    // restores nothing, so the words typed before stay. In the last case the stored choice is
    // dropped as a whole, its sort included, and the words are empty because choosing a speaker
    // clears them.
    const struct {
        const char* row; // none: no row
        bool chooseFirst;
        std::optional<QString> speaker;
        std::optional<QString> category;
        LibrarySort sort;
        const char* text; // a restored state starts afresh, without the words typed before
    } cases[] = {
        {R"({"speaker":"A","category":"ouvrages","sort":"place","location":"/"})", false, u"A"_s, u"ouvrages"_s,
         LibrarySort::place, ""},
        {R"({"speaker":"A","sort":"author"})", false, u"A"_s, std::nullopt, LibrarySort::title, ""},
        {R"({"speaker":3,"category":null,"sort":"date"})", false, std::nullopt, std::nullopt, LibrarySort::date, ""},
        {"pas du json", false, std::nullopt, std::nullopt, LibrarySort::title, "avant"},
        {nullptr, false, std::nullopt, std::nullopt, LibrarySort::title, "avant"},
        // The page chose a speaker before the store had loaded: its choice stays.
        {R"({"speaker":"A","category":"ouvrages","sort":"place"})", true, u"B"_s, std::nullopt, LibrarySort::title, ""},
    };
    for (const auto& c : cases) {
        UserDatabase db;
        if (c.row)
            db.insert(QString::fromUtf8(c.row));
        // Holding the database's worker keeps the load from finishing before the calls below.
        // Without it the stored state might arrive first, and the case where the page chooses
        // first would not be tested.
        test::HeldWorker held(db.user);
        StateStore store(db.user);
        LibraryNavController nav(&store);
        nav.setText(u"avant"_s);
        if (c.chooseFirst)
            nav.selectSpeaker(u"B"_s);
        // Must come before the wait: the restore needs the load, which cannot run while the worker
        // is held.
        held.release();
        test::await(nav.restored());
        const LibraryNav& restored = nav.state();
        EXPECT_EQ(restored.speaker, c.speaker) << c.row;
        EXPECT_EQ(restored.category, c.category) << c.row;
        EXPECT_EQ(restored.sort, c.sort) << c.row;
        EXPECT_TRUE(restored.filters.empty());
        EXPECT_FALSE(restored.openFilter);
        EXPECT_EQ(restored.text, QString::fromUtf8(c.text)) << c.row;
    }

    // Without a store the defaults stay and nothing fails.
    LibraryNavController alone(nullptr);
    test::await(alone.restored());
    EXPECT_EQ(alone.state(), LibraryNav{});
    alone.selectSpeaker(u"A"_s, u"sermons"_s);
    EXPECT_EQ(alone.state().speaker, u"A"_s);
}

TEST(LibraryNav, filterAndPanelCommands)
{
    LibraryNavController nav(nullptr);
    using Step = std::function<void()>;
    const auto year = [&](const char* value) {
        // The value is captured by copy because the step runs after this lambda has returned; a
        // reference to its parameter would dangle.
        return Step([&nav, value] { nav.setFilter(LibraryFilter::year, QString::fromUtf8(value)); });
    };
    const auto toggle = [&](LibraryFilter filter) { return Step([&nav, filter] { nav.toggleFilterPanel(filter); }); };
    // Setting the value a filter already has removes it, so 1965 twice leaves none, while 1964
    // after 1965 replaces it. Panels behave alike: the same one twice ends closed, and opening
    // another leaves just that one open.
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::optional<QString> year;
        std::optional<LibraryFilter> open;
    } cases[] = {
        {"the same year twice", {toggle(LibraryFilter::year), year("1965"), toggle(LibraryFilter::year), year("1965")},
         std::nullopt, std::nullopt},
        {"another year", {toggle(LibraryFilter::year), year("1965"), toggle(LibraryFilter::year), year("1964")},
         u"1964"_s, std::nullopt},
        {"no value", {year("1965"), Step([&nav] { nav.setFilter(LibraryFilter::year, std::nullopt); })}, std::nullopt,
         std::nullopt},
        {"title twice", {toggle(LibraryFilter::title), toggle(LibraryFilter::title)}, std::nullopt, std::nullopt},
        {"title then place", {toggle(LibraryFilter::title), toggle(LibraryFilter::place)}, std::nullopt,
         LibraryFilter::place},
        {"a panel leaves the filters", {year("1963"), toggle(LibraryFilter::place)}, u"1963"_s, LibraryFilter::place},
    };
    for (const auto& c : cases) {
        // All cases share one controller, so each has to start from cleared filters and a closed
        // panel.
        nav.clearFilters();
        for (const Step& step : c.steps)
            step();
        const auto found = nav.state().filters.find(LibraryFilter::year);
        EXPECT_EQ(found == nav.state().filters.end() ? std::nullopt : std::optional<QString>(found->second), c.year)
            << c.name;
        EXPECT_EQ(nav.state().openFilter, c.open) << c.name;
    }

    nav.setText(u"sceaux"_s);
    nav.setFilter(LibraryFilter::place, u"Kinshasa - CD"_s);
    nav.toggleFilterPanel(LibraryFilter::title);
    nav.setSort(LibrarySort::date);
    // Clears the words and closes the panel along with the filters, but keeps the sort, which is
    // part of the remembered choice.
    nav.clearFilters();
    EXPECT_EQ(nav.state().text, QString());
    EXPECT_TRUE(nav.state().filters.empty());
    EXPECT_FALSE(nav.state().openFilter);
    EXPECT_EQ(nav.state().sort, LibrarySort::date);
}

TEST(LibraryNav, onlySpeakerCategoryAndSortAreRemembered)
{
    UserDatabase db;
    // These two keys are not the controller's own; the checks below need them to survive its
    // writes.
    db.insert(uR"({"location":"/bible","sidebarWidth":300})"_s);
    StateStore store(db.user, 60000);
    LibraryNavController nav(&store);
    test::await(nav.restored());

    // Words, filters and panels write nothing.
    nav.setText(u"sceaux"_s);
    nav.setFilter(LibraryFilter::year, u"1965"_s);
    nav.toggleFilterPanel(LibraryFilter::place);
    nav.clearFilters();
    // Flushing forces out anything pending, so an unchanged row proves that nothing was waiting to
    // be written.
    store.flush().waitForFinished();
    EXPECT_EQ(db.stored(), uR"({"location":"/bible","sidebarWidth":300})"_s);

    nav.selectCategory(u"ouvrages"_s);
    nav.setText(u"sceaux"_s);
    nav.setFilter(LibraryFilter::year, u"1965"_s);
    nav.toggleFilterPanel(LibraryFilter::place);
    // Words, a filter and an open panel were set just before, so that the checks below show the
    // new speaker clearing them.
    nav.selectSpeaker(u"B"_s);
    EXPECT_EQ(nav.state().speaker, u"B"_s);
    EXPECT_EQ(nav.state().category, u"ouvrages"_s); // kept without a category
    EXPECT_EQ(nav.state().text, QString());
    EXPECT_TRUE(nav.state().filters.empty());
    EXPECT_FALSE(nav.state().openFilter);
    store.flush().waitForFinished();
    // The text is compared exactly, key order included: the new keys follow those already there.
    // The sort is written although it was never chosen, with its default "title".
    EXPECT_EQ(db.stored(),
              uR"({"location":"/bible","sidebarWidth":300,"speaker":"B","category":"ouvrages","sort":"title"})"_s);

    nav.setSort(LibrarySort::place);
    nav.selectSpeaker(u"A"_s, u"sermons"_s);
    EXPECT_EQ(nav.state().sort, LibrarySort::place);
    store.flush().waitForFinished();
    // Keys already present are replaced where they stand, so a second write neither repeats nor
    // moves them.
    EXPECT_EQ(db.stored(),
              uR"({"location":"/bible","sidebarWidth":300,"speaker":"A","category":"sermons","sort":"place"})"_s);
}
