// The Bible page's controller over real Bible files, a real user database for its reading state and a real HTTP
// server on 127.0.0.1 for installs; slow answers are timed by a test clock, never by waiting.
#include "core/controllers/bibles/bible_controller.h"
#include "core/services/api/token_store.h"
#include "core/services/bibles/bible_repository.h"
#include "core/services/database/app_databases.h"
#include "core/services/interface_state/state_store.h"

#include "tests/core/bibles/bibles/bible_fixture.h"
#include "tests/support/api_test_server.h"
#include "tests/support/test_support.h"
#include "tests/support/virtual_timer.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel {
namespace {

using test::await;

// "amour" is in Genèse 1:1 and Jean 3:2 only.
QString verseText(int book, int chapter, int verse)
{
    // One place lies in the Old Testament and one in the New, so a testament filter leaves exactly
    // one hit. "Parole" starts each verse and matches them all.
    const bool loving = (book == 1 && chapter == 1 && verse == 1) || (book == 43 && chapter == 3 && verse == 2);
    return u"Parole %1 %2 %3%4"_s.arg(book).arg(chapter).arg(verse).arg(loving ? u" amour"_s : QString());
}

// A whole test Bible of three chapters a book and five verses a chapter. `Text` carries its name,
// and `Language` decides for which interface language it is listed.
QByteArray bibleNamed(const QString& name, const QString& language = u"fr"_s)
{
    Json tree = test::frenchBibleTree(3, 5, verseText);
    tree["Text"] = name.toStdString();
    tree["Language"] = language.toStdString();
    return bible_json::encode(tree);
}

// Each test gets its own folder, database and server. SetUp makes no controller, since what a page
// lists depends on the Bibles installed before page() is called.
class BibleControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        repository_ = std::make_shared<BibleRepository>(dir_.filePath(u"bibles"_s));
        user_ = AppDatabases::openUser(dir_.filePath(u"data"_s)).result();
        store_ = std::make_shared<StateStore>(user_, 0);
        api_ = std::make_shared<ApiClient>(server_.origin(), std::make_shared<SessionTokenStore>());
    }

    void install(const QString& code, const QString& name, const QString& category = u"bibles"_s,
                 const QString& language = u"fr"_s)
    {
        // Goes straight to the repository and past the controller, so a test calls it before the
        // page() that should list the Bible.
        await(repository_->importBytes(bibleNamed(name, language), code, category));
    }

    // A controller of the category "bibles", with its first build ended.
    std::shared_ptr<BibleController> page(const QString& language = u"fr"_s)
    {
        // A second call makes a new controller over the same repository and store, so it shows
        // what was stored and not what an earlier page held in memory.
        auto controller = BibleController::create(u"bibles"_s, {repository_, nullptr, language, store_, api_});
        await(controller->settled());
        return controller;
    }

    // Every state the controller publishes from now on.
    std::shared_ptr<QList<BibleState>> recording(BibleController& controller)
    {
        // The list is shared with the connection, so it stays valid while either side holds it.
        // The controller is captured as a plain pointer and is also the context object, so Qt cuts
        // the connection when it is destroyed; a shared pointer held by its own connection would
        // keep it alive.
        auto seen = std::make_shared<QList<BibleState>>();
        QObject::connect(&controller, &StateNotifierBase::stateChanged, &controller,
                         [seen, c = &controller] { seen->append(c->current()); });
        return seen;
    }

    // A server Bible at "/fichiers/<code>.json", answered by `respond`.
    RemoteLibraryFile served(const QString& code, const QString& category, int version,
                             std::function<test::ScriptedResponse(const test::LoggedRequest&)> respond)
    {
        // `respond` runs when a request arrives, not here. The entry returned below is what
        // install() takes, and its name and version can appear in the controller's message.
        server_.route("GET", u"/fichiers/%1.json"_s.arg(code), std::move(respond));
        RemoteLibraryFile file;
        file.code = code;
        file.category = category;
        file.name = u"Bible %1"_s.arg(code);
        file.version = version;
        file.downloadUrl = server_.origin() + u"/fichiers/%1.json"_s.arg(code);
        return file;
    }

    // Declared first and so destroyed last: the folder outlives the repository, the database and
    // the store that write into it.
    QTemporaryDir dir_;
    test::ApiTestServer server_;
    std::shared_ptr<BibleRepository> repository_;
    std::shared_ptr<SqliteConnection> user_;
    std::shared_ptr<StateStore> store_;
    std::shared_ptr<ApiClient> api_;
};

TEST_F(BibleControllerTest, ListsTheBiblesOfTheCategoryInTheInterfaceLanguage)
{
    EXPECT_EQ(page()->current(), BibleState{}) << "no Bible gives the empty state";

    install(u"lsg"_s, u"Segond"_s);
    install(u"kjv"_s, u"King James"_s, u"bibles"_s, u"en"_s);
    install(u"ancienne"_s, u"Ancienne"_s, u"bibles"_s, u"Vieux français du roi"_s);
    install(u"chants"_s, u"Autre page"_s, u"cantiques"_s);

    // The English Bible is left out here, and the one in "cantiques" belongs to another page.
    // "Vieux français du roi" is not a language code, so that Bible is listed for French and for
    // English alike: the English page below has two, kjv and ancienne.
    const BibleState french = page()->current();
    QStringList codes;
    for (const BibleInfo& bible : french.bibles)
        codes << bible.code;
    EXPECT_EQ(codes, (QStringList{u"ancienne"_s, u"lsg"_s})) << "a language text without a code is listed everywhere";
    // With no stored position, the first Bible of the list opens at its first chapter.
    EXPECT_EQ(french.code, u"ancienne"_s);
    EXPECT_EQ(french.book, 1);
    EXPECT_EQ(french.chapter, 1);
    EXPECT_EQ(french.verses.size(), 5);
    EXPECT_EQ(page(u"en"_s)->current().bibles.size(), 2);
}

TEST_F(BibleControllerTest, ReopensTheStoredPositionAfterARestart)
{
    install(u"lsg"_s, u"Segond"_s);
    install(u"ost"_s, u"Ostervald"_s);
    {
        auto controller = page();
        await(controller->selectBible(u"lsg"_s));
        // The reference does three things at once: it opens John 3, selects verse 2 and limits the
        // shown verses to 2, 3 and 4. These are the values expected back after the restart.
        await(controller->search(u"Jean 3:2-4"_s));
        await(controller->setTestament(1));
        // The writes must be in the database before a second store reads it, or that store could
        // load an earlier position.
        store_->flush().waitForFinished();
    }
    store_ = std::make_shared<StateStore>(user_, 0); // the next run reads the position back from user.db
    const BibleState back = page()->current();
    EXPECT_EQ(back.code, u"lsg"_s);
    EXPECT_EQ(back.book, 43);
    EXPECT_EQ(back.chapter, 3);
    EXPECT_EQ(back.selectedVerse, 2);
    EXPECT_EQ(back.only, (QList<int>{2, 3, 4}));
    EXPECT_EQ(back.testament, 1);
    EXPECT_EQ(back.shownVerses().size(), 3);

    // A stored subset whose chapter no longer exists is dropped, and a record of the wrong shape is ignored.
    store_->merge(u"bible:bibles"_s, Json{{"chapter", 9}});
    // John has three chapters in this Bible, so chapter 9 falls back on chapter 1.
    EXPECT_EQ(page()->current().only, std::nullopt);
    EXPECT_EQ(page()->current().chapter, 1);
    store_->merge(u"bible:bibles"_s, Json{{"book", "Jean"}});
    // The record was last written for lsg, yet ost opens: one member of the wrong type drops the
    // whole record, and Ostervald is listed before Segond.
    EXPECT_EQ(page()->current().code, u"ost"_s) << "the first listed Bible opens";
    EXPECT_EQ(page()->current().book, 1);
}

struct SearchCase {
    const char* name;
    QString text;
    int chapter;
    std::optional<int> verse;
    std::optional<QList<int>> only;
    int flash;
    qsizetype hits; // -1: no result list
};

// The parameters come from WithParamInterface because the base is already a testing::Test;
// TestWithParam would bring in a second one.
class BibleSearchTest : public BibleControllerTest, public testing::WithParamInterface<SearchCase> {};

TEST_P(BibleSearchTest, OpensAReferenceOrFillsTheHits)
{
    install(u"lsg"_s, u"Segond"_s);
    auto controller = page();
    // Chapter 2 is neither where a page opens nor where the references lead, so a search that
    // leaves the chapter alone can be told from one that resets it or opens John 3.
    await(controller->selectChapter(2));
    const SearchCase& c = GetParam();
    await(controller->search(c.text));
    const BibleState s = controller->current();
    EXPECT_EQ(s.chapter, c.chapter);
    EXPECT_EQ(s.selectedVerse, c.verse);
    EXPECT_EQ(s.only, c.only);
    EXPECT_EQ(s.flash, c.flash);
    // Zero would be an empty result list, so a missing list needs a value of its own.
    EXPECT_EQ(s.hits ? s.hits->size() : -1, c.hits);
    // A blank search is kept as an empty query, the same as no search.
    EXPECT_EQ(s.query, c.text.trimmed().isEmpty() ? QString() : c.text);
}

// A reference with verses selects the first of them and sets the flash to 1; a whole chapter does
// neither. "amour" leaves chapter 2 open and finds its two places, one in each testament.
INSTANTIATE_TEST_SUITE_P(
    Cases, BibleSearchTest,
    testing::Values(SearchCase{"verses", u"Jean 3:2-4"_s, 3, 2, QList<int>{2, 3, 4}, 1, -1},
                    SearchCase{"wholeChapter", u"Jean 3"_s, 3, std::nullopt, std::nullopt, 0, -1},
                    SearchCase{"words", u"amour"_s, 2, std::nullopt, std::nullopt, 0, 2},
                    SearchCase{"blank", u"   "_s, 2, std::nullopt, std::nullopt, 0, -1}),
    [](const auto& info) { return std::string(info.param.name); });

struct StepCase {
    const char* name;
    int book;
    int chapter;
    int delta;
    int toBook;
    int toChapter;
};

class BibleStepTest : public BibleControllerTest, public testing::WithParamInterface<StepCase> {};

TEST_P(BibleStepTest, MovesByChaptersAcrossBooks)
{
    install(u"lsg"_s, u"Segond"_s);
    auto controller = page();
    const StepCase& c = GetParam();
    // Verse 4 is selected so that a move to another chapter has something to clear.
    await(controller->openAt(u"lsg"_s, c.book, c.chapter, 4));
    await(controller->step(c.delta));
    EXPECT_EQ(controller->current().book, c.toBook);
    EXPECT_EQ(controller->current().chapter, c.toChapter);
    // At either end of the Bible the position does not change, and the selected verse is not
    // checked there.
    if (c.book != c.toBook || c.chapter != c.toChapter)
        EXPECT_EQ(controller->current().selectedVerse, std::nullopt);
}

// With three chapters a book, John 3 plus one is Acts 1, and John 1 minus one is Luke 3. A step
// past either end moves nowhere: from 66:3 a delta of 2 stays at 66:3.
INSTANTIATE_TEST_SUITE_P(Cases, BibleStepTest,
                         testing::Values(StepCase{"next", 43, 1, 1, 43, 2}, StepCase{"intoNextBook", 43, 3, 1, 44, 1},
                                         StepCase{"intoPreviousBook", 43, 1, -1, 42, 3},
                                         StepCase{"pastTheFirstBook", 1, 1, -1, 1, 1},
                                         StepCase{"pastTheLastBook", 66, 3, 2, 66, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BibleControllerTest, TheTestamentFilterRepeatsAShownSearchOnly)
{
    install(u"lsg"_s, u"Segond"_s);
    auto controller = page();
    await(controller->setTestament(0));
    EXPECT_EQ(controller->current().testament, 0);
    EXPECT_EQ(controller->current().hits, std::nullopt) << "no result list is shown: only the filter changes";

    await(controller->search(u"amour"_s));
    ASSERT_EQ(controller->current().hits->size(), 1);
    EXPECT_EQ(controller->current().hits->front().verse.book, 1);
    // Changing the filter while results are shown runs the same query again: the hit in Genesis
    // gives way to the one in John without a new call to search().
    await(controller->setTestament(1));
    ASSERT_EQ(controller->current().hits->size(), 1);
    EXPECT_EQ(controller->current().hits->front().verse.book, 43);

    // Opening a hit closes the list but keeps the query, and the verse flashes as it does for a
    // reference with verses.
    await(controller->openHit(controller->current().hits->front()));
    EXPECT_EQ(controller->current().chapter, 3);
    EXPECT_EQ(controller->current().selectedVerse, 2);
    EXPECT_EQ(controller->current().hits, std::nullopt);
    EXPECT_EQ(controller->current().flash, 1);
    EXPECT_EQ(controller->current().query, u"amour"_s);

    // The filter is still 1, so the beginning of the word finds John 3:2 and not Genesis 1:1.
    const BibleSuggestions words = await(controller->suggest(u"amo"_s));
    ASSERT_EQ(words.verses.size(), 1) << "suggestions follow the filter";
    EXPECT_EQ(words.verses.front().verse.book, 43);
    // A text that reads as a reference gives passages and no word matches.
    const BibleSuggestions passage = await(controller->suggest(u"Jean 3"_s));
    EXPECT_TRUE(passage.verses.isEmpty());
    EXPECT_FALSE(passage.passages.isEmpty());
}

TEST_F(BibleControllerTest, ALateSearchResultNeverReplacesANewerOne)
{
    install(u"lsg"_s, u"Segond"_s);
    auto controller = page();
    // The final state alone could not show a first result that was published for a moment, so each
    // published state is kept and checked.
    const auto seen = recording(*controller);

    // Both start before either result is in: the first one is dropped, not published and then replaced.
    QCoro::Task<void> first = controller->search(u"parole"_s);
    // A QCoro task runs up to its first wait as soon as it is called, so both searches are under
    // way here; the awaits below only wait for their ends.
    QCoro::Task<void> second = controller->search(u"amour"_s);
    await(std::move(first));
    await(std::move(second));
    EXPECT_EQ(controller->current().query, u"amour"_s);
    EXPECT_EQ(controller->current().hits->size(), 2);
    for (const BibleState& s : *seen)
        EXPECT_NE(s.query, u"parole"_s);

    // A search closed while it runs stays closed.
    QCoro::Task<void> late = controller->search(u"parole"_s);
    QCoro::Task<void> closing = controller->closeSearch();
    // Whichever of the two ends last, the query must be empty and the list gone.
    await(std::move(late));
    await(std::move(closing));
    EXPECT_EQ(controller->current().query, QString());
    EXPECT_EQ(controller->current().hits, std::nullopt);
}

TEST_F(BibleControllerTest, InstallsIntoThisPageOrSaysWhereItWent)
{
    install(u"lsg"_s, u"Segond"_s);
    auto controller = page();
    // A position away from the default shows whether an install moves the reader: the code and the
    // chapter are compared after it.
    await(controller->openAt(u"lsg"_s, 43, 3, 2));

    // The same bytes serve both installs. The messages say "Bible darby" and "Bible chants"
    // because the name comes from the server's entry, not from the "Darby" in the file.
    const QByteArray bytes = bibleNamed(u"Darby"_s);
    await(controller->install(served(u"darby"_s, QString(), 2, [&](const test::LoggedRequest&) {
        return test::ScriptedResponse{200, {}, bytes, 0, false, false, false};
    })));
    BibleState s = controller->current();
    EXPECT_EQ(s.bibles.size(), 2) << "an empty server category installs into this page";
    EXPECT_EQ(s.code, u"lsg"_s);
    EXPECT_EQ(s.chapter, 3);
    EXPECT_EQ(s.message, u"Bible darby v2 installée."_s);
    EXPECT_FALSE(s.busy);
    // The file is asked for without an Authorization header.
    EXPECT_TRUE(server_.requestsTo(u"/fichiers/darby.json"_s).front().authorization().isEmpty());

    await(controller->install(served(u"chants"_s, u"cantiques"_s, 1, [&](const test::LoggedRequest&) {
        return test::ScriptedResponse{200, {}, bytes, 0, false, false, false};
    })));
    s = controller->current();
    // The new file went to the category "cantiques", so this page still lists two.
    EXPECT_EQ(s.bibles.size(), 2);
    EXPECT_EQ(s.message, u"Bible chants installée (dans une autre catégorie)."_s);

    // A download that is not a Bible changes nothing but the message.
    const BibleState before = controller->current();
    // The answer is a 200 with valid JSON, so the download itself succeeds; the refusal comes from
    // reading the content, which has no Testaments.
    await(controller->install(served(u"faux"_s, QString(), 1, [](const test::LoggedRequest&) {
        return test::ScriptedResponse::json(200, R"({"Text":"pas une Bible"})");
    })));
    s = controller->current();
    ASSERT_TRUE(s.message);
    EXPECT_TRUE(s.message->contains(u"Testaments"_s)) << s.message->toStdString();
    // With the message cleared on both sides, the rest of the state is compared in one go, the
    // busy mark included.
    EXPECT_EQ(s.withMessage(std::nullopt), before.withMessage(std::nullopt));
    // The three are lsg, darby and chants, counted over both categories.
    EXPECT_EQ(await(repository_->installed()).size(), 3) << "nothing was stored";
}

TEST_F(BibleControllerTest, ASlowFailingInstallKeepsWhatWasOpenedMeanwhile)
{
    install(u"lsg"_s, u"Segond"_s);
    auto controller = page();
    auto clock = std::make_shared<test::VirtualTimer::Clock>();
    test::VirtualTimer answerLater(clock);
    const RemoteLibraryFile file = served(u"lent"_s, QString(), 1, [&](const test::LoggedRequest& request) {
        // The server takes five seconds of the test's clock, then fails.
        answerLater.start(5000, [this, order = request.order] {
            server_.answerHeld(order, test::ScriptedResponse::json(503, R"({"detail":"Serveur en maintenance."})"));
        });
        // A held answer leaves the client waiting until answerHeld() is called with the same order
        // number.
        return test::ScriptedResponse::held();
    });

    QCoro::Task<void> installing = controller->install(file);
    // install() sets the busy mark before its first wait, so it can be read here before anything
    // is awaited.
    EXPECT_TRUE(controller->current().busy);
    // The request must have reached the server before the clock moves: a timer started after the
    // advance would wait for five more seconds that never come.
    ASSERT_TRUE(test::processEventsUntil([&] { return answerLater.active(); }));
    await(controller->selectBook(43));
    await(controller->selectChapter(3));
    await(controller->selectVerse(5));
    // Opening another chapter meanwhile must not clear the busy mark of the running install.
    EXPECT_TRUE(controller->current().busy);

    clock->advance(5000);
    await(std::move(installing));
    // The failure may change the message and the busy mark, but must not write back the state from
    // before the download: John 3:5 was opened after it started.
    const BibleState s = controller->current();
    EXPECT_FALSE(s.busy);
    EXPECT_EQ(s.book, 43);
    EXPECT_EQ(s.chapter, 3);
    EXPECT_EQ(s.selectedVerse, 5);
    ASSERT_TRUE(s.message);
    EXPECT_TRUE(s.message->contains(u"Serveur en maintenance."_s)) << s.message->toStdString();
}

TEST_F(BibleControllerTest, DeletingOpensTheFirstRemainingBibleOrEmptiesThePage)
{
    install(u"lsg"_s, u"Segond"_s);
    install(u"ost"_s, u"Ostervald"_s);
    auto controller = page();
    await(controller->selectBible(u"lsg"_s));
    await(controller->setTestament(1));
    // The filter and the position in John give the removal something to reset: the next Bible
    // opens at book 1 without a filter.
    await(controller->openAt(u"lsg"_s, 43, 3, 2));

    await(controller->remove(u"lsg"_s));
    BibleState s = controller->current();
    EXPECT_EQ(s.code, u"ost"_s);
    EXPECT_EQ(s.book, 1);
    EXPECT_EQ(s.testament, std::nullopt);
    EXPECT_EQ(s.message, u"Bible supprimée."_s);

    await(controller->remove(u"ost"_s));
    // With no Bible left, the page equals the default state but for the message, so no code,
    // chapter or verse of the removed one remains.
    EXPECT_EQ(controller->current(), BibleState{}.withMessage(u"Bible supprimée."_s));
}

} // namespace
TEST_F(BibleControllerTest, ImportsAFileOfThisOrAnotherProgramAndStoresNothingOnFailure)
{
    install(u"lsg"_s, u"Segond"_s);
    auto controller = page();
    // The name matters as much as the bytes, because the stored code is made from it.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        test::writeFile(path, bytes);
        return path;
    };

    // Another program's file is converted and stored under its file name, then opened at its first book.
    await(controller->importFile(write(u"Ma Bible.xml"_s, R"xml(<?xml version="1.0" encoding="utf-8"?>
<XMLBIBLE biblename="Bible des tests">
 <BIBLEBOOK bnumber="43" bname="Jean"><CHAPTER cnumber="3"><VERS vnumber="16">Car Dieu a tant aimé le monde</VERS></CHAPTER></BIBLEBOOK>
</XMLBIBLE>)xml")));
    BibleState s = controller->current();
    // "Ma Bible.xml" loses its ending, turns to lower case with a hyphen for the space, and gets
    // the prefix "local-".
    EXPECT_EQ(s.code, u"local-ma-bible"_s);
    // John is the one book in the file, so the first book is number 43.
    EXPECT_EQ(s.book, 43);
    EXPECT_EQ(s.message, u"Bible des tests importée."_s);
    EXPECT_FALSE(s.busy);
    EXPECT_EQ(s.bibles.size(), 2);

    // Books outside the 66 are left out, and the message says how much.
    await(controller->importFile(write(u"Avec apocryphes.xml"_s, R"xml(<XMLBIBLE biblename="Complète">
 <BIBLEBOOK bnumber="43"><CHAPTER cnumber="3"><VERS vnumber="16">Car Dieu a tant aimé le monde</VERS></CHAPTER></BIBLEBOOK>
 <BIBLEBOOK bnumber="67"><CHAPTER cnumber="1"><VERS vnumber="1">Tobie</VERS><VERS vnumber="2">suite</VERS></CHAPTER></BIBLEBOOK>
 <BIBLEBOOK bnumber="70"><CHAPTER cnumber="1"><VERS vnumber="1">Sagesse</VERS><VERS vnumber="2"> </VERS></CHAPTER></BIBLEBOOK>
</XMLBIBLE>)xml")));
    // Books 67 and 70 make 2. The first holds two verses and the second one, since the verse made
    // of a single space is not counted: 2 + 1 = 3.
    EXPECT_EQ(controller->current().message, u"Complète importée. Livres hors des 66 laissés de côté : 2 (3 versets)."_s);
    // Taken out again so that the counts of installed Bibles below stay at 2.
    await(controller->remove(u"local-avec-apocryphes"_s));

    // A file of this program is stored as it is, with its own name; the same file name replaces the import.
    await(controller->importFile(write(u"ma bible.json"_s, bibleNamed(u"Darby"_s))));
    s = controller->current();
    EXPECT_EQ(s.code, u"local-ma-bible"_s);
    EXPECT_EQ(s.message, u"Darby importée."_s);
    // "ma bible.json" gives the same code as "Ma Bible.xml", as neither the case nor the ending
    // counts. The store therefore holds lsg and this one, not three.
    EXPECT_EQ(await(repository_->installed()).size(), 2);

    // A file that no reader understands changes nothing but the message.
    const BibleState before = controller->current();
    await(controller->importFile(write(u"Cassée.xml"_s, "<XMLBIBLE><BIBLEBOOK bnumber=\"1\">")));
    s = controller->current();
    ASSERT_TRUE(s.message);
    // The whole message is compared, position included: <XMLBIBLE> has 10 characters and the open
    // book tag 23, so the text ends at column 33.
    EXPECT_EQ(s.message->toStdString(), "Fichier XML illisible : Premature end of document. (« Cassée.xml », ligne 1, colonne 33)");
    EXPECT_FALSE(s.busy);
    EXPECT_EQ(s.withMessage(std::nullopt), before.withMessage(std::nullopt));
    EXPECT_EQ(await(repository_->installed()).size(), 2) << "nothing was stored";
}

} // namespace sorel
