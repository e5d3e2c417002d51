// The library list on a real content database with a small category tree: speakers, tabs and listed codes, the
// installed notice, words and filters applied without a query, overlapping listings, and a restart that brings
// the choice back.
#include "core/controllers/library/category_controller.h"
#include "core/controllers/library/library_controller.h"
#include "core/controllers/library/library_nav_controller.h"
#include "core/controllers/library/speaker_controller.h"
#include "core/services/interface_state/state_store.h"
#include "core/services/library/category_repository.h"
#include "core/services/library/speaker_repository.h"
#include "core/session/library_providers.h"
#include "core/session/profile_session.h"
#include "tests/core/library/content_library/library_fixture.h"
#include "tests/support/held_worker.h"

#include <QMutex>

#include <sqlite3.h>

using namespace sorel;
using namespace sorel::test;
using namespace Qt::StringLiterals;

namespace {

Json spoken(std::string id, std::string title, std::string speaker, Json extra = Json::object())
{
    Json m = sermonMessage(id, {"Un paragraphe."}, title);
    m["dateCode"] = id;
    m["speaker"] = {{"name", speaker}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m[it.key()] = it.value();
    return m;
}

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

QStringList idsOf(const QList<MessageSummary>& messages)
{
    QStringList out;
    for (const MessageSummary& m : messages)
        out << m.id;
    return out;
}

QStringList codesOf(const std::vector<ContentCategory>& tabs)
{
    QStringList out;
    for (const ContentCategory& tab : tabs)
        out << tab.code;
    return out;
}

// Counts the statements the content database runs.
class Statements {
public:
    explicit Statements(std::shared_ptr<SqliteConnection> db)
        : db_(std::move(db))
    {
        db_->run([this](SqliteDb& d) { sqlite3_trace_v2(d.handle(), SQLITE_TRACE_STMT, &Statements::traced, this); })
            .waitForFinished();
    }
    ~Statements()
    {
        db_->run([](SqliteDb& d) { sqlite3_trace_v2(d.handle(), 0, nullptr, nullptr); }).waitForFinished();
    }
    int count()
    {
        db_->run([](SqliteDb&) {}).waitForFinished();
        QMutexLocker lock(&mutex_);
        return count_;
    }

private:
    static int traced(unsigned, void* context, void*, void*)
    {
        auto* self = static_cast<Statements*>(context);
        QMutexLocker lock(&self->mutex_);
        ++self->count_;
        return 0;
    }
    std::shared_ptr<SqliteConnection> db_;
    QMutex mutex_;
    int count_ = 0;
};

} // namespace

// Speakers Alain, Autres and Bernard through their messages, Zoé through the server's list (Bibles only); the tab
// "sermons" has a child tab of its own and a child that is no tab.
class LibraryOnContent : public ContentLibrary {
protected:
    void SetUp() override
    {
        ContentLibrary::SetUp();
        importJson(package("fr", "sermons",
                           {spoken("47-0412", "La foi", "Alain",
                                   {{"durationMs", 3'600'000}, {"location", {{"city", "Kinshasa"}, {"country", " RD Congo "}}}}),
                            spoken("63-0317", "Élus", "Alain", {{"preachedAt", "1963-03-17"}}),
                            spoken("60-0101", "Autre sermon", "Autres")}));
        importJson(package("fr", "sermons-la", {spoken("58-0101", "Sous-onglet", "Alain")}));
        importJson(package("fr", "annexes", {spoken("65-0101", "Annexe", "Alain")}));
        importJson(package("en", "sermons", {spoken("47-0412", "Faith", "Alain")}));
        Json book = sermonMessage("L1", {"Une page."}, "Le livre");
        book["author"] = "Bernard";
        importJson(Json{{"format", "LaSorel.content/1"}, {"language", "fr"}, {"category", "ouvrages"},
                        {"kind", "ouvrages"}, {"messages", {book}}});
        const QList<ContentCategory> tree = {
            category("sermons", nullptr, CategoryKind::sermons, 1),
            category("sermons-la", "sermons", CategoryKind::sermons, 1),
            category("la-notes", "sermons-la", CategoryKind::cantiques, 1),
            category("annexes", "sermons", CategoryKind::cantiques, 2),
            category("bibles", nullptr, CategoryKind::bibles, 2),
            category("ouvrages", nullptr, CategoryKind::ouvrages, 3),
            category("lettres", "ouvrages", CategoryKind::ouvrages, 1),
        };
        CategoryRepository(databases_.content()).replaceAll(tree).waitForFinished();
        SpeakerRepository(databases_.content()).replaceFromServer({{u"Zoé"_s, std::nullopt, {u"bibles"_s}}}, {}).waitForFinished();
    }

    // A library over this database and `nav`, settled.
    std::unique_ptr<LibraryController> library(std::shared_ptr<LibraryNavController> nav)
    {
        LibrarySources sources;
        sources.nav = std::move(nav);
        sources.repository = std::make_shared<ContentRepository>(databases_.content());
        sources.categories = std::make_shared<CategoryController>(
            std::make_shared<CategoryRepository>(databases_.content()), nullptr, nullptr);
        sources.speakers = std::make_shared<SpeakerController>(std::make_shared<SpeakerRepository>(databases_.content()), nullptr);
        auto controller = std::make_unique<LibraryController>(std::move(sources));
        settle(*controller);
        return controller;
    }
    static const LibraryState& settle(LibraryController& controller)
    {
        // The loop may run further events after the task ends, a new listing among them.
        do
            await(controller.settled());
        while (controller.state().status == LibraryLoad::Status::loading);
        EXPECT_EQ(controller.state().status, LibraryLoad::Status::loaded) << controller.state().error.toStdString();
        return *controller.state().library;
    }
};

// A served package whose category the server's tree does not list and whose messages name no speaker still
// shows: its category becomes a tab of "Autres", which lists them beside its own messages.
TEST_F(LibraryOnContent, aPackageWithoutSpeakersShowsUnderAutres)
{
    importJson(package("fr", "annonces", {sermonMessage("A-1", {"Réunion jeudi."}, "Cette semaine")}));
    auto nav = std::make_shared<LibraryNavController>(nullptr);
    auto controller = library(nav);
    const QList<Speaker>& speakers = controller->state().library->speakers;
    ASSERT_EQ(speakers.last().name, Speaker::others());
    // The speaker really named "Autres" takes them in; it is not doubled.
    EXPECT_EQ(std::count_if(speakers.begin(), speakers.end(), [](const Speaker& s) { return s.name == Speaker::others(); }), 1);
    EXPECT_EQ(speakers.last().categories, (QStringList{u"annonces"_s, u"sermons"_s}));

    nav->selectSpeaker(Speaker::others(), u"annonces"_s);
    const LibraryState& others = settle(*controller);
    EXPECT_EQ(codesOf(others.tabs), (QStringList{u"sermons"_s, u"annonces"_s}));
    EXPECT_EQ(idsOf(others.allMessages), (QStringList{u"fr:A-1"_s}));
    EXPECT_TRUE(others.installed);
    nav->selectCategory(u"sermons"_s);
    EXPECT_EQ(idsOf(settle(*controller).allMessages), (QStringList{u"fr:60-0101"_s}));
}

TEST_F(LibraryOnContent, speakersTabsAndTheListedMessages)
{
    auto nav = std::make_shared<LibraryNavController>(nullptr);
    auto controller = library(nav);
    const LibraryState& first = *controller->state().library;
    QStringList names;
    for (const Speaker& s : first.speakers)
        names << s.name;
    EXPECT_EQ(names, (QStringList{u"Alain"_s, u"Bernard"_s, u"Zoé"_s, u"Autres"_s}));
    // No speaker chosen: the first one and its first tab.
    EXPECT_EQ(first.speaker->name, u"Alain"_s);
    EXPECT_EQ(codesOf(first.tabs), (QStringList{u"sermons"_s, u"sermons-la"_s}));
    EXPECT_EQ(first.category->code, u"sermons"_s);
    QStringList codes = first.codes;
    codes.sort();
    EXPECT_EQ(codes, (QStringList{u"annexes"_s, u"la-notes"_s, u"sermons"_s}));
    // The child tab's message is left out, the other child's kept; by title, in French only.
    EXPECT_EQ(idsOf(first.allMessages), (QStringList{u"fr:65-0101"_s, u"fr:47-0412"_s, u"fr:63-0317"_s}));
    EXPECT_EQ(idsOf(first.messages), idsOf(first.allMessages));
    EXPECT_TRUE(first.installed);
    EXPECT_EQ(first.filters().size(), 5);

    nav->selectCategory(u"sermons-la"_s);
    EXPECT_EQ(idsOf(settle(*controller).allMessages), (QStringList{u"fr:58-0101"_s}));

    // A speaker with no sermon or book category sees every tab; a package covers the tab but none of its messages.
    nav->selectSpeaker(u"Zoé"_s);
    const LibraryState& stranger = settle(*controller);
    EXPECT_EQ(codesOf(stranger.tabs), (QStringList{u"sermons"_s, u"sermons-la"_s, u"ouvrages"_s, u"lettres"_s}));
    EXPECT_EQ(stranger.category->code, u"sermons-la"_s);
    EXPECT_TRUE(stranger.allMessages.isEmpty());
    EXPECT_TRUE(stranger.installed);
    nav->selectCategory(u"lettres"_s);
    EXPECT_FALSE(settle(*controller).installed);

    // An unknown speaker and category fall back to the first ones.
    nav->selectSpeaker(u"Inconnu"_s, u"inconnue"_s);
    const LibraryState& fallback = settle(*controller);
    EXPECT_EQ(fallback.speaker->name, u"Alain"_s);
    EXPECT_EQ(fallback.category->code, u"sermons"_s);

    nav->selectSpeaker(u"Bernard"_s, u"ouvrages"_s);
    const LibraryState& books = settle(*controller);
    EXPECT_EQ(codesOf(books.tabs), (QStringList{u"ouvrages"_s}));
    EXPECT_EQ(idsOf(books.allMessages), (QStringList{u"fr:L1"_s}));
}

TEST_F(LibraryOnContent, wordsAndFiltersRunWithoutAQueryAndOnlyTheLatestListingPublishes)
{
    auto nav = std::make_shared<LibraryNavController>(nullptr);
    auto controller = library(nav);
    Statements statements(databases_.content());

    nav->setText(u"  FOI  kinshasa "_s);
    EXPECT_EQ(controller->state().status, LibraryLoad::Status::loaded);
    EXPECT_EQ(idsOf(controller->state().library->messages), (QStringList{u"fr:47-0412"_s}));
    nav->clearFilters();
    nav->setFilter(LibraryFilter::year, u"1963"_s);
    EXPECT_EQ(idsOf(controller->state().library->messages), (QStringList{u"fr:63-0317"_s}));
    nav->setFilter(LibraryFilter::duration, u"1 h 00"_s);
    EXPECT_TRUE(controller->state().library->messages.isEmpty());
    EXPECT_EQ(controller->state().library->allMessages.size(), 3);
    EXPECT_EQ(statements.count(), 0);

    // A new order lists again; the filters chosen meanwhile still apply when it ends.
    HeldWorker held(databases_.content());
    nav->setSort(LibrarySort::date);
    EXPECT_EQ(controller->state().status, LibraryLoad::Status::loading);
    EXPECT_EQ(controller->state().library->allMessages.size(), 3); // the last state stays readable
    nav->clearFilters();
    nav->setFilter(LibraryFilter::title, u"A"_s);
    held.release();
    EXPECT_EQ(idsOf(settle(*controller).allMessages), (QStringList{u"fr:63-0317"_s, u"fr:47-0412"_s, u"fr:65-0101"_s}));
    EXPECT_EQ(idsOf(controller->state().library->messages), (QStringList{u"fr:65-0101"_s}));
    EXPECT_GT(statements.count(), 0);

    // Two listings overlap: only the later one publishes.
    QStringList published;
    QObject::connect(controller.get(), &LibraryController::stateChanged, [&] {
        if (controller->state().status == LibraryLoad::Status::loaded)
            published << controller->state().library->speaker->name;
    });
    HeldWorker busy(databases_.content());
    nav->selectSpeaker(u"Bernard"_s, u"ouvrages"_s);
    nav->selectSpeaker(u"Autres"_s, u"sermons"_s);
    busy.release();
    EXPECT_EQ(idsOf(settle(*controller).allMessages), (QStringList{u"fr:60-0101"_s}));
    // Both listings ran on the database's worker in order: the earlier one has ended too.
    QCoreApplication::processEvents();
    EXPECT_EQ(published, (QStringList{u"Autres"_s}));
}

TEST_F(LibraryOnContent, aRestartBringsBackSpeakerCategoryAndSort)
{
    {
        StateStore store(databases_.user());
        auto nav = std::make_shared<LibraryNavController>(&store);
        await(nav->restored());
        nav->selectSpeaker(u"Bernard"_s, u"ouvrages"_s);
        nav->setSort(LibrarySort::date);
        nav->setText(u"livre"_s);
    }
    StateStore store(databases_.user());
    auto nav = std::make_shared<LibraryNavController>(&store);
    auto controller = library(nav);
    await(nav->restored());
    const LibraryState& restored = settle(*controller);
    EXPECT_EQ(nav->state().sort, LibrarySort::date);
    EXPECT_EQ(nav->state().text, QString());
    EXPECT_EQ(restored.speaker->name, u"Bernard"_s);
    EXPECT_EQ(restored.category->code, u"ouvrages"_s);
    EXPECT_EQ(idsOf(restored.messages), (QStringList{u"fr:L1"_s}));
}

TEST_F(LibraryOnContent, theProfileScopeKeepsTheChoiceAndListsAnewAfterAContentChange)
{
    ProviderScope root;
    ScopeHost host(root);
    ProviderScope& profile =
        host.scopeFor(u"profil#1"_s, {databasesProvider().overrideWithValue(std::make_shared<AppDatabases>(databases_))});
    const auto nav = profile.read(libraryNavProvider());
    const auto controller = profile.read(libraryControllerProvider());
    EXPECT_EQ(settle(*controller).speaker->name, u"Alain"_s);
    nav->selectSpeaker(u"Bernard"_s, u"ouvrages"_s);
    EXPECT_EQ(idsOf(settle(*controller).allMessages), (QStringList{u"fr:L1"_s}));
    EXPECT_EQ(profile.read(readingLanguageProvider())->state(), std::nullopt);
    EXPECT_TRUE(root.liveProviders().isEmpty()) << root.liveProviders().join(u", ").toStdString();

    // A package changed: a new list of the same choice.
    profile.read(contentRevisionProvider())->setState(1);
    const auto rebuilt = profile.read(libraryControllerProvider());
    EXPECT_NE(rebuilt, controller);
    EXPECT_EQ(profile.read(libraryNavProvider()), nav);
    const LibraryState& again = settle(*rebuilt);
    EXPECT_EQ(again.speaker->name, u"Bernard"_s);
    EXPECT_EQ(idsOf(again.allMessages), (QStringList{u"fr:L1"_s}));
}
