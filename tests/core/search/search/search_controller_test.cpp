// The search controller on real content and user databases: hits and their counts, the history kept only for
// searches with hits (15 at most, clearable), category chips, and the order rules between overlapping searches,
// suggestions and a reset; a history that cannot be written keeps the hits found.
#include "core/controllers/library/category_controller.h"
#include "core/controllers/search/search_controller.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/library/category_repository.h"
#include "core/session/profile_session.h"
#include "core/session/shell_providers.h"
#include "core/services/settings/settings_controller.h"
#include "core/services/settings/settings_service.h"
#include "tests/core/library/content_library/library_fixture.h"

#include <QTimeZone>
#include "tests/support/held_worker.h"

using namespace sorel;
using namespace sorel::test;
using namespace Qt::StringLiterals;

namespace {

ContentCategory category(const char* code, const char* parent, CategoryKind kind, int order)
{
    ContentCategory c;
    c.code = QString::fromUtf8(code);
    c.name = c.code;
    if (parent)
        c.parent = QString::fromUtf8(parent);
    c.kind = kind;
    c.order = order;
    return c;
}

QStringList idsOf(const QList<SearchHit>& hits)
{
    QStringList out;
    for (const SearchHit& hit : hits)
        out << hit.messageId;
    out.sort();
    return out;
}

} // namespace

// Two sermons, "dieu" in three paragraphs of the first and one of the second, and a book under "ouvrages" with
// "dieu" once; "grâce" and "graines" begin with "gr".
class SearchOnContent : public ContentLibrary {
protected:
    void SetUp() override
    {
        ContentLibrary::SetUp();
        importJson(package("fr", "sermons",
                           {sermonMessage("47-0412", {"Dieu est bon.", "La grâce de Dieu.", "Rien ici.", "Dieu parle."}, "La foi"),
                            sermonMessage("63-0317", {"Le pain quotidien.", "Dieu pourvoit aux graines."}, "Élus")}));
        Json book = sermonMessage("L1", {"Un livre sur Dieu."}, "Le livre");
        importJson(Json{{"format", "LaSorel.content/1"}, {"language", "fr"}, {"category", "ouvrages"},
                        {"kind", "ouvrages"}, {"messages", {book}}});
        importJson(package("en", "sermons", {sermonMessage("47-0412", {"God is good."}, "Faith")}));
        CategoryRepository(databases_.content())
            .replaceAll({category("sermons", nullptr, CategoryKind::sermons, 1),
                         category("ouvrages", nullptr, CategoryKind::ouvrages, 2)})
            .waitForFinished();
    }

    // A controller whose history has been read; the user database's clock moves one second per stamp, so
    // the history's order is the order of the searches.
    std::unique_ptr<SearchController> controller(bool withCategories = true)
    {
        SearchSources sources;
        sources.repository = std::make_shared<ContentRepository>(databases_.content());
        sources.annotations = std::make_shared<AnnotationRepository>(databases_.user(), [this] {
            return QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC).addSecs(++ticks_);
        });
        if (withCategories)
            sources.categories = std::make_shared<CategoryController>(
                std::make_shared<CategoryRepository>(databases_.content()), nullptr, nullptr);
        auto made = std::make_unique<SearchController>(std::move(sources));
        await(made->historyLoaded());
        return made;
    }

    int ticks_ = 0;
};

TEST_F(SearchOnContent, HitsCountParagraphsAndMessagesAndOnlySearchesWithHitsEnterTheHistory)
{
    auto search = controller();
    await(search->search(u"dieu"_s));
    const SearchState& found = search->state();
    EXPECT_EQ(found.query, u"dieu"_s);
    EXPECT_TRUE(found.searched);
    EXPECT_FALSE(found.loading);
    EXPECT_FALSE(found.error);
    EXPECT_EQ(found.hits.size(), 5);
    EXPECT_EQ(found.history, QStringList{u"dieu"_s});

    // Within the sermons: four paragraphs in two messages.
    await(search->setCategory(u"sermons"_s));
    EXPECT_EQ(search->state().hits.size(), 4);
    EXPECT_EQ(search->state().messageCount(), 2);
    EXPECT_EQ(idsOf(search->state().hits), (QStringList{u"fr:47-0412"_s, u"fr:47-0412"_s, u"fr:47-0412"_s, u"fr:63-0317"_s}));

    // Excluded words only, and words found nowhere: "Aucun résultat", and the history stays.
    for (const QString& query : {u"-dieu"_s, u"  -dieu -pain "_s, u"introuvable"_s, u"« » !"_s}) {
        SCOPED_TRACE(query.toStdString());
        await(search->search(query));
        EXPECT_TRUE(search->state().searched);
        EXPECT_FALSE(search->state().error);
        EXPECT_TRUE(search->state().hits.isEmpty());
        EXPECT_EQ(search->state().history, QStringList{u"dieu"_s});
    }
}

TEST_F(SearchOnContent, MorePagesAreFetchedOnDemandWithinTheCategoryOfTheSearchShown)
{
    Json many = Json::array();
    for (int i = 0; i < 450; ++i)
        many.push_back(sermonMessage("N-" + std::to_string(i), {"Une lampe dans la nuit."}));
    importJson(package("fr", "sermons", many));
    Json others = Json::array({sermonMessage("L2", {"Une lampe sur le pied."})});
    importJson(Json{{"format", "LaSorel.content/1"}, {"language", "fr"}, {"category", "ouvrages"}, {"messages", others}});

    auto search = controller();
    await(search->setCategory(u"sermons"_s));
    await(search->search(u"lampe"_s));
    EXPECT_EQ(search->state().hits.size(), 200);
    EXPECT_EQ(search->state().total, 450);
    await(search->loadMore());
    await(search->loadMore());
    EXPECT_EQ(search->state().hits.size(), 450);
    QSet<QString> ids;
    for (const SearchHit& hit : search->state().hits)
        ids.insert(hit.messageId);
    EXPECT_EQ(ids.size(), 450) << "no page repeats a hit";
    EXPECT_FALSE(ids.contains(u"fr:L2"_s));
    await(search->loadMore());
    EXPECT_EQ(search->state().hits.size(), 450);

    search->reset();
    await(search->loadMore());
    EXPECT_TRUE(search->state().hits.isEmpty());
    EXPECT_EQ(search->state().total, 0);
}

TEST_F(SearchOnContent, TheHistoryKeepsTheFifteenLatestTrimmedAndIsCleared)
{
    auto search = controller();
    QStringList typed;
    for (int i = 0; i < 17; ++i)
        typed << u"dieu -mot%1 "_s.arg(i);
    for (const QString& query : typed)
        await(search->search(query));
    QStringList expected;
    for (int i = 16; i >= 2; --i)
        expected << u"dieu -mot%1"_s.arg(i);
    EXPECT_EQ(search->state().history, expected);
    // Searched again, a query moves to the front rather than counting twice.
    await(search->search(u"dieu -mot5"_s));
    EXPECT_EQ(search->state().history.size(), 15);
    EXPECT_EQ(search->state().history.front(), u"dieu -mot5"_s);

    await(search->clearHistory());
    EXPECT_TRUE(search->state().history.isEmpty());
    EXPECT_TRUE(controller()->state().history.isEmpty());
}

TEST_F(SearchOnContent, ACategoryChipSearchesAgainOnlyWithAQuery)
{
    auto search = controller();
    await(search->setCategory(u"ouvrages"_s));
    EXPECT_EQ(search->state().category, u"ouvrages"_s);
    EXPECT_FALSE(search->state().searched);

    await(search->search(u"dieu"_s));
    EXPECT_EQ(idsOf(search->state().hits), QStringList{u"fr:L1"_s});
    await(search->setCategory(std::nullopt));
    EXPECT_EQ(search->state().hits.size(), 5);

    // A reset keeps the category and the history, and a blank query searches nothing again.
    search->reset();
    await(search->setCategory(u"sermons"_s));
    EXPECT_EQ(search->state().query, QString());
    EXPECT_FALSE(search->state().searched);
    EXPECT_EQ(search->state().history, QStringList{u"dieu"_s});
}

TEST_F(SearchOnContent, SuggestionsReplaceOnlyWhileNothingLaterHappened)
{
    auto search = controller();
    await(search->suggest(u"foi gr"_s));
    EXPECT_EQ(search->state().suggestions.size(), 2);
    EXPECT_TRUE(search->state().suggestions.contains(u"grace"_s));

    // Answers that arrive after Enter, after a reset or after the next keystroke are dropped.
    QCoro::Task<void> late = search->suggest(u"foi gr"_s);
    QCoro::Task<void> entered = search->search(u"foi"_s);
    await(std::move(late));
    await(std::move(entered));
    EXPECT_TRUE(search->state().suggestions.isEmpty());

    QCoro::Task<void> beforeReset = search->suggest(u"gr"_s);
    search->reset();
    await(std::move(beforeReset));
    EXPECT_TRUE(search->state().suggestions.isEmpty());

    QCoro::Task<void> older = search->suggest(u"gr"_s);
    QCoro::Task<void> newer = search->suggest(u"gr "_s);
    await(std::move(older));
    await(std::move(newer));
    // The text ends with a blank: its last word is empty, which suggests nothing.
    EXPECT_TRUE(search->state().suggestions.isEmpty());
}

TEST_F(SearchOnContent, OnlyTheLatestSearchPublishesAndNoneAfterAReset)
{
    auto search = controller(false);
    // The first search finds its hits and publishes them, then waits for its history write behind a held user
    // database; the second one, published later, is what stays.
    auto held = std::make_unique<HeldWorker>(databases_.user());
    QCoro::Task<void> slow = search->search(u"dieu"_s);
    databases_.content()->run([](SqliteDb&) {}).waitForFinished();
    // Its answer is posted to this thread before the marker ran: one pass resumes it into the write.
    QCoreApplication::processEvents();

    await(search->search(u"introuvable"_s));
    EXPECT_EQ(search->state().query, u"introuvable"_s);
    EXPECT_TRUE(search->state().hits.isEmpty());
    held->release();
    await(std::move(slow));
    EXPECT_EQ(search->state().query, u"introuvable"_s);
    EXPECT_TRUE(search->state().hits.isEmpty());
    EXPECT_FALSE(search->state().loading);

    // Cleared while running: the search ends without publishing, and nothing is loading any more.
    QCoro::Task<void> cleared = search->search(u"dieu"_s);
    search->reset();
    await(std::move(cleared));
    EXPECT_EQ(search->state().query, QString());
    EXPECT_TRUE(search->state().hits.isEmpty());
    EXPECT_FALSE(search->state().searched);
    EXPECT_FALSE(search->state().loading);
}

// The hits show while the user database is still busy with the history write; the history follows once written.
TEST_F(SearchOnContent, TheHitsShowBeforeTheirHistoryIsWritten)
{
    auto search = controller();
    auto held = std::make_unique<HeldWorker>(databases_.user());
    QCoro::Task<void> searching = search->search(u"dieu"_s);
    ASSERT_TRUE(processEventsUntil([&] { return search->state().searched; }));
    EXPECT_EQ(search->state().hits.size(), 5);
    EXPECT_FALSE(search->state().loading);
    EXPECT_TRUE(search->state().history.isEmpty());
    held->release();
    await(std::move(searching));
    EXPECT_EQ(search->state().history, QStringList{u"dieu"_s});
}

TEST_F(SearchOnContent, AHistoryThatCannotBeWrittenKeepsTheHits)
{
    auto search = controller();
    databases_.user()->exec(u"DROP TABLE \"Historique_Recherche\""_s).waitForFinished();
    await(search->search(u"dieu"_s));
    EXPECT_EQ(search->state().hits.size(), 5);
    EXPECT_TRUE(search->state().searched);
    EXPECT_FALSE(search->state().error);
    EXPECT_FALSE(search->state().loading);
}

TEST_F(SearchOnContent, AnExpressionTheEngineRejectsIsAnError)
{
    auto search = controller();
    await(search->search(u"a ~2 b ~2 c"_s));
    ASSERT_TRUE(search->state().error);
    EXPECT_TRUE(search->state().error->startsWith(u"Recherche impossible : "_s)) << search->state().error->toStdString();
    EXPECT_TRUE(search->state().hits.isEmpty());
    EXPECT_TRUE(search->state().searched);
    EXPECT_TRUE(search->state().history.isEmpty());
}

TEST_F(SearchOnContent, AChangeOfLanguageStartsTheProfilesSearchOver)
{
    ProviderScope root;
    ScopeHost host(root);
    ProviderScope& profile =
        host.scopeFor(u"profil#1"_s, {databasesProvider().overrideWithValue(std::make_shared<AppDatabases>(databases_)),
                                      settingsServiceProvider().overrideWithValue(
                                          await(SettingsService::open(databases_.user())))});
    const auto search = profile.read(searchControllerProvider());
    await(search->historyLoaded());
    await(search->search(u"dieu"_s));
    ASSERT_EQ(search->state().hits.size(), 5);
    EXPECT_EQ(profile.read(searchControllerProvider()), search);

    const auto settings = profile.read(settingsControllerProvider());
    QFuture<void> saving = settings->setLanguage(u"en"_s);
    ASSERT_TRUE(processEventsUntil([&] { return saving.isFinished(); }));
    ASSERT_TRUE(processEventsUntil([&] { return profile.read(searchControllerProvider()) != search; }));
    const auto english = profile.read(searchControllerProvider());
    EXPECT_EQ(english->state().query, QString());
    EXPECT_TRUE(english->state().hits.isEmpty());
    EXPECT_FALSE(english->state().searched);
    // The history is the profile's, read again.
    await(english->historyLoaded());
    EXPECT_EQ(english->state().history, QStringList{u"dieu"_s});
    await(english->search(u"god"_s));
    EXPECT_EQ(idsOf(english->state().hits), QStringList{u"en:47-0412"_s});
}

TEST(SearchWords, AChosenSuggestionReplacesTheLastWord)
{
    const struct {
        const char* text;
        const char* word;
        const char* expected;
    } cases[] = {
        {"foi gr", "grace", "foi grace"},
        {"  foi   gr", "grace", "foi grace"},
        {"foi ", "grace", "foi grace"},
        {"", "grace", "grace"},
        {"gr", "grace", "grace"},
        {"\"pain quo", "quotidien", "\"pain quotidien"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withLastWord(QString::fromUtf8(c.text), QString::fromUtf8(c.word)), QString::fromUtf8(c.expected))
            << c.text;
}
