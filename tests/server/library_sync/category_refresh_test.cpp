// The categories kept in step with the server: the stored tree at once, the server's list when it differs, and
// nothing written when it does not; categories still holding messages stay; a failing server changes nothing.
#include "tests/server/library_sync/library_fixture.h"
#include "tests/support/loopback_timeouts.h"

#include "core/controllers/library/category_controller.h"
#include "core/json/json.h"

#include "tests/support/api_test_server.h"

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

// Without `filters` the key is left out altogether, while an empty array is sent as an empty
// array. The tests rely on the server list being able to say either.
Json serverCategory(const char* slug, const char* name, int order, Json filters = Json())
{
    Json category{{"slug", slug}, {"name", name}, {"kind", "sermons"}, {"icon", "book"}, {"order", order}};
    if (!filters.is_null())
        category["filters"] = std::move(filters);
    return category;
}

struct CategoryRefresh : LibrarySync {
    std::unique_ptr<CategoryController> controller(std::shared_ptr<ApiClient> client)
    {
        // The repository opens the fixture's own content database, so a trace attached to that
        // database sees what the controller writes.
        auto made = std::make_unique<CategoryController>(std::make_shared<CategoryRepository>(databases.content()),
                                                         std::move(client), nullptr);
        // Waits for the stored tree only; the server's list may arrive later, which is what
        // holds() is for. A function that returns a value cannot use ASSERT_TRUE, hence the
        // expectation.
        EXPECT_TRUE(processEventsUntil([&] { return made->state().status == CategoriesState::Status::loaded; }));
        return made;
    }
    // Waits until the tree holds `code`, as the scheduled refresh brings it.
    static bool holds(const CategoryController& controller, const QString& code)
    {
        // The tree pointer is tested before use, since the condition may run while no tree is
        // published. The result is false when the wait runs out.
        return processEventsUntil([&] { return controller.state().tree && controller.state().tree->find(code); });
    }
};

TEST_F(CategoryRefresh, theSameListInAnotherOrderWritesNothingAndOneChangedFilterRewritesAll)
{
    // One category for each form of the filters: a list of two, no key at all, and an empty list.
    // The comparison with the stored tree must find all three unchanged later.
    const Json listed = Json::array({serverCategory("a", "Alpha", 1, {"year", "title"}), serverCategory("b", "Beta", 2),
                                     serverCategory("c", "Gamma", 3, Json::array())});
    server->setCatalogueList(u"categories:fr"_s, listed);
    std::unique_ptr<CategoryController> categories = controller(api);
    ASSERT_TRUE(holds(*categories, u"c"_s)) << "the scheduled refresh takes the server's list";

    // Attached only after the scheduled refresh has brought "c"; its writes would otherwise be
    // counted against the refresh that must write nothing.
    WriteTrace trace;
    trace.attach(*databases.content());
    // The same three objects as c, a, b. Their "order" fields are untouched, so only the position
    // in the array differs, and that alone must not count as a change.
    server->setCatalogueList(u"categories:fr"_s, Json::array({listed[2], listed[0], listed[1]}));
    EXPECT_FALSE(await(categories->refresh()));
    EXPECT_EQ(trace.take(), QStringList{});

    Json changed = listed;
    // Index 1 is "b", which had no filters key until now.
    changed[1]["filters"] = Json::array({"place"});
    server->setCatalogueList(u"categories:fr"_s, changed);
    EXPECT_TRUE(await(categories->refresh()));
    const QStringList writes = trace.take();
    // Only "b" changed, yet three updates are expected, one per category: a difference anywhere
    // rewrites the whole list.
    EXPECT_EQ(writes.filter(u"UPDATE \"Categorie\""_s).size(), 3) << writes.join(u'\n').toStdString();
    EXPECT_EQ(categories->state().tree->get(u"b"_s).filters, QStringList{u"place"_s});
}

TEST_F(CategoryRefresh, everyReaderOfTheTreeGetsItWhole)
{
    server->setCatalogueList(u"categories:fr"_s, Json::array({serverCategory("a", "Alpha", 1)}));
    std::unique_ptr<CategoryController> categories = controller(api);
    ASSERT_TRUE(holds(*categories, u"a"_s));
    // Three readers in a row, because a reader that moved the shared tree out instead of copying
    // it would serve the first one and leave the next with nothing.
    for (int reader = 0; reader < 3; ++reader)
        EXPECT_TRUE(await(categories->tree()).find(u"a"_s)) << "reader " << reader;
    EXPECT_TRUE(categories->state().tree->find(u"a"_s)) << "the published tree is left whole";
}

TEST_F(CategoryRefresh, categoriesHoldingMessagesStayAndFiltersReadBackAsTheServerGaveThem)
{
    // Has to come before the controller, so that "sermons" already holds messages when the refresh
    // applies a list that does not name it.
    importBuiltInPackage(); // messages in "sermons"
    server->setCatalogueList(u"categories:fr"_s, Json::array({serverCategory("sans-filtre", "Sans filtre", 1, Json::array()),
                                                             serverCategory("par-defaut", "Par défaut", 2)}));
    std::unique_ptr<CategoryController> categories = controller(api);
    ASSERT_TRUE(holds(*categories, u"sans-filtre"_s));

    // A fresh repository reads the database again, so the checks bear on what was stored and not
    // on the tree the controller keeps in memory.
    const CategoryTree reloaded = got(CategoryRepository(databases.content()).load());
    QStringList codes;
    for (const ContentCategory& category : reloaded.categories())
        codes << category.code;
    // Sorted because only the presence of the three codes matters here, not their order in the
    // tree.
    codes.sort();
    EXPECT_EQ(codes, (QStringList{u"par-defaut"_s, u"sans-filtre"_s, u"sermons"_s}))
        << "the seeds without messages go; the category of the package's messages stays";
    // An empty list from the server stays empty, while a missing key gives the default filters.
    // Storing both the same way would break one of these two checks.
    EXPECT_EQ(reloaded.get(u"sans-filtre"_s).filters, QStringList{});
    EXPECT_EQ(reloaded.get(u"par-defaut"_s).filters, ContentCategory::defaultFilters());
}

TEST_F(CategoryRefresh, aFailingOrUnreadableAnswerChangesNothing)
{
    ApiTestServer scripted;
    const struct {
        const char* what;
        ScriptedResponse answer;
    } cases[] = {
        {"a server error", ScriptedResponse::json(500, R"({"detail":"en panne"})")},
        {"no JSON", ScriptedResponse::json(200, "<html>")},
        {"a category without name", ScriptedResponse::json(200, R"([{"slug":"x"}])")},
        {"an empty list", ScriptedResponse::json(200, "[]")},
    };
    // The route reads this variable by reference at each request, so the test can change the
    // answer between refreshes. It must hold a value before the controller exists, since the
    // scheduled refresh may call the route at any moment and would dereference an empty optional.
    std::optional<ScriptedResponse> answer;
    scripted.route("GET", u"/api/catalog/categories/"_s, [&](const LoggedRequest&) { return *answer; });
    auto client = std::make_shared<ApiClient>(scripted.origin(), std::make_shared<SessionTokenStore>(),
                                              test::loopbackTimeouts());
    answer = cases[0].answer;
    std::unique_ptr<CategoryController> categories = controller(client);
    // A copy, not a reference, so that the comparison still has the original tree if the
    // controller publishes another one.
    const CategoryTree seeds = *categories->state().tree;
    WriteTrace trace;
    trace.attach(*databases.content());
    // An empty list is valid JSON with status 200 and is still treated as a failure: applied as it
    // stands, it would ask for the removal of the categories. The trace spans all four cases and
    // is read once after them.
    for (const auto& c : cases) {
        answer = c.answer;
        EXPECT_FALSE(await(categories->refresh())) << c.what;
        EXPECT_TRUE(categories->state().tree->sameAs(seeds)) << c.what;
    }
    EXPECT_EQ(trace.take(), QStringList{});
    // value(0) yields a default element when the list is empty, so a request that was never made
    // fails the comparison instead of crashing the test.
    EXPECT_EQ(scripted.requestsTo(u"/api/catalog/categories/"_s).value(0).query.value(0).second, u"fr"_s);
}

} // namespace
} // namespace sorel::test
