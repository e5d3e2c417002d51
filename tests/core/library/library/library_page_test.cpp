// The library page's own openings, on real content and user databases through a profile scope: the last message
// read in the content language, the first message of the list once per run (also when the list comes after the
// history), nothing on the way back to "/", the language button's move, and the top bar's search.
#include "tests/core/library/library/library_page_fixture.h"

#include <QTimeZone>

using namespace sorel;
using namespace sorel::test;
using namespace Qt::StringLiterals;

TEST_F(LibraryPageOnContent, TheLastMessageReadInTheContentLanguageOpens)
{
    // The most recent is in English, the one before in French; the book is outside the sermons.
    read({u"fr:L1"_s, u"fr:63-0317"_s, u"en:47-0412"_s});
    ASSERT_TRUE(listed());
    auto library = page(std::nullopt, u"sermons"_s);
    // The look-up may already have ended here: its reads can be done before the page awaits them.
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
