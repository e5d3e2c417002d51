// The library sidebar on real content and user databases: the search field's pause on virtual time, the switch
// of speaker that saves and restores each list's message and offset (read back from the user database's kv
// rows), the switch to an empty list, the tap that opens the reading language's version, the list's notices; and
// the row labels, dates and filter panel as values.
#include "core/controllers/library/library_sidebar.h"
#include "core/services/interface_state/state_store.h"
#include "core/services/library/library_list.h"
#include "tests/core/library/library/library_page_fixture.h"
#include "tests/support/virtual_timer.h"

#include <QSignalSpy>
#include <QUrl>

using namespace sorel;
using namespace sorel::test;
using namespace Qt::StringLiterals;

namespace {

class LibrarySidebarOnContent : public LibraryPageOnContent {
protected:
    void SetUp() override
    {
        LibraryPageOnContent::SetUp();
        nav_ = profile_->read(libraryNavProvider());
        await(nav_->restored());
        store_ = profile_->read(optionalReadingStateProvider());
        ASSERT_TRUE(store_);
    }

    std::unique_ptr<LibrarySidebar> sidebar(std::optional<QString> doc = std::nullopt, bool withStore = true)
    {
        LibrarySidebarSources sources;
        sources.library = profile_->read(libraryControllerProvider());
        sources.nav = nav_;
        sources.repository = profile_->read(contentRepositoryProvider());
        sources.settings = profile_->read(settingsControllerProvider());
        sources.readingLanguage = profile_->read(readingLanguageProvider());
        if (withStore)
            sources.store = store_.get();
        sources.go = [this](const QString& location) {
            routes_ << location;
            // The page gives the sidebar the route's message, as the frame does.
            if (shown_)
                shown_->setDoc(location == u"/" ? std::nullopt
                                                : std::optional(QUrl::fromPercentEncoding(location.mid(9).toUtf8())));
        };
        auto made = std::make_unique<LibrarySidebar>(std::move(sources), std::move(doc),
                                                     std::make_unique<VirtualTimer>(clock_));
        shown_ = made.get();
        return made;
    }

    // The stored row of a state, once the pending writes reached the database.
    Json row(const QString& name)
    {
        const QFuture<void> flushing = store_->flush();
        EXPECT_TRUE(processEventsUntil([&] { return flushing.isFinished(); }));
        const SqlResult rows = databases_.user()
                                   ->query(u"SELECT value FROM kv WHERE key = ?"_s, {SqlValue(u"etat:"_s + name)})
                                   .result();
        if (rows.rows.empty())
            return nullptr;
        return json::parse(std::get<QString>(rows.rows.at(0).at(0)).toUtf8());
    }

    std::shared_ptr<LibraryNavController> nav_;
    std::shared_ptr<StateStore> store_;
    std::shared_ptr<VirtualTimer::Clock> clock_ = std::make_shared<VirtualTimer::Clock>();
    LibrarySidebar* shown_ = nullptr;
};

} // namespace

TEST_F(LibrarySidebarOnContent, ThreeKeystrokesWithinAPauseSetTheTextOnce150MsAfterTheLast)
{
    ASSERT_TRUE(listed());
    auto side = sidebar();
    QSignalSpy changes(nav_.get(), &LibraryNavController::stateChanged);
    side->typed(u"p"_s);
    clock_->advance(50);
    side->typed(u"pa"_s);
    clock_->advance(50);
    side->typed(u"par"_s);
    clock_->advance(149);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(nav_->state().text, QString());
    clock_->advance(1);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(nav_->state().text, u"par"_s);

    // Clearing cancels a pending text; a selection empties the field the navigation no longer holds.
    side->typed(u"parx"_s);
    side->clearSearch();
    clock_->advance(500);
    EXPECT_EQ(nav_->state().text, QString());
    EXPECT_EQ(side->fieldText(), QString());
    side->typed(u"B"_s);
    clock_->advance(150);
    nav_->selectCategory(u"sermons"_s);
    ASSERT_TRUE(listed());
    EXPECT_EQ(side->fieldText(), QString());
}

TEST_F(LibrarySidebarOnContent, BackToASpeakerRestoresItsMessageAndOffset)
{
    nav_->selectSpeaker(u"Alain"_s, u"sermons"_s);
    ASSERT_TRUE(listed());
    auto side = sidebar(u"fr:63-0317"_s);
    side->setListOffset(120.5);

    await(side->switchTo(u"Bernard"_s, std::nullopt));
    EXPECT_EQ(routes_.back(), Routes::reader(u"fr:65-1127"_s));
    EXPECT_EQ(nav_->state().speaker, u"Bernard"_s);
    EXPECT_EQ(nav_->state().category, u"sermons"_s);
    EXPECT_EQ(row(u"liste:Alain|sermons"_s), (Json{{"doc", "fr:63-0317"}, {"offset", 120.5}}));
    EXPECT_EQ(row(u"orateur:Alain"_s), (Json{{"category", "sermons"}}));
    // The opened message is noted in Bernard's list as soon as the list holds it.
    EXPECT_EQ(row(u"liste:Bernard|sermons"_s), (Json{{"doc", "fr:65-1127"}}));

    side->setListOffset(0);
    QSignalSpy restored(side.get(), &LibrarySidebar::restoreOffset);
    await(side->switchTo(u"Alain"_s, std::nullopt));
    EXPECT_EQ(routes_.back(), Routes::reader(u"fr:63-0317"_s));
    ASSERT_EQ(restored.count(), 1);
    EXPECT_DOUBLE_EQ(restored.front().front().toDouble(), 120.5);
    EXPECT_EQ(row(u"liste:Bernard|sermons"_s), (Json{{"doc", "fr:65-1127"}, {"offset", 0.0}}));

    // A new sidebar (another run) reads the same rows back.
    side.reset();
    auto again = sidebar(u"fr:63-0317"_s);
    await(again->switchTo(u"Bernard"_s, std::nullopt));
    EXPECT_EQ(routes_.back(), Routes::reader(u"fr:65-1127"_s));
}

TEST_F(LibrarySidebarOnContent, SwitchingToAnEmptyListClosesTheReaderAndARememberedForeignMessageIsIgnored)
{
    nav_->selectSpeaker(u"Alain"_s, u"sermons"_s);
    ASSERT_TRUE(listed());
    auto side = sidebar(u"fr:47-0412"_s);
    await(side->switchTo(u"Zoé"_s, std::nullopt));
    EXPECT_EQ(routes_, QStringList{u"/"_s});

    // An English message remembered in Alain's list gives way to the list's first in French.
    store_->merge(u"liste:Alain|sermons"_s, Json{{"doc", "en:47-0412"}});
    await(side->switchTo(u"Alain"_s, std::nullopt));
    EXPECT_EQ(routes_.back(), Routes::reader(u"fr:47-0412"_s));

    // Without a store nothing is remembered, and a switch still opens the first message.
    routes_.clear();
    side.reset();
    auto forgetful = sidebar(u"fr:47-0412"_s, false);
    await(forgetful->switchTo(u"Bernard"_s, std::nullopt));
    EXPECT_EQ(routes_, QStringList{Routes::reader(u"fr:65-1127"_s)});
}

TEST_F(LibrarySidebarOnContent, ATapOpensTheReadingLanguagesVersionWhenThereIsOne)
{
    nav_->selectSpeaker(u"Alain"_s, u"sermons"_s);
    ASSERT_TRUE(listed());
    auto side = sidebar();
    const auto reading = profile_->read(readingLanguageProvider());
    const QList<MessageSummary> messages = profile_->read(libraryControllerProvider())->state().library->messages;
    ASSERT_EQ(messages.size(), 2);

    reading->set(u"en"_s);
    await(side->open(messages[0])); // "A" exists in English
    EXPECT_EQ(routes_.back(), Routes::reader(u"en:47-0412"_s));
    EXPECT_EQ(reading->state(), u"en"_s);
    await(side->open(messages[1])); // "B" does not
    EXPECT_EQ(routes_.back(), Routes::reader(u"fr:63-0317"_s));
    EXPECT_EQ(reading->state(), std::nullopt);
}

TEST_F(LibrarySidebarOnContent, TheListShowsTheNoticeOfItsCase)
{
    struct Case {
        QString speaker;
        QString category;
        QString text;
        LibraryListCase expected;
    };
    const Case cases[] = {
        {u"Alain"_s, u"sermons"_s, {}, LibraryListCase::rows},
        {u"Alain"_s, u"sermons"_s, u"zzz"_s, LibraryListCase::noResult},
        {u"Zoé"_s, u"sermons"_s, {}, LibraryListCase::nothingHere},
        {u"Zoé"_s, u"lettres"_s, {}, LibraryListCase::notInstalled},
    };
    for (const Case& c : cases) {
        nav_->selectSpeaker(c.speaker, c.category);
        nav_->setText(c.text);
        ASSERT_TRUE(listed());
        const LibraryState& state = *profile_->read(libraryControllerProvider())->state().library;
        EXPECT_EQ(libraryListCase(state.category.has_value(), state.installed, !state.allMessages.isEmpty(),
                                  !state.messages.isEmpty()),
                  c.expected)
            << qPrintable(c.speaker + u' ' + c.category + u' ' + c.text);
    }
    EXPECT_EQ(libraryListCase(false, false, false, false), LibraryListCase::noCategory);
}

TEST(LibraryRowLabels, DatesAndTheirLabels)
{
    MessageSummary sermon;
    sermon.category = u"sermons"_s;
    MessageSummary letter = sermon;
    letter.category = u"Lettres-circulaires"_s;
    letter.kind = MessageKind::book;
    MessageSummary book = sermon;
    book.category = u"ouvrages"_s;
    book.kind = MessageKind::book;
    MessageSummary broadcast = sermon;
    broadcast.category = u"émissions"_s;
    EXPECT_EQ(dateLabel(letter), u"Datée du"_s);
    EXPECT_EQ(dateLabel(book), u"Édité le"_s);
    EXPECT_EQ(dateLabel(sermon), u"Prêché le"_s);
    EXPECT_EQ(dateLabel(broadcast), u"Diffusée le"_s);

    // A time with a UTC marker is shown on the local date.
    const QString late = u"1963-03-17T23:30:00Z"_s;
    const QString local = QDateTime::fromString(late, Qt::ISODate).toLocalTime().date().toString(u"dd.MM.yy"_s);
    struct Case {
        QString text;
        std::optional<QString> shown;
    };
    const Case dates[] = {
        {u"1963-03-17"_s, u"17.03.63"_s}, {late, local}, {u"63-0317"_s, std::nullopt}, {u""_s, std::nullopt},
        {u"1963-02-30"_s, std::nullopt},
    };
    for (const Case& c : dates)
        EXPECT_EQ(shortDate(c.text), c.shown) << qPrintable(c.text);

    // The line under the title: first date, else the date code formatted or as it is, and the duration.
    sermon.dateCode = u"63-0317"_s;
    EXPECT_EQ(messageDetails(sermon), u"Prêché le 63-0317"_s);
    sermon.firstDate = u"1963-03-17"_s;
    sermon.durationMs = 65 * 60'000;
    EXPECT_EQ(messageDetails(sermon), u"Prêché le 17.03.63, 1 h 05"_s);
    book.dateCode = u"1970-01-02"_s;
    EXPECT_EQ(messageDetails(book), u"Édité le 02.01.70"_s);
    EXPECT_EQ(messageDetails(MessageSummary{}), QString());
}

TEST(LibraryFilterPanel, ButtonsFollowTheCategoryAndTitleLettersWithoutMessagesAreFaded)
{
    LibraryState state;
    ContentCategory category;
    category.code = u"sermons"_s;
    category.filters = {u"place"_s, u"year"_s};
    state.category = category;
    MessageSummary first;
    first.title = u"Abraham"_s;
    first.storedYear = 1965;
    first.location.city = u"Lomé"_s;
    MessageSummary second = first;
    second.title = u"Élie"_s;
    state.allMessages = {first, second};
    state.messages = state.allMessages;

    LibraryNav nav;
    nav.filters[LibraryFilter::year] = u"1965"_s;
    FilterPanel panel = filterPanel(&state, nav);
    ASSERT_EQ(panel.buttons.size(), 2);
    EXPECT_EQ(panel.buttons[0].filter, LibraryFilter::year);
    EXPECT_EQ(panel.buttons[0].label, u"Année : 1965"_s);
    EXPECT_TRUE(panel.buttons[0].highlighted);
    EXPECT_EQ(panel.buttons[1].filter, LibraryFilter::place);
    EXPECT_EQ(panel.buttons[1].label, u"Endroit"_s);
    EXPECT_FALSE(panel.buttons[1].highlighted);
    EXPECT_FALSE(panel.open);

    // A panel opened in another category does not show; without a state every filter is offered.
    nav.openFilter = LibraryFilter::title;
    EXPECT_FALSE(filterPanel(&state, nav).open);
    EXPECT_EQ(filterPanel(nullptr, nav).buttons.size(), 5);

    state.category->filters = ContentCategory::defaultFilters();
    panel = filterPanel(&state, nav);
    ASSERT_EQ(panel.open, LibraryFilter::title);
    ASSERT_EQ(panel.chips.size(), 26);
    const auto chip = [&](const QString& letter) {
        return *std::find_if(panel.chips.cbegin(), panel.chips.cend(), [&](const FilterChip& c) { return c.text == letter; });
    };
    EXPECT_TRUE(chip(u"A"_s).enabled);
    EXPECT_TRUE(chip(u"E"_s).enabled);
    EXPECT_FALSE(chip(u"Q"_s).enabled);

    // The chosen value is selected; a category without any series has no chip to offer.
    nav.openFilter = LibraryFilter::year;
    panel = filterPanel(&state, nav);
    EXPECT_TRUE(panel.openHasValue);
    ASSERT_EQ(panel.chips.size(), 1);
    EXPECT_TRUE(panel.chips[0].selected);
    nav.openFilter = LibraryFilter::series;
    EXPECT_TRUE(filterPanel(&state, nav).chips.isEmpty());
}
