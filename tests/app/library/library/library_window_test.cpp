// The library and search pages in the real main window on a new data folder, with a content package imported:
// "/" opens the first message of the list in the reader, the sidebar's year filter narrows the list and the
// speaker menu switches to another speaker's list, a search for "dieu" lists its paragraphs and a hit opens the
// reader at its sentence, home again with nothing opened in the run opens the first message in the reader, and a
// category page shows the library page or "Catégorie introuvable". The speaker badge shows a portrait, initials or
// a person icon.
#include "app/app/la_sorel_app.h"
#include "app/services/library/speaker_portraits.h"
#include "core/controllers/library/library_nav_controller.h"
#include "core/controllers/library/library_page.h"
#include "core/services/library/speaker_repository.h"
#include "core/app/router.h"
#include "core/controllers/search/search_controller.h"
#include "core/json/json.h"
#include "core/models/library/category_tree.h"
#include "core/services/library/category_repository.h"
#include "core/services/reader/content_repository.h"
#include "core/session/library_providers.h"
#include "core/session/profile_session.h"
#include "core/session/shell_providers.h"
#include "tests/support/main_window_test.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

Json message(const std::string& id, const std::string& title, std::vector<std::string> texts,
             const std::string& speaker = "Alain")
{
    Json paragraphs = Json::array();
    int sentence = std::stoi(id.substr(0, 2)) * 100;
    int number = 1;
    for (const std::string& text : texts)
        paragraphs.push_back(Json{{"number", number++}, {"sentences", Json::array({Json{{"id", ++sentence}, {"text", text}}})}});
    return Json{{"id", id}, {"title", title}, {"dateCode", id}, {"speaker", {{"name", speaker}}}, {"paragraphs", paragraphs}};
}

QByteArray portrait()
{
    QImage picture(60, 90, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

class LibraryWindow : public test::MainWindowTest {
protected:
    void SetUp() override
    {
        test::MainWindowTest::SetUp();
        auto content = scope()->read(contentRepositoryProvider());
        const Json package = {{"format", "LaSorel.content/1"}, {"language", "fr"}, {"category", "sermons"},
                              {"messages", Json::array({message("47-0412", "A la foi", {"Dieu est bon.", "Rien ici.", "Dieu parle."}),
                                                        message("63-0317", "Bien des élus", {"Le pain.", "Dieu pourvoit."}),
                                                        message("65-1127", "Le salut", {"Le salut."}, "Bernard Dupont")})}};
        test::await(content->importBytes(json::dump(package)));
        ContentCategory sermons;
        sermons.code = sermons.name = QStringLiteral("sermons");
        sermons.kind = CategoryKind::sermons;
        sermons.order = 1;
        const auto database = scope()->read(databasesProvider())->content();
        CategoryRepository(database).replaceAll({sermons}).waitForFinished();
        // Alain has a portrait, Bernard Dupont none.
        SpeakerRepository(database)
            .replaceFromServer({{QStringLiteral("Alain"), QStringLiteral("http://127.0.0.1:9/alain.png"), {sermons.code}}},
                               {{QStringLiteral("Alain"), portrait()}})
            .waitForFinished();
        // Started again on that folder: the library reads its tree and list from the start.
        stop();
        start();
    }
};

} // namespace

TEST_F(LibraryWindow, TheLibraryOpensAMessageAndASearchHitOpensTheReaderAtItsSentence)
{
    router()->go(QStringLiteral("/"));
    const bool opened = test::processEventsUntil([&] { return router()->location().startsWith(QStringLiteral("/lecture/")); });
    ASSERT_TRUE(opened);
    EXPECT_EQ(router()->location(), Routes::reader(QStringLiteral("fr:47-0412")));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("readerView")); }));
    EXPECT_TRUE(shown(QStringLiteral("librarySearchField")));
    EXPECT_TRUE(shown(QStringLiteral("libraryLanguageButton")));
    test::processEventsUntil([] { return false; }, 300);
    shoot(window_, "library-page.png");

    router()->go(QStringLiteral("/recherche"));
    const bool idle = test::processEventsUntil([&] { return shown(QStringLiteral("searchIdle")); });
    ASSERT_TRUE(idle);
    QQuickItem* view = item(QStringLiteral("searchView"));
    QMetaObject::invokeMethod(view, "submit", Q_ARG(QVariant, QStringLiteral("dieu")));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("searchHit:2")); }));
    EXPECT_FALSE(item(QStringLiteral("searchHit:3")));
    auto search = scope()->read(searchControllerProvider());
    EXPECT_EQ(search->state().messageCount(), 2);
    test::processEventsUntil([] { return false; }, 300);
    shoot(window_, "search-page.png");

    const SearchHit first = search->state().hits.front();
    click(QStringLiteral("searchHit:0"));
    ASSERT_TRUE(test::processEventsUntil([&] { return router()->location().startsWith(QStringLiteral("/lecture/")); }));
    EXPECT_EQ(router()->location(), Routes::reader(first.messageId, int(first.firstSentence)));

    // Back on the page, the search is still there.
    router()->go(QStringLiteral("/recherche"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("searchHit:0")); }));
    EXPECT_EQ(item(QStringLiteral("searchField"))->property("text").toString(), QStringLiteral("dieu"));
}

TEST_F(LibraryWindow, BackHomeWithNothingOpenedThisRunTheFirstMessageOpensInTheReader)
{
    router()->go(QStringLiteral("/"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("readerView")); }));
    // As after a language in which the open message does not exist: the run counts as having opened nothing, and
    // the way home finds the list already there, so the page opens its first message while the frame is still
    // taking in the move home.
    scope()->read(libraryDocumentOpenedProvider())->setState(false);
    router()->go(QStringLiteral("/"));
    EXPECT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("readerView")); }));
    EXPECT_EQ(router()->location(), Routes::reader(QStringLiteral("fr:47-0412")));
}

TEST_F(LibraryWindow, TheSidebarFiltersByYearAndSwitchesToAnotherSpeaker)
{
    const int decodedBefore = app::SpeakerPortraits::instance().decodings();
    router()->go(QStringLiteral("/"));
    ASSERT_TRUE(test::processEventsUntil([&] { return router()->location() == Routes::reader(QStringLiteral("fr:47-0412")); }));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("libraryMessage:1")); }));
    const auto count = [&] { return item(QStringLiteral("libraryCount"))->property("text").toString(); };
    EXPECT_EQ(count(), QStringLiteral("2 sur 2"));
    EXPECT_TRUE(test::processEventsUntil([&] {
        return item(QStringLiteral("speakerButtonBadge"))->property("shows").toString() == QStringLiteral("portrait");
    }));

    click(QStringLiteral("filterButton:year"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("filterChip:1963")); }));
    EXPECT_TRUE(shown(QStringLiteral("filterChip:1947")));
    test::processEventsUntil([] { return false; }, 300);
    shoot(window_, "library-filters.png");
    click(QStringLiteral("filterChip:1963"));
    ASSERT_TRUE(test::processEventsUntil([&] { return count() == QStringLiteral("1 sur 2"); }));
    EXPECT_FALSE(shown(QStringLiteral("filterPanel")));
    EXPECT_FALSE(item(QStringLiteral("libraryMessage:1")));

    // No title begins with Q: its letter is faded and a tap on it chooses nothing.
    click(QStringLiteral("filterButton:title"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("filterChip:Q")); }));
    EXPECT_FALSE(item(QStringLiteral("filterChip:Q"))->isEnabled());
    EXPECT_TRUE(item(QStringLiteral("filterChip:B"))->isEnabled());
    click(QStringLiteral("filterChip:Q"));
    test::processEventsUntil([] { return false; }, 100);
    EXPECT_TRUE(shown(QStringLiteral("filterPanel")));
    EXPECT_EQ(scope()->read(libraryNavProvider())->state().filters.count(LibraryFilter::title), 0u);
    click(QStringLiteral("filterButton:title"));
    ASSERT_TRUE(test::processEventsUntil([&] { return !shown(QStringLiteral("filterPanel")); }));

    // The picker's own click handler opens the menu; the choice in it is a real pointer click.
    QMetaObject::invokeMethod(item(QStringLiteral("speakerButton")), "clicked");
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("speaker:Bernard Dupont")); }));
    QQuickItem* other = item(QStringLiteral("speakerBadge:Bernard Dupont"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->property("shows").toString(), QStringLiteral("initials"));
    EXPECT_EQ(other->property("initials").toString(), QStringLiteral("BD"));
    test::processEventsUntil([] { return false; }, 300);
    shoot(window_, "library-speakers.png");
    click(QStringLiteral("speaker:Bernard Dupont"));
    ASSERT_TRUE(test::processEventsUntil([&] { return router()->location() == Routes::reader(QStringLiteral("fr:65-1127")); }));
    EXPECT_EQ(scope()->read(libraryNavProvider())->state().speaker, QStringLiteral("Bernard Dupont"));
    // The filters went with the selection.
    EXPECT_TRUE(test::processEventsUntil([&] { return count() == QStringLiteral("1 sur 1"); }));
    // The portrait was decoded once for every badge that showed it.
    EXPECT_LE(app::SpeakerPortraits::instance().decodings(), decodedBefore + 1);
}

TEST_F(LibraryWindow, ACategoryPageShowsTheLibraryOrThatTheCategoryIsUnknown)
{
    router()->go(QStringLiteral("/categorie/x"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("categoryUnknown")); }));
    router()->go(QStringLiteral("/categorie/sermons"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("libraryView")); }));
}
