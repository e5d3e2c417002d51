// The library page's own openings, on real content and user databases through a profile scope: the last message
// read in the content language, the first message of the list once per run (also when the list comes after the
// history), nothing on the way back to "/", the language button's move, and the top bar's search.
#include "core/app/router.h"
#include "core/controllers/library_controller.h"
#include "core/controllers/library_nav_controller.h"
#include "core/controllers/library_page.h"
#include "core/controllers/search_controller.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/library/category_repository.h"
#include "core/services/library/speaker_repository.h"
#include "core/services/session/bible_providers.h"
#include "core/services/session/library_providers.h"
#include "core/services/session/profile_session.h"
#include "core/services/session/shell_providers.h"
#include "core/services/settings/settings_controller.h"
#include "core/services/settings/settings_service.h"
#include "tests/core/content_library/library_fixture.h"

#include <QTimeZone>

using namespace sorel;
using namespace sorel::test;
using namespace Qt::StringLiterals;

namespace {

Json spoken(std::string id, std::string title, std::string speaker)
{
    Json m = sermonMessage(id, {"Un paragraphe."}, title);
    m["dateCode"] = id;
    m["speaker"] = {{"name", speaker}};
    return m;
}

} // namespace

// Alain's sermons "A" (47-0412, also in English) and "B" (63-0317, French only); Zoé has a sermons tab and no
// message; the book "L1" is under "ouvrages".
class LibraryPageOnContent : public ContentLibrary {
protected:
    void SetUp() override
    {
        ContentLibrary::SetUp();
        importJson(package("fr", "sermons", {spoken("47-0412", "A", "Alain"), spoken("63-0317", "B", "Alain")}));
        importJson(package("en", "sermons", {spoken("47-0412", "A en", "Alain")}));
        Json book = sermonMessage("L1", {"Une page."}, "Le livre");
        book["author"] = "Alain";
        importJson(Json{{"format", "LaSorel.content/1"}, {"language", "fr"}, {"category", "ouvrages"},
                        {"kind", "ouvrages"}, {"messages", {book}}});
        ContentCategory sermons;
        sermons.code = u"sermons"_s;
        sermons.name = sermons.code;
        sermons.kind = CategoryKind::sermons;
        sermons.order = 1;
        ContentCategory books = sermons;
        books.code = books.name = u"ouvrages"_s;
        books.kind = CategoryKind::ouvrages;
        books.order = 2;
        CategoryRepository(databases_.content()).replaceAll({sermons, books}).waitForFinished();
        SpeakerRepository(databases_.content()).replaceFromServer({{u"Zoé"_s, std::nullopt, {u"sermons"_s}}}, {}).waitForFinished();
        profile_ = &host_.scopeFor(u"profil#1"_s,
                                   {databasesProvider().overrideWithValue(std::make_shared<AppDatabases>(databases_)),
                                    settingsServiceProvider().overrideWithValue(
                                        await(SettingsService::open(databases_.user())))});
    }

    // Reading history, oldest first, one minute apart.
    void read(const QStringList& ids)
    {
        int minute = 0;
        for (const QString& id : ids) {
            AnnotationRepository history(databases_.user(), [m = minute++] {
                return QDateTime(QDate(2026, 1, 1), QTime(8, m), Qt::UTC);
            });
            history.recordReading(id).waitForFinished();
        }
    }

    std::unique_ptr<LibraryPage> page(std::optional<QString> id = std::nullopt,
                                      std::optional<QString> category = std::nullopt)
    {
        LibraryPageSources sources;
        sources.library = profile_->read(libraryControllerProvider());
        sources.nav = profile_->read(libraryNavProvider());
        sources.repository = profile_->read(contentRepositoryProvider());
        sources.annotations = profile_->read(annotationRepositoryProvider());
        sources.categories = profile_->read(categoriesProvider());
        sources.settings = profile_->read(settingsControllerProvider());
        sources.readingLanguage = profile_->read(readingLanguageProvider());
        sources.search = profile_->read(searchControllerProvider());
        sources.documentOpened = profile_->read(libraryDocumentOpenedProvider());
        sources.go = [this](const QString& location) { routes_ << location; };
        return std::make_unique<LibraryPage>(std::move(sources), std::move(id), std::move(category));
    }

    bool listed()
    {
        return processEventsUntil([&] {
            const LibraryLoad& load = profile_->read(libraryControllerProvider())->state();
            return load.status == LibraryLoad::Status::loaded;
        });
    }

    bool opened() { return profile_->read(libraryDocumentOpenedProvider())->state(); }

    ProviderScope root_;
    ScopeHost host_{root_};
    ProviderScope* profile_ = nullptr;
    QStringList routes_;
};

TEST_F(LibraryPageOnContent, TheLastMessageReadInTheContentLanguageOpens)
{
    // The most recent is in English, the one before in French; the book is outside the sermons.
    read({u"fr:L1"_s, u"fr:63-0317"_s, u"en:47-0412"_s});
    ASSERT_TRUE(listed());
    auto library = page(std::nullopt, u"sermons"_s);
    EXPECT_TRUE(library->openingLastRead());
    await(library->lastReadSettled());
    EXPECT_FALSE(library->openingLastRead());
    EXPECT_EQ(routes_, QStringList{Routes::reader(u"fr:63-0317"_s)});
    EXPECT_TRUE(opened());

    // In the books' category, the book is the last read.
    routes_.clear();
    auto books = page(std::nullopt, u"ouvrages"_s);
    await(books->lastReadSettled());
    EXPECT_EQ(routes_, QStringList{Routes::reader(u"fr:L1"_s)});
}

TEST_F(LibraryPageOnContent, TheFirstListedMessageOpensOncePerRunAlsoWhenTheListComesLater)
{
    // Zoé's list is empty when the history lookup ends; Alain's list comes afterwards.
    const auto nav = profile_->read(libraryNavProvider());
    await(nav->restored());
    nav->selectSpeaker(u"Zoé"_s);
    ASSERT_TRUE(listed());
    auto library = page();
    await(library->lastReadSettled());
    EXPECT_TRUE(routes_.isEmpty());
    EXPECT_FALSE(opened());

    nav->selectSpeaker(u"Alain"_s, u"sermons"_s);
    ASSERT_TRUE(processEventsUntil([&] { return !routes_.isEmpty(); }));
    EXPECT_EQ(routes_, QStringList{Routes::reader(u"fr:47-0412"_s)});
    library->setId(u"fr:47-0412"_s);

    // Back to "/" within the page, and a new page from another section: nothing opens by itself again.
    library->setId(std::nullopt);
    nav->setSort(LibrarySort::date);
    ASSERT_TRUE(listed());
    library.reset();
    auto again = page();
    await(again->lastReadSettled());
    nav->setSort(LibrarySort::title);
    ASSERT_TRUE(listed());
    EXPECT_EQ(routes_.size(), 1);
}

TEST_F(LibraryPageOnContent, ThePageWithAMessageOpensNothingAndMarksTheRun)
{
    read({u"fr:63-0317"_s});
    ASSERT_TRUE(listed());
    auto library = page(u"fr:47-0412"_s);
    EXPECT_FALSE(library->openingLastRead());
    EXPECT_TRUE(opened());
    library->setId(std::nullopt);
    profile_->read(libraryNavProvider())->setSort(LibrarySort::date);
    ASSERT_TRUE(listed());
    EXPECT_TRUE(routes_.isEmpty());

    // Arriving again from another section opens the last message read.
    library.reset();
    auto again = page();
    await(again->lastReadSettled());
    EXPECT_EQ(routes_, QStringList{Routes::reader(u"fr:63-0317"_s)});
}

TEST_F(LibraryPageOnContent, TheLanguageButtonSwapsTheLanguageOrGoesHome)
{
    ASSERT_TRUE(listed());
    auto library = page(u"fr:47-0412"_s);
    await(library->chooseLanguage(u"en"_s));
    EXPECT_EQ(routes_, QStringList{Routes::reader(u"en:47-0412"_s)});
    EXPECT_EQ(profile_->read(settingsControllerProvider())->state().language, u"en"_s);
    EXPECT_EQ(profile_->read(readingLanguageProvider())->state(), u"en"_s);
    EXPECT_TRUE(opened());

    // "B" has no English version: home, and the next list opens its first message.
    routes_.clear();
    await(library->chooseLanguage(u"fr"_s));
    library->setId(u"fr:63-0317"_s);
    routes_.clear();
    await(library->chooseLanguage(u"en"_s));
    ASSERT_FALSE(routes_.isEmpty());
    EXPECT_EQ(routes_.front(), u"/"_s);
    library->setId(std::nullopt);
    ASSERT_TRUE(processEventsUntil([&] { return routes_.size() == 2; }));
    EXPECT_EQ(routes_.back(), Routes::reader(u"en:47-0412"_s));
}

TEST_F(LibraryPageOnContent, TheTopBarSearchesOnlyText)
{
    ASSERT_TRUE(listed());
    auto library = page(u"fr:47-0412"_s);
    library->submitSearch(u"   "_s);
    EXPECT_TRUE(routes_.isEmpty());
    EXPECT_EQ(profile_->read(searchControllerProvider())->state().query, QString());
    library->submitSearch(u"paragraphe"_s);
    EXPECT_EQ(routes_, QStringList{u"/recherche"_s});
    const auto search = profile_->read(searchControllerProvider());
    EXPECT_EQ(search->state().query, u"paragraphe"_s);
    ASSERT_TRUE(processEventsUntil([&] { return search->state().searched; }));
    EXPECT_EQ(search->state().hits.size(), 2);
}
