// The songbook controller over a real store and a real user database, on virtual time for the delayed save:
// loading, the remembered places, opening songs from elsewhere, edits and their writes, and song search.
#include "core/controllers/songbooks/songbook_controller.h"
#include "core/io/atomic_file.h"
#include "core/models/songbooks/video_psalm.h"
#include "core/services/database/app_databases.h"
#include "core/services/interface_state/state_store.h"
#include "core/controllers/library/category_controller.h"
#include "core/session/bible_providers.h"
#include "core/session/profile_providers.h"
#include "core/session/shell_providers.h"
#include "core/services/songbooks/songbook_store.h"

#include "tests/support/test_support.h"
#include "tests/support/virtual_timer.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// One song of a test book; the lyrics become its single verse.
struct BookSong {
    QString title;
    QString lyrics;
    Json number = nullptr; // the "Number" key, left out when null
};

// A book whose songs have IDs 1, 2, … and Guids "<code>-1", "<code>-2", …
QByteArray controllerBook(const QString& code, const QString& name, const std::vector<BookSong>& songs)
{
    Json list = Json::array();
    for (size_t i = 0; i < songs.size(); ++i) {
        Json song = {{"ID", i + 1},
                     {"Guid", (code + u'-' + QString::number(i + 1)).toStdString()},
                     {"Text", songs[i].title.toStdString()},
                     {"Verses", Json::array({Json{{"ID", 1}, {"Text", songs[i].lyrics.toStdString()}}})}};
        // A null number must leave the key out altogether, so that such songs are numbered by
        // their place in the book.
        if (!songs[i].number.is_null())
            song["Number"] = songs[i].number;
        list.push_back(std::move(song));
    }
    return VideoPsalm::encodeBytes(Json{{"Text", name.toStdString()}, {"Songs", std::move(list)}});
}

std::vector<BookSong> numberedSongs(const QString& prefix, int count)
{
    // All these songs share the same lyrics, so a search for "chant" finds each of them by its
    // words whatever its title.
    std::vector<BookSong> songs;
    for (int i = 1; i <= count; ++i)
        songs.push_back({prefix + u' ' + QString::number(i), u"Paroles du chant"_s});
    return songs;
}

// Each test starts with the user database open and two books installed, "a" with three songs and
// "b" with four, but without a controller: start() makes it, so a test can first add books or
// plant a remembered state. Many expected indexes depend on those two counts.
class SongbookControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto opened = AppDatabases::openUser(dir_.filePath(u"data"_s));
        opened.waitForFinished();
        user_ = opened.result();
        memory_ = std::make_unique<StateStore>(user_, 0);
        install(u"a"_s, u"Alpha"_s, numberedSongs(u"Alpha"_s, 3));
        install(u"b"_s, u"Beta"_s, numberedSongs(u"Beta"_s, 4));
    }

    void install(const QString& code, const QString& name, const std::vector<BookSong>& songs,
                 const QString& category = u"cantiques"_s)
    {
        SongbookStore::InstallOptions options;
        options.category = category;
        // Installing does not raise saves_, so the counter starts a test at zero.
        test::await(store_->install(code, controllerBook(code, name, songs), options));
    }

    SongbookController& start()
    {
        // The new controller is built before the assignment destroys the one it replaces. The
        // empty category source means that only books of "cantiques" itself are listed.
        controller_ = std::make_unique<SongbookController>(u"cantiques"_s, store_, memory_.get(),
                                                           SongbookController::CategorySource(),
                                                           std::make_unique<test::VirtualTimer>(clock_));
        // Once loading has ended a book is open, so tests may edit or select straight away.
        test::await(controller_->loaded());
        return *controller_;
    }

    // Goes through controller_ at each call, so it follows a controller replaced by start(); it
    // must not be called after a reset.
    const SongbookState& state() const { return controller_->state(); }
    std::optional<QString> openCode() const { return state().meta ? std::optional(state().meta->code) : std::nullopt; }
    // The title of a song as stored in its book's file.
    QString storedTitle(const QString& code, int index) const
    {
        return test::await(store_->load(code))->song(index).title();
    }
    // Lets the delayed save run and waits until its write has ended.
    bool writeDelayed(int ms = 400)
    {
        // Advancing the clock only fires the timer. The write itself is asynchronous, so events
        // are processed until the status settles, and an error counts as settled: a true result
        // does not mean the file was written.
        clock_->advance(ms);
        return test::processEventsUntil([&] {
            return state().saveStatus == SaveStatus::saved || state().saveStatus == SaveStatus::error;
        });
    }
    // Makes every write of a book's file fail: its temporary sibling is taken by a folder.
    void blockWrites(const QString& code) { ASSERT_TRUE(QDir().mkpath(temporarySiblingOf(store_->pathOf(code)))); }
    void unblockWrites(const QString& code) { QDir(temporarySiblingOf(store_->pathOf(code))).removeRecursively(); }

    // Comes before store_, whose initializer uses its path; members are initialised in the order
    // they are declared.
    QTemporaryDir dir_;
    int saves_ = 0;
    // The store asks this function for the time when it writes an edited book, which makes it a
    // counter of saves as well as a source of fixed dates.
    std::shared_ptr<SongbookStore> store_ = std::make_shared<SongbookStore>(dir_.filePath(u"songbooks"_s), [this] {
        ++saves_;
        return QDateTime(QDate(2026, 1, 2), QTime(3, 4));
    });
    std::shared_ptr<SqliteConnection> user_;
    std::unique_ptr<StateStore> memory_;
    // Shared between the controller's timer and the tests, so advancing it here makes the delayed
    // save due.
    std::shared_ptr<test::VirtualTimer::Clock> clock_ = std::make_shared<test::VirtualTimer::Clock>();
    // Declared last so that it is destroyed first: it holds a plain pointer to memory_, which must
    // still exist then.
    std::unique_ptr<SongbookController> controller_;
};

} // namespace

TEST_F(SongbookControllerTest, FirstLoadOpensTheFirstBookOfTheCategoryAndItsSubcategories)
{
    install(u"j"_s, u"Jeunesse"_s, numberedSongs(u"J"_s, 1), u"cantiques-jeunes"_s);
    // A book of an unrelated category, which must not appear in the list.
    install(u"z"_s, u"Autre"_s, numberedSongs(u"Z"_s, 1), u"autres"_s);
    const auto category = [](const QString& code, std::optional<QString> parent) {
        ContentCategory c;
        c.code = code;
        c.name = code;
        c.kind = CategoryKind::cantiques;
        c.parent = std::move(parent);
        return c;
    };
    // The child stands before its parent, so the lookup of subcategories cannot depend on the
    // order of the entries.
    CategoryTree tree({category(u"cantiques-jeunes"_s, u"cantiques"_s), category(u"cantiques"_s, std::nullopt)});
    // No state store is given, so nothing is remembered and the first book opens on its first
    // song.
    SongbookController controller(u"cantiques"_s, store_, nullptr, [tree]() -> QCoro::Task<CategoryTree> {
        co_return tree;
    });
    test::await(controller.loaded());
    QStringList codes;
    for (const SongbookMeta& meta : controller.state().installed)
        codes << meta.code;
    EXPECT_EQ(codes, (QStringList{u"a"_s, u"b"_s, u"j"_s}));
    ASSERT_TRUE(controller.state().meta);
    EXPECT_EQ(controller.state().meta->code, u"a"_s);
    EXPECT_EQ(controller.state().selected, 0);
    EXPECT_TRUE(controller.state().loaded);
    EXPECT_FALSE(controller.state().busy);
}

TEST_F(SongbookControllerTest, MemoryRecordRestoresBookSongAndOffsets)
{
    // Leaves "b" open on song 2 after a visit to "a" on song 1. The last book and the song of each
    // book are thus different facts, and the record must keep both.
    SongbookController& first = start();
    test::await(first.open(u"b"_s));
    first.select(2);
    first.rememberSongListOffset(u"b"_s, 120.5);
    first.rememberBooksListOffset(33);
    test::await(first.open(u"a"_s));
    first.select(1);
    test::await(first.open(u"b"_s));
    // The controller goes first because it points into memory_, and the flush is awaited so that
    // the record is in the database before a new store reads it.
    controller_.reset();
    memory_->flush().waitForFinished();

    // A new run: the record comes back from the database.
    memory_ = std::make_unique<StateStore>(user_, 0);
    SongbookController& second = start();
    EXPECT_EQ(openCode(), u"b"_s);
    EXPECT_EQ(state().selected, 2);
    EXPECT_EQ(second.songListOffset(u"b"_s), 120.5);
    EXPECT_EQ(second.booksListOffset(), 33);
    test::await(second.open(u"a"_s));
    EXPECT_EQ(state().selected, 1) << "each book keeps its own song";

    // A remembered index beyond the book selects its first song.
    memory_->write(u"cantiques:cantiques"_s, json::parse(R"({"code":"a","song":null,"songs":{"b":99}})"));
    SongbookController& third = start();
    test::await(third.open(u"b"_s));
    EXPECT_EQ(state().selected, 0);
}

TEST_F(SongbookControllerTest, EditsEvery300MsWriteOnce400MsAfterTheLast)
{
    SongbookController& controller = start();
    // Edits fall at 0, 300, 600, 900 and 1200 ms. Each restarts the 400 ms wait, so none of the
    // gaps lets the save run, and the loop ends at 1500 ms.
    for (int i = 1; i <= 5; ++i) {
        controller.setTitle(0, u"Titre %1"_s.arg(i));
        EXPECT_EQ(state().saveStatus, SaveStatus::pending);
        clock_->advance(300);
    }
    // Gives a write started too early the chance to run, so that the zero below means something.
    QCoreApplication::processEvents();
    EXPECT_EQ(saves_, 0);
    EXPECT_EQ(state().saveStatus, SaveStatus::pending);
    // 100 ms more reaches 1600 ms, exactly 400 ms after the last edit.
    ASSERT_TRUE(writeDelayed(100));
    EXPECT_EQ(saves_, 1);
    EXPECT_EQ(state().saveStatus, SaveStatus::saved);
    EXPECT_EQ(storedTitle(u"a"_s, 0), u"Titre 5"_s);
    EXPECT_TRUE(state().meta->localModified);
}

TEST_F(SongbookControllerTest, OpeningAnotherBookWritesThePendingOneFirst)
{
    SongbookController& controller = start();
    controller.setTitle(1, u"Modifié"_s);
    // The clock has not moved since the edit, so the write seen below can only come from opening
    // the other book.
    test::await(controller.open(u"b"_s));
    EXPECT_EQ(saves_, 1);
    EXPECT_EQ(storedTitle(u"a"_s, 1), u"Modifié"_s);
    EXPECT_EQ(openCode(), u"b"_s);
    EXPECT_EQ(state().saveStatus, SaveStatus::saved);
    // Goes well past the 400 ms delay, so a timer left running would write a second time.
    clock_->advance(1000);
    EXPECT_EQ(saves_, 1) << "the delayed save was cancelled by the flush";
}

TEST_F(SongbookControllerTest, FailedSaveSurvivesAnOpenAndIsRetried)
{
    SongbookController& controller = start();
    blockWrites(u"a"_s);
    controller.setTitle(0, u"Gardé"_s);
    // True here only says that the attempt has ended; the status checked next tells that it
    // failed.
    ASSERT_TRUE(writeDelayed());
    EXPECT_EQ(state().saveStatus, SaveStatus::error);
    ASSERT_TRUE(state().message);
    EXPECT_TRUE(state().message->startsWith(u"Enregistrement impossible : "_s)) << state().message->toStdString();

    // Another book opens and is edited; the failed book keeps its edits and the error stays shown.
    test::await(controller.open(u"b"_s));
    // Opening another book must not hide the failure, since the edits of "a" exist only in memory
    // at this point.
    EXPECT_EQ(state().saveStatus, SaveStatus::error);
    controller.setTitle(0, u"Beta modifié"_s);
    ASSERT_TRUE(writeDelayed());
    EXPECT_EQ(storedTitle(u"b"_s, 0), u"Beta modifié"_s);
    // The status covers all the books with unsaved edits, so a successful write of "b" does not
    // clear the error of "a".
    EXPECT_EQ(state().saveStatus, SaveStatus::error) << "the first book still failed";

    // Back in the failed book its edited copy is shown, not the older file.
    test::await(controller.open(u"a"_s));
    EXPECT_EQ(state().songbook->song(0).title(), u"Gardé"_s);
    EXPECT_EQ(storedTitle(u"a"_s, 0), u"Alpha 1"_s);

    unblockWrites(u"a"_s);
    // flush() tries the failed book again without a new edit and without the clock moving.
    test::await(controller.flush());
    EXPECT_EQ(storedTitle(u"a"_s, 0), u"Gardé"_s);
    EXPECT_EQ(state().saveStatus, SaveStatus::saved);
    EXPECT_EQ(storedTitle(u"b"_s, 0), u"Beta modifié"_s);
}

TEST_F(SongbookControllerTest, DisposalWritesWhatIsStillWaiting)
{
    SongbookController& controller = start();
    // The failed write leaves an edit that is still waiting when the controller goes away.
    blockWrites(u"a"_s);
    controller.setTitle(2, u"Au départ"_s);
    ASSERT_TRUE(writeDelayed());
    ASSERT_EQ(state().saveStatus, SaveStatus::error);
    unblockWrites(u"a"_s);
    controller_.reset();
    // A destructor cannot be awaited, so events are processed until the store asks for the time of
    // the write. The store belongs to the fixture and outlives the controller.
    ASSERT_TRUE(test::processEventsUntil([&] { return saves_ == 1; }));
    EXPECT_EQ(storedTitle(u"a"_s, 2), u"Au départ"_s);
}

TEST_F(SongbookControllerTest, AddingAndRemovingSongsMovesTheSelection)
{
    SongbookController& controller = start();
    QSignalSpy guids(&controller, &SongbookController::guidsChanged);
    // A filter is set so that adding a song can be seen to clear it; otherwise the new song might
    // be hidden by it.
    controller.setQuery(u"alpha"_s);
    controller.addSong();
    // Book "a" has songs 0 to 2, so the new one is 3 and becomes the selection. Removing it moves
    // the selection to the new last song, 2.
    EXPECT_EQ(state().selected, 3);
    EXPECT_TRUE(state().query.isEmpty());
    controller.removeSong(3);
    EXPECT_EQ(state().selected, 2);
    ASSERT_TRUE(writeDelayed());
    // Adding and removing before the save gives one signal in all, together with the write.
    EXPECT_EQ(guids.count(), 1);
    EXPECT_EQ(test::await(store_->load(u"a"_s))->songCount(), 3);

    // A song given by another page: written before its Guid comes back, in the open book or another one.
    SongContent content;
    // A title of spaces only counts as missing and is stored as "Sans titre".
    content.title = u"  "_s;
    content.verses = {{VerseTag::verse, 1, u"Paroles"_s}};
    // The open book holds three songs again, so the new one lands at index 3; the unopened "b" has
    // four, so there it lands at 4.
    const QString inOpen = test::await(controller.addSongToBook(u"a"_s, content));
    const QString inOther = test::await(controller.addSongToBook(u"b"_s, content));
    const auto a = test::await(store_->load(u"a"_s));
    const auto b = test::await(store_->load(u"b"_s));
    EXPECT_EQ(a->song(3).guid(), inOpen);
    EXPECT_EQ(a->song(3).title(), u"Sans titre"_s);
    EXPECT_EQ(b->song(4).guid(), inOther);
    // One signal from the delayed save plus one for each of the two songs given directly.
    EXPECT_EQ(guids.count(), 3);
}

TEST_F(SongbookControllerTest, OpeningSongsByNumberAndGuid)
{
    // Only the third song has a "Number" key, and its value, 5, is not a place in this book of
    // four songs.
    install(u"n"_s, u"Numéros"_s,
            {{u"Un"_s, {}}, {u"Deux"_s, {}}, {u"Trois"_s, {}, "5"}, {u"Quatre"_s, {}}});
    SongbookController& controller = start();
    struct NumberCase {
        const char* name;
        QString code;
        std::int64_t number;
        QString open;
        std::optional<int> selected;
    };
    // The rows run in order on one controller, each starting where the one before ended. Number 3
    // selects index 2, and the failed lookup of 5 must leave that selection as it is.
    const NumberCase numbers[] = {
        {"in another book", u"n"_s, 2, u"n"_s, 1},
        {"the numbering, not the Number key", u"n"_s, 3, u"n"_s, 2},
        {"a Number alone is not found", u"n"_s, 5, u"n"_s, 2},
        {"back in the first book", u"a"_s, 3, u"a"_s, 2},
        {"an absent number changes nothing", u"a"_s, 42, u"a"_s, 2},
    };
    for (const NumberCase& c : numbers) {
        test::await(controller.openSongNumber(c.code, c.number));
        EXPECT_EQ(openCode(), c.open) << c.name;
        EXPECT_EQ(state().selected, c.selected) << c.name;
    }

    struct GuidCase {
        const char* name;
        QString code;
        QString guid;
        QString query;
        bool found;
        std::optional<int> selected;
        QString queryAfter;
    };
    // These rows also build on each other. A Guid that is found selects its song and clears the
    // filter; one that is not found leaves the open book, the selection 1 and the typed filter as
    // they were.
    const GuidCase guids[] = {
        {"present while a filter is typed", u"a"_s, u"a-2"_s, u"alpha"_s, true, 1, {}},
        {"absent from the open book", u"a"_s, u"n-1"_s, u"deux"_s, false, 1, u"deux"_s},
        {"a book that does not exist", u"inconnu"_s, u"n-1"_s, u"deux"_s, false, 1, u"deux"_s},
        {"in another book", u"n"_s, u"n-4"_s, {}, true, 3, {}},
    };
    for (const GuidCase& c : guids) {
        controller.setQuery(c.query);
        EXPECT_EQ(test::await(controller.openSongGuid(c.code, c.guid)), c.found) << c.name;
        EXPECT_EQ(state().selected, c.selected) << c.name;
        EXPECT_EQ(state().query, c.queryAfter) << c.name;
    }
}

TEST_F(SongbookControllerTest, SearchOrdersTitleHitsFirstAndCapsAtEight)
{
    // The numbers 112, 12 and 12a test that a query of digits matches the whole number only. The
    // second song has "grâce" on two lines, so the hit must show the first of them.
    install(u"c"_s, u"Chants"_s,
            {{u"Grâce infinie"_s, u"Refrain"_s},
             {u"Louange"_s, u"Première ligne\nLa grâce de Dieu\nencore grâce"_s},
             {u"Cent douze"_s, {}, "112"},
             {u"Douze"_s, {}, "12"},
             {u"Douze a"_s, {}, "12a"}});
    // No song here has a "Number" key, so the place counts: "Dix" at index 11 is number 12,
    // whatever the song titled "Douze" suggests.
    install(u"d"_s, u"Dernier"_s,
            {{u"Sa grâce"_s, {}}, {u"Paix"_s, u"Dieu de grâce"_s}, {u"Un"_s, {}}, {u"Deux"_s, {}}, {u"Trois"_s, {}},
             {u"Quatre"_s, {}}, {u"Cinq"_s, {}}, {u"Six"_s, {}}, {u"Sept"_s, {}}, {u"Huit"_s, {}}, {u"Neuf"_s, {}},
             {u"Dix"_s, {}}, {u"Onze"_s, {}}, {u"Douze"_s, {}}});
    install(u"x"_s, u"Illisible"_s, {{u"Grâce"_s, {}}});
    // The title of this book would match "grace", so its absence from the results shows that an
    // unreadable file is skipped without failing the whole search.
    test::writeFile(store_->pathOf(u"x"_s), "{tronqué");
    SongbookController& controller = start();
    test::await(controller.open(u"c"_s));

    // Writes a hit as code:index:title:line. The line is empty when the title matched, which is
    // how the two kinds of hit are told apart below.
    const auto hits = [&](const char* query) {
        QStringList out;
        for (const SongHit& hit : test::await(controller.searchSongs(QString::fromUtf8(query))))
            out << hit.code + u':' + QString::number(hit.index) + u':' + hit.title + u':' + hit.line;
        return out;
    };
    EXPECT_TRUE(hits("  ").isEmpty());
    EXPECT_EQ(hits("grace"), (QStringList{u"c:0:Grâce infinie:"_s, u"c:1:Louange:La grâce de Dieu"_s}))
        << "only the open book without searchAll";
    controller.setSearchAll(true);
    // All title hits come before the lyrics hits, across books: "Sa grâce" of "d" stands before a
    // lyrics hit of "c". The query has no accent and still finds "grâce".
    EXPECT_EQ(hits("grace"), (QStringList{u"c:0:Grâce infinie:"_s, u"d:0:Sa grâce:"_s,
                                          u"c:1:Louange:La grâce de Dieu"_s, u"d:1:Paix:Dieu de grâce"_s}));
    // The words may come in another order than in the line that holds them.
    EXPECT_EQ(hits("dieu grace"), (QStringList{u"c:1:Louange:La grâce de Dieu"_s, u"d:1:Paix:Dieu de grâce"_s}));
    EXPECT_EQ(hits("encore dieu"), (QStringList{u"c:1:Louange:encore grâce"_s}))
        << "words on different lines: the line of the first word";
    EXPECT_EQ(hits("12"), (QStringList{u"c:3:Douze:"_s, u"d:11:Dix:"_s})) << "not 112 nor 12a";

    // Ten title hits in the open book: the first eight, before any hit of the lyrics of other books.
    install(u"e"_s, u"Encore"_s, numberedSongs(u"Chant"_s, 10));
    test::await(controller.open(u"e"_s));
    // The lyrics of "a" and "b" contain "chant" too, so there are far more candidates than the
    // eight places.
    EXPECT_EQ(hits("chant").size(), 8);
    EXPECT_EQ(hits("chant").front(), u"e:0:Chant 1:"_s);
    EXPECT_EQ(hits("chant").back(), u"e:7:Chant 8:"_s);
}

TEST_F(SongbookControllerTest, SearchNeverUsesAStaleCopyOfABookEditedSince)
{
    install(u"c"_s, u"Chants"_s, {{u"Premier"_s, {}}, {u"Deuxième"_s, {}}, {u"Cible"_s, {}}});
    SongbookController& controller = start();
    controller.setSearchAll(true);
    const auto first = [&](const char* query) -> std::optional<SongHit> {
        const std::vector<SongHit> found = test::await(controller.searchSongs(QString::fromUtf8(query)));
        return found.empty() ? std::nullopt : std::optional(found.front());
    };
    // Book "a" is the open one, so this first search has to read "c" from the store.
    ASSERT_TRUE(first("cible"));
    EXPECT_EQ(first("cible")->index, 2) << "the book is now cached";

    // Opened, edited, written and left: the search sees the book as it is now.
    test::await(controller.open(u"c"_s));
    // After the removal index 0 is the former second song, which then gets the new title, and
    // "Cible" moves from 2 to 1. A search on the older copy would give the wrong index and miss
    // the new title.
    controller.removeSong(0);
    controller.setTitle(0, u"Nouvelle louange"_s);
    // Opening another book writes the pending edits of "c", without any help from the clock.
    test::await(controller.open(u"a"_s));
    const auto moved = first("cible");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->code, u"c"_s);
    EXPECT_EQ(moved->index, 1);
    ASSERT_TRUE(first("nouvelle louange"));
    EXPECT_EQ(first("nouvelle louange")->index, 0);
    // Uses the hit as a caller would: code and index must still point at the song that was found.
    test::await(controller.openSong(moved->code, moved->index));
    EXPECT_EQ(state().songbook->song(*state().selected).title(), u"Cible"_s);
}

TEST_F(SongbookControllerTest, ProviderListsTheBooksOfSubcategoriesFromTheLibrary)
{
    // A server book of a child category installs under that category; its parent's page lists it.
    auto opened = AppDatabases::openContent(dir_.filePath(u"data"_s));
    opened.waitForFinished();
    std::shared_ptr<SqliteConnection> content = opened.result();
    // OR IGNORE lets the statement pass over rows that already exist in the table.
    content->exec(uR"(INSERT OR IGNORE INTO "Categorie" ("NomCategorie", "Code", "CodeParent", "TypeContenu", "Ordre")
                                   VALUES ('Cantiques', 'cantiques', NULL, 'cantiques', 1),
                                          ('Jeunesse', 'cantiques-jeunes', 'cantiques', 'cantiques', 2))"_s)
        .waitForFinished();
    install(u"j"_s, u"Jeunesse"_s, numberedSongs(u"J"_s, 1), u"cantiques-jeunes"_s);
    // Here the tree of categories comes from the content database through the provider, where an
    // earlier test passed it in by hand.
    ProviderScope scope({songbookStoreProvider().overrideWithValue(store_),
                         categoriesProvider().overrideWithValue(std::make_shared<CategoryController>(std::make_shared<CategoryRepository>(content), nullptr, nullptr))});
    const std::shared_ptr<SongbookController> songs = scope.read(songbookControllerProvider(u"cantiques"_s));
    test::await(songs->loaded());
    QStringList codes;
    for (const SongbookMeta& meta : songs->state().installed)
        codes << meta.code;
    // "j" is installed under the child category, so it is listed only if the child was found
    // through its "CodeParent".
    EXPECT_EQ(codes, (QStringList{u"a"_s, u"b"_s, u"j"_s}));
    test::await(songs->open(u"j"_s));
    EXPECT_EQ(songs->state().meta->code, u"j"_s);
}

TEST_F(SongbookControllerTest, ProviderKeepsOneControllerPerCategoryAndWritesAtDisposal)
{
    auto memory = std::make_shared<StateStore>(user_, 0);
    {
        // Lives in an inner block, so that leaving the block disposes of the controllers it made.
        ProviderScope scope({songbookStoreProvider().overrideWithValue(store_),
                             readingStateStoreProvider().overrideWithValue(memory)});
        const std::shared_ptr<SongbookController> songs = scope.read(songbookControllerProvider(u"cantiques"_s));
        // Reading the same category twice must give the same object; two controllers on one book
        // would each hold their own copy of its edits.
        EXPECT_EQ(songs, scope.read(songbookControllerProvider(u"cantiques"_s)));
        EXPECT_NE(songs, scope.read(songbookControllerProvider(u"chants"_s)));
        test::await(songs->loaded());
        // The edit is left unsaved on purpose: the block ends right after it.
        songs->setTitle(0, u"Avant la fermeture"_s);
    }
    // The scope is already gone, so the write it started at disposal is followed through the
    // store's counter.
    ASSERT_TRUE(test::processEventsUntil([&] { return saves_ == 1; }));
    EXPECT_EQ(storedTitle(u"a"_s, 0), u"Avant la fermeture"_s);
}
