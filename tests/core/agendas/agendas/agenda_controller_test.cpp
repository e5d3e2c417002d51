/*
 * Drives the agenda controller and the functions around it, and checks what a change does to the
 * agendas, to their saved copy and to what is on screen. Items mostly begin as origins (a verse, a
 * song, a quotation) that the controller formats into text; the projection tests turn them back
 * into slides or into the origin's own content. Some tests give the controller no store and no
 * projection and look at its state alone, others add a store in a temporary folder or a projection
 * whose outputs do nothing. Work that ends later is awaited, or the event loop is run, before its
 * result is checked.
 */
#include "core/controllers/agendas/agenda_controller.h"
#include "core/controllers/agendas/agenda_item_projection.h"
#include "core/controllers/agendas/agenda_origin_content.h"
#include "core/controllers/agendas/agenda_projection.h"
#include "core/controllers/agendas/agenda_song.h"
#include "core/controllers/songbooks/songbook_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/models/songbooks/video_psalm.h"
#include "core/services/agendas/agenda_store.h"
#include "core/services/songbooks/songbook_store.h"
#include "core/services/projection/output_sync.h"
#include "core/session/profile_providers.h"
#include "core/session/projection_providers.h"
#include "core/json/json.h"
#include "core/services/bibles/bible_repository.h"
#include "core/services/database/app_databases.h"
#include "core/services/reader/content_repository.h"
#include "tests/core/bibles/bibles/bible_fixture.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <QCoreApplication>
#include <QPromise>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// A time that stands still lets a history entry's time be compared exactly.
const QDateTime fixedNow(QDate(2025, 3, 2), QTime(10, 30));

// Only book 43 is named Jean; any other number is named Psaumes. That is why verse(45, 8, {28})
// reads "Psaumes 8:28" further down.
VerseOrigin verse(int book, int chapter, QList<int> verses)
{
    VerseOrigin o;
    o.bible = QStringLiteral("lsg");
    o.version = QStringLiteral("LSG");
    o.book = book;
    o.bookName = book == 43 ? QStringLiteral("Jean") : QStringLiteral("Psaumes");
    o.chapter = chapter;
    o.verses = std::move(verses);
    return o;
}

QStringList textsOf(const Agenda& agenda)
{
    QStringList texts;
    for (const AgendaItem& item : agenda.items)
        texts << item.text;
    return texts;
}

// The clock given to the controller captures this and reads now at each call, so a test moves time
// by assigning now. The object must therefore stay where it was built: in a copy, the clock would
// still read the first object's field.
struct Controller {
    Controller()
        : controller(nullptr, nullptr, [this] { return now; })
    {
    }
    // The result of find is dereferenced unchecked, so the id must belong to an agenda that is
    // still there.
    const Agenda& agenda(const QString& id) const { return *controller.state().find(id); }
    // Declared before the controller, so that it already has its value if the controller's
    // constructor asks for the time.
    QDateTime now = fixedNow;
    AgendaController controller;
};

// Outputs that ignore each call, so the projection's state can be checked without showing
// anything.
class SilentSync : public OutputSync {
public:
    void sync(const ProjectionState&) override { }
    void prepare() override { }
    void hideAll() override { }
};

} // namespace

// A passage joins the last item when the book and chapter are the same and that item was not
// edited; otherwise it becomes an item of its own. The item's origin and its text grow together.
TEST(AgendaController, AddMergesPassagesOfTheSameChapterIntoTheLastItem)
{
    Controller f;
    const QString id = f.controller.create(QString(), AgendaKind::versets, false).id;
    f.controller.add(id, verse(43, 3, {16}));
    f.controller.add(id, verse(43, 3, {17}));
    ASSERT_EQ(f.agenda(id).items.size(), 1);
    EXPECT_EQ(std::get<VerseOrigin>(*f.agenda(id).items[0].origin).verses, (QList<int>{16, 17}));
    EXPECT_EQ(f.agenda(id).items[0].text, QStringLiteral("Jean 3:16-17 (LSG)"));
    // Both verses are already in the item, so the merge leaves it as it was instead of repeating
    // them.
    f.controller.add(id, verse(43, 3, {16, 17}));
    EXPECT_EQ(textsOf(f.agenda(id)), QStringList{QStringLiteral("Jean 3:16-17 (LSG)")});

    // Only the last item is looked at: with the psalm in between, John 3:18 becomes a third item
    // although the first one is from the same chapter.
    f.controller.add(id, verse(19, 23, {1}));
    f.controller.add(id, verse(43, 3, {18}));
    EXPECT_EQ(f.agenda(id).items.size(), 3);
    // Nothing merges into an item edited by hand.
    f.controller.setItems(id, {f.agenda(id).items[0].withEdited(true)});
    // The one item left is from John 3 too, so the edited mark alone keeps verse 19 out of it.
    f.controller.add(id, verse(43, 3, {19}));
    EXPECT_EQ(f.agenda(id).items.size(), 2);
    // Songs never merge.
    f.controller.add(id, SongOrigin{QStringLiteral("c"), QStringLiteral("Chants"), 12, QStringLiteral("T"), {}});
    f.controller.add(id, SongOrigin{QStringLiteral("c"), QStringLiteral("Chants"), 12, QStringLiteral("T"), {}});
    // The two items from before and the same song twice make four.
    EXPECT_EQ(f.agenda(id).items.size(), 4);
}

TEST(AgendaController, RecordingAndHistories)
{
    Controller f;
    // Without a default agenda to receive it, record does nothing; it does not create one as
    // addToDefault does below.
    f.controller.record(verse(43, 3, {16}));
    EXPECT_TRUE(f.controller.state().agendas.isEmpty());

    // With no default agenda for verses, addToDefault creates one, marks it as the default,
    // selects it and gives back its title.
    EXPECT_EQ(f.controller.addToDefault(verse(43, 1, {1})), QStringLiteral("Versets bibliques"));
    ASSERT_EQ(f.controller.state().agendas.size(), 1);
    const QString id = f.controller.state().agendas[0].id;
    EXPECT_EQ(f.controller.state().selected, id);
    EXPECT_TRUE(f.agenda(id).isDefault);

    f.controller.record(verse(43, 3, {16}));
    f.now = fixedNow.addSecs(60);
    // The same passage a minute later adds neither an item nor a history entry, and the entry
    // keeps the time of the first showing.
    f.controller.record(verse(43, 3, {16}));
    ASSERT_EQ(f.agenda(id).items.size(), 2);
    ASSERT_EQ(f.agenda(id).items[1].history.size(), 1);
    EXPECT_EQ(f.agenda(id).items[1].history[0].at, fixedNow);

    // Unlike record, noteProjected adds an entry at each call, even within the same second: one
    // entry from record and two from here make three.
    f.controller.noteProjected(id, 1);
    f.controller.noteProjected(id, 1);
    EXPECT_EQ(f.agenda(id).items[1].history.size(), 3);
    // A quotation does not go into the default agenda for verses; a second agenda is created for
    // it.
    f.controller.addToDefault(CitationOrigin{QStringLiteral("fr:1"), QStringLiteral("T"), {}, {}, {}, {4}, {}});
    EXPECT_EQ(f.controller.state().agendas.size(), 2);
    // For a score no agenda title comes back, so a caller has to expect an empty string.
    EXPECT_EQ(f.controller.addToDefault(ScoreOrigin{QStringLiteral("p"), QStringLiteral("P"), {}}), QString());
}

TEST(AgendaController, CreationKindsAndDefaults)
{
    Controller f;
    // A title of spaces counts as none and the kind's label takes its place. The request to be the
    // default is not followed for this kind.
    const Agenda chorale = f.controller.create(QStringLiteral("   "), AgendaKind::chorale, true);
    EXPECT_EQ(chorale.title, QStringLiteral("Chorale"));
    EXPECT_FALSE(chorale.isDefault);
    const QString first = f.controller.create(QStringLiteral(" A "), AgendaKind::citations, true).id;
    // A kind has one default at a time: making B the default takes the mark away from A. The clock
    // has not moved between the two, so their ids cannot differ by time alone.
    const QString second = f.controller.create(QStringLiteral("B"), AgendaKind::citations, true).id;
    EXPECT_NE(first, second);
    EXPECT_EQ(f.agenda(first).title, QStringLiteral("A"));
    EXPECT_FALSE(f.agenda(first).isDefault);
    EXPECT_TRUE(f.agenda(second).isDefault);
    // A new agenda goes to the front of the list, even when its creation time equals that of the
    // others.
    EXPECT_EQ(f.controller.state().agendas[0].id, second);

    // The default agenda leaves its kind, and the other agenda of that kind is not promoted: the
    // kind has no default until one is set, so defaultOf can give null.
    f.controller.setKind(second, AgendaKind::chorale);
    EXPECT_EQ(f.controller.state().defaultOf(AgendaKind::citations), nullptr);
    f.controller.setDefault(first, true);
    EXPECT_EQ(f.controller.state().defaultOf(AgendaKind::citations)->id, first);

    f.controller.select(second);
    f.controller.remove(second);
    EXPECT_FALSE(f.controller.state().selected);
    f.controller.select(first);
    // The selected agenda is not among the new ones, so the selection is cleared, and current
    // falls back to an agenda that exists.
    f.controller.replaceAll({f.agenda(chorale.id)}, AgendaSettings());
    EXPECT_FALSE(f.controller.state().selected);
    EXPECT_EQ(f.controller.state().current()->id, chorale.id);
}

TEST(AgendaController, CardSizesAndMoves)
{
    Controller f;
    const QString id = f.controller.create(QString(), AgendaKind::versets, false).id;
    f.controller.setBlocks(id, QStringList(10, QStringLiteral("x")));
    // The steps build on each other, over ten items. Size 3 for card 0 leaves 7 items, so 4 for
    // card 1 is kept, while 20 is more than what is left and the size is dropped: that card then
    // takes the rest. Card 5 lies beyond the sizes known so far and changes nothing.
    const struct {
        int card;
        int size;
        QList<int> sizes;
    } steps[] = {{0, 3, {3}}, {1, 4, {3, 4}}, {1, 20, {3}}, {5, 1, {3}}};
    for (const auto& s : steps) {
        f.controller.setCardSize(id, s.card, s.size);
        EXPECT_EQ(f.agenda(id).cardSizes, s.sizes) << s.card << " " << s.size;
    }

    f.controller.setBlocks(id, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    f.controller.moveItem(id, 0, 2);
    EXPECT_EQ(textsOf(f.agenda(id)), (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}));
    // A target past the end means the last place. A is already there and stays; the next move
    // takes B to the end, which turns B, C, A into C, A, B.
    f.controller.moveItem(id, 2, 9);
    f.controller.moveItem(id, 0, 9);
    EXPECT_EQ(textsOf(f.agenda(id)), (QStringList{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")}));
    // Three items have positions 0 to 2, so a move from 7 and a removal at 3 are both ignored.
    f.controller.moveItem(id, 7, 0);
    f.controller.removeItem(id, 3);
    EXPECT_EQ(f.agenda(id).items.size(), 3);
}

TEST(AgendaController, SetBlocksKeepsEachUnchangedTextWithItsOwnItem)
{
    Controller f;
    const QString id = f.controller.create(QString(), AgendaKind::versets, false).id;
    f.controller.add(id, verse(43, 1, {1}), true);
    f.controller.add(id, verse(19, 23, {1}), true);
    f.controller.add(id, verse(43, 3, {16}), true);
    // A copy, because agenda gives a reference to the state that the calls below change.
    const QList<AgendaItem> before = f.agenda(id).items;
    const QStringList texts = textsOf(f.agenda(id));

    // Setting the texts the agenda already has must leave the items equal as a whole, with their
    // origin, history and edited mark, not just their texts.
    f.controller.setBlocks(id, texts);
    EXPECT_EQ(f.agenda(id).items, before);

    // A paragraph typed at the top shifts nothing onto another item.
    f.controller.setBlocks(id, QStringList{QStringLiteral("Accueil")} + texts);
    ASSERT_EQ(f.agenda(id).items.size(), 4);
    EXPECT_FALSE(f.agenda(id).items[0].origin);
    EXPECT_TRUE(f.agenda(id).items[0].edited);
    // Matching by position alone would give the first passage's origin to "Accueil" and move each
    // of the others by one; the three items must come back untouched behind the new one.
    EXPECT_EQ(f.agenda(id).items.mid(1), before);

    // An edit in place keeps the item's origin and history and marks it edited.
    QStringList edited = texts;
    edited[1] = QStringLiteral("Psaume 23");
    f.controller.setBlocks(id, edited);
    ASSERT_EQ(f.agenda(id).items.size(), 3);
    EXPECT_EQ(f.agenda(id).items[0], before[0]);
    EXPECT_EQ(f.agenda(id).items[1].origin, before[1].origin);
    EXPECT_EQ(f.agenda(id).items[1].history, before[1].history);
    // The origin no longer matches the text, so the mark is what stops a later change of format
    // from writing over "Psaume 23".
    EXPECT_TRUE(f.agenda(id).items[1].edited);
    EXPECT_EQ(f.agenda(id).items[2], before[2]);

    // Fewer texts: the trailing items go.
    f.controller.setBlocks(id, edited.mid(0, 1));
    EXPECT_EQ(f.agenda(id).items, before.mid(0, 1));
}

TEST(AgendaController, NewSettingsReformatOnlyItemsThatFollowTheirOrigin)
{
    Controller f;
    const QString a = f.controller.create(QString(), AgendaKind::versets, false).id;
    const QString b = f.controller.create(QString(), AgendaKind::autre, false).id;
    f.controller.add(a, verse(43, 3, {16}));
    f.controller.add(b, verse(19, 23, {1}));
    f.controller.add(b, verse(43, 3, {16}));
    // One item of each sort: the first has an origin but was edited, the second follows its
    // origin, the third has no origin to format from.
    f.controller.setItems(b, {f.agenda(b).items[0].withText(QStringLiteral("à la main")).withEdited(true),
                              f.agenda(b).items[1], AgendaItem{QStringLiteral("libre"), std::nullopt, false, {}}});
    f.controller.setSettings(AgendaSettings().withVerseFormat(QStringLiteral("{reference}")));
    // The texts are redone after setSettings has returned, so the event loop has to run until the
    // controller reports the end.
    ASSERT_TRUE(test::processEventsUntil([&] { return !f.controller.reformatting(); }));
    EXPECT_EQ(textsOf(f.agenda(a)), QStringList{QStringLiteral("Jean 3:16")});
    // Only the middle item loses its "(LSG)". The first keeps its handwritten text although its
    // origin could still be formatted.
    EXPECT_EQ(textsOf(f.agenda(b)),
              (QStringList{QStringLiteral("à la main"), QStringLiteral("Jean 3:16"), QStringLiteral("libre")}));
}

TEST(AgendaController, ReformattingFollowsTheNewestFormatsAndTheAgendasChangedMeanwhile)
{
    Controller f;
    // Jobs are held back until the test lets them run.
    std::vector<std::pair<std::function<QList<Agenda>()>, std::shared_ptr<QPromise<QList<Agenda>>>>> held;
    // Takes the place of the worker: the job is kept with a started promise, and the controller
    // gets a future that stays unfinished until runHeld. The promise is shared because QPromise
    // cannot be copied, while runHeld copies the pair.
    f.controller.setReformatWorker([&](std::function<QList<Agenda>()> job) {
        auto promise = std::make_shared<QPromise<QList<Agenda>>>();
        promise->start();
        held.emplace_back(std::move(job), promise);
        return promise->future();
    });
    const auto runHeld = [&] {
        // Copied out and erased before the events run: the controller may answer the finished
        // future by starting a new job, which adds to held while this function is still at work.
        auto [job, promise] = held.front();
        held.erase(held.begin());
        promise->addResult(job());
        promise->finish();
        // The controller learns of the finished future through the event loop; without this call
        // the checks after runHeld would see the state from before.
        QCoreApplication::processEvents();
    };
    const QString id = f.controller.create(QString(), AgendaKind::versets, false).id;
    f.controller.add(id, verse(43, 3, {16}));

    // The settings are there at once, the items' texts once the run ended; a second format typed during the
    // run, and an item added meanwhile, run it again on what is there now.
    f.controller.setSettings(AgendaSettings().withVerseFormat(QStringLiteral("{livre}")));
    EXPECT_EQ(f.controller.state().settings.verseFormat, QStringLiteral("{livre}"));
    f.controller.setSettings(AgendaSettings().withVerseFormat(QStringLiteral("{reference}")));
    QList<AgendaItem> items = f.agenda(id).items;
    // Its text fits neither format and it is not marked as edited, so it shows whether the next
    // run reaches an item that was added after the first one began.
    items << AgendaItem{QStringLiteral("ancien"), verse(45, 8, {28}), false, {}};
    f.controller.setItems(id, items);
    // The second format did not start a second job: one run is out at a time, and the change waits
    // for it to end.
    ASSERT_EQ(held.size(), 1u);
    runHeld();
    // The first run worked on formats and items that have since changed, so its result is not
    // taken and the old texts stay. The job now held is the run that replaces it.
    EXPECT_EQ(textsOf(f.agenda(id)), (QStringList{QStringLiteral("Jean 3:16 (LSG)"), QStringLiteral("ancien")}));
    ASSERT_EQ(held.size(), 1u);
    runHeld();
    EXPECT_FALSE(f.controller.reformatting());
    // Both items now have the newest format, and no text from the first one appeared in between.
    EXPECT_EQ(textsOf(f.agenda(id)), (QStringList{QStringLiteral("Jean 3:16"), QStringLiteral("Psaumes 8:28")}));

    // Agendas put in place of all others keep their texts; what the profile's closing finds waiting is done at
    // once, and the run still out then changes nothing.
    const QList<Agenda> restored = f.controller.state().agendas;
    f.controller.setSettings(AgendaSettings().withVerseFormat(QStringLiteral("{livre}")));
    // The restored texts were made with {reference} while the settings now say {livre}. They are
    // taken as they are, and nothing is left to reformat.
    f.controller.replaceAll(restored, f.controller.state().settings);
    EXPECT_FALSE(f.controller.reformatting());
    f.controller.setSettings(AgendaSettings().withVerseFormat(QStringLiteral("{chapitre}")));
    // Does the waiting work in the call itself, without the worker or the event loop, which a
    // closing profile could not wait for.
    f.controller.finishReformat();
    EXPECT_FALSE(f.controller.reformatting());
    EXPECT_EQ(textsOf(f.agenda(id)), (QStringList{QStringLiteral("3"), QStringLiteral("8")}));
    ASSERT_EQ(held.size(), 1u);
    // This result arrives after the texts were already redone, so it has to be dropped when its
    // future finishes.
    runHeld();
    EXPECT_EQ(textsOf(f.agenda(id)), (QStringList{QStringLiteral("3"), QStringLiteral("8")}));
}

TEST(AgendaController, NewFormatsAreSavedWithTheItemsTheyFormat)
{
    QTemporaryDir dir;
    {
        // The store is declared before the controller that points to it, so it is destroyed after
        // it. The block ends both before the folder is read again.
        AgendaStore store(dir.filePath(QStringLiteral("agendas")));
        AgendaController controller(&store, nullptr);
        const QString id = controller.create(QStringLiteral("Culte"), AgendaKind::chorale, false).id;
        controller.add(id, SongOrigin{QStringLiteral("c"), QStringLiteral("Chants"), 12, QStringLiteral("Grâce"), {}});
        controller.setSettings(controller.state().settings.withSongFormat(QStringLiteral("{titre}")));
        // Both ends have to be awaited: the new texts exist only after the reformatting, and they
        // are on disk only once the store has stopped writing.
        ASSERT_TRUE(test::processEventsUntil([&] { return !controller.reformatting() && !store.writing(); }));
    }
    // A second store on the same folder shows what was saved, not what the first one held in
    // memory.
    AgendaStore store(dir.filePath(QStringLiteral("agendas")));
    test::await(store.preload());
    EXPECT_EQ(store.loaded().settings.songFormat, QStringLiteral("{titre}"));
    ASSERT_EQ(store.loaded().agendas.size(), 1);
    // The song's text was saved in the new format; under the default one it would be "12. Grâce
    // (Chants)".
    EXPECT_EQ(textsOf(store.loaded().agendas[0]), QStringList{QStringLiteral("Grâce")});
}

TEST(AgendaController, EveryChangeIsSavedAndTheStoreGivesTheFirstState)
{
    QTemporaryDir dir;
    QString id;
    {
        AgendaStore store(dir.filePath(QStringLiteral("agendas")));
        AgendaController controller(&store, nullptr);
        id = controller.create(QStringLiteral("Culte"), AgendaKind::chorale, false).id;
        controller.add(id, SongOrigin{QStringLiteral("c"), QStringLiteral("Chants"), 12, QStringLiteral("Grâce"), {}});
        controller.select(id);
        ASSERT_TRUE(test::processEventsUntil([&] { return !store.writing(); }));
    }
    AgendaStore store(dir.filePath(QStringLiteral("agendas")));
    test::await(store.preload());
    // Built after the preload has ended, because the controller takes its first state from what
    // the store has loaded.
    AgendaController controller(&store, nullptr);
    ASSERT_EQ(controller.state().agendas.size(), 1);
    EXPECT_EQ(textsOf(controller.state().agendas[0]), QStringList{QStringLiteral("12. Grâce (Chants)")});
    // The agenda was selected before the first controller went away, but the selection is not part
    // of what is saved.
    EXPECT_FALSE(controller.state().selected);
}

TEST(AgendaController, AnEditOfTheAgendaOnScreenReplacesTheShownCard)
{
    // Each of these three refers to the one before it, so the order of the declarations also keeps
    // them alive long enough at the end.
    SilentSync outputs;
    ProjectionController projection(ProjectionSettings{}, outputs, [] { return true; });
    AgendaController controller(nullptr, &projection, [] { return fixedNow; });
    const QString id = controller.create(QStringLiteral("Culte"), AgendaKind::versets, false).id;
    controller.setBlocks(id, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // Size 1 for cards 0 and 1 leaves "c" alone on card 2, the card shown below.
    controller.setCardSize(id, 0, 1);
    controller.setCardSize(id, 1, 1);
    const Agenda agenda = *controller.state().find(id);
    projection.show(*agendaContent(agenda, 2));
    projection.start();
    ASSERT_EQ(projection.state().contentOf(ProjectionLayer::agenda)->key, agendaKey(agenda, 2));

    // Nobody calls show again: the controller finds the key of its own card on the agenda layer
    // and puts the new content in its place.
    controller.setBlocks(id, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("C modifié")});
    EXPECT_EQ(projection.state().contentOf(ProjectionLayer::agenda)->bands[0].text, QStringLiteral("C modifié"));
    // Card 2 no longer exists: the outputs keep what they show.
    controller.removeItem(id, 2);
    EXPECT_EQ(projection.state().contentOf(ProjectionLayer::agenda)->bands[0].text, QStringLiteral("C modifié"));
}

TEST(AgendaController, PassagesAndQuotationsShownLiveAreRecorded)
{
    SilentSync outputs;
    ProjectionController projection(ProjectionSettings{}, outputs, [] { return true; });
    // Builds content as the Bible side would show it. The key changes with the verses, and the
    // origin is what the controller records from.
    const auto passage = [](QList<int> verses) {
        ProjectedContent c;
        c.layer = ProjectionLayer::bible;
        c.key = QStringLiteral("lsg:43:3:") + agendaNumberRuns(verses);
        c.title = c.key;
        c.bands = {ProjectedBand{QStringLiteral("fr"), c.key, false, {}, false}};
        c.origin = verse(43, 3, verses);
        return c;
    };
    // Shown before the controller exists: not recorded, even when it stays on screen.
    projection.show(passage({1}));
    projection.start();
    AgendaController controller(nullptr, &projection, [] { return fixedNow; });
    const QString id = controller.create(QString(), AgendaKind::versets, true).id;
    // Flattens the history of all items into labels, so the checks see each recorded showing
    // whichever item it was merged into.
    const auto history = [&] {
        QStringList labels;
        for (const AgendaItem& item : controller.state().find(id)->items)
            for (const AgendaEntry& entry : item.history)
                labels << entry.shortLabel();
        return labels;
    };

    projection.show(passage({16}));
    projection.toggleFreeze();
    projection.toggleFreeze();
    projection.show(passage({16}));
    projection.show(passage({17}));
    // Verse 16 was shown, frozen, unfrozen and shown again, which counts once. Verse 17 then
    // merges into the same item but brings its own history entry.
    EXPECT_EQ(textsOf(*controller.state().find(id)), QStringList{QStringLiteral("Jean 3:16-17 (LSG)")});
    EXPECT_EQ(history(), (QStringList{QStringLiteral("3:16"), QStringLiteral("3:17")}));

    // Content without origin (an agenda card, a song slide) and quotations without their default agenda.
    projection.show(*agendaContent(*controller.state().find(id), 0));
    ProjectedContent quotation;
    quotation.key = QStringLiteral("65-1127#4");
    quotation.origin = CitationOrigin{QStringLiteral("fr:65-1127"), QStringLiteral("T"), {}, {}, {}, {4}, {}};
    projection.show(quotation);
    // A quotation shown live creates no agenda for itself, unlike one added through addToDefault.
    EXPECT_EQ(controller.state().agendas.size(), 1);

    // Off projection nothing is recorded; going live with a passage on screen records it.
    projection.stop();
    projection.show(passage({20}));
    EXPECT_EQ(history().size(), 2);
    // Verse 20 was already on screen while the projection was off, so starting is the moment it
    // counts as shown.
    projection.start();
    projection.show(passage({20}));
    EXPECT_EQ(history().last(), QStringLiteral("3:20"));

    controller.setSettings(controller.state().settings.withRecordProjection(false));
    projection.show(passage({21}));
    // The three entries are 3:16, 3:17 and 3:20. Verse 20 was counted once although it was shown
    // again after the start, and verse 21 is missing because recording is off.
    EXPECT_EQ(history().size(), 3);
}

TEST(AgendaItemProjection, ASongShowsItsOwnSlideAndAnythingElseItsAgendaSlide)
{
    SilentSync outputs;
    // Texts stack here: another agenda's slide stays on its layer under a presented song.
    ProjectionSettings stacked;
    stacked.stackTextLayers = true;
    auto projection = std::make_shared<ProjectionController>(stacked, outputs, [] { return true; });
    auto agendas = std::make_shared<AgendaController>(nullptr, projection.get(), [] { return fixedNow; });
    const QString id = agendas->create(QStringLiteral("Chorale"), AgendaKind::chorale, false).id;
    const QString other = agendas->create(QStringLiteral("Ensemble"), AgendaKind::ensemble, false).id;
    agendas->add(id, SongOrigin{QStringLiteral("cantiques"), QStringLiteral("Cantiques"), 12, QStringLiteral("Grâce"), {}});
    agendas->add(id, SongOrigin{QStringLiteral("absent"), QStringLiteral("Absent"), 40, QStringLiteral("Perdu"), {}});
    agendas->add(id, verse(43, 3, {16}));
    agendas->setBlocks(other, {QStringLiteral("Accueil")});
    QList<int> asked;
    // The songbook side: song 12 is found and its first slide presented, the other songbook is not installed.
    const AgendaSongPresenter presentSong = [&](SongOrigin song) -> QCoro::Task<bool> {
        asked << song.number;
        if (song.number != 12)
            co_return false;
        ProjectedContent slide;
        slide.layer = ProjectionLayer::cantiques;
        slide.key = QStringLiteral("cantiques:12:0");
        projection->present(slide);
        co_return true;
    };
    const auto shownOn = [&](ProjectionLayer layer) {
        const std::optional<ProjectedContent> content = projection->state().contentOf(layer);
        return content ? content->key : QString();
    };
    // Reads the state anew and returns a copy, since each projection can change the item's
    // history.
    const auto item = [&](int i) { return agendas->state().find(id)->items[i]; };

    // This agenda's slide leaves the agenda layer for the song, whose item gains an entry.
    projection->present(*agendaContent(*agendas->state().find(id), 2));
    test::await(projectAgendaItem(projection, agendas, id, 0, presentSong));
    EXPECT_EQ(shownOn(ProjectionLayer::cantiques), QStringLiteral("cantiques:12:0"));
    EXPECT_EQ(shownOn(ProjectionLayer::agenda), QString());
    EXPECT_EQ(item(0).history.size(), 1);

    // A song that cannot be presented, and a passage, show their agenda slides; nothing is noted.
    test::await(projectAgendaItem(projection, agendas, id, 1, presentSong));
    EXPECT_EQ(shownOn(ProjectionLayer::agenda), agendaKey(*agendas->state().find(id), 1));
    test::await(projectAgendaItem(projection, agendas, id, 2, presentSong));
    EXPECT_EQ(shownOn(ProjectionLayer::agenda), agendaKey(*agendas->state().find(id), 2));
    // The presenter was asked for the two songs only: a passage goes to its agenda slide without a
    // question to the songbook side.
    EXPECT_EQ(asked, (QList<int>{12, 40}));
    EXPECT_TRUE(item(1).history.isEmpty());

    // Another agenda's slide stays on its layer under a presented song; without a songbook side the song item
    // shows its agenda slide.
    projection->present(*agendaContent(*agendas->state().find(other), 0));
    test::await(projectAgendaItem(projection, agendas, id, 0, presentSong));
    EXPECT_EQ(shownOn(ProjectionLayer::agenda), agendaKey(*agendas->state().find(other), 0));
    // An empty presenter is allowed and must not be called.
    test::await(projectAgendaItem(projection, agendas, id, 0, {}));
    EXPECT_EQ(shownOn(ProjectionLayer::agenda), agendaKey(*agendas->state().find(id), 0));
    // The two entries come from the two times the song itself was presented; showing its agenda
    // slide added none.
    EXPECT_EQ(item(0).history.size(), 2);
}

// In an agenda of kind "autre", ▶ of a passage row projects the verses on the Bible layer, read from the Bible,
// and ▶ of a quotation row the paragraphs on the citations layer; never the row's label. A Bible gone shows the
// row's slide.
TEST(AgendaItemProjection, APassageOrAQuotationShowsItsOwnTextOnItsLayer)
{
    QTemporaryDir dir;
    auto bibles = std::make_shared<BibleRepository>(dir.filePath(QStringLiteral("bibles")));
    // Each verse's text holds its own book, chapter and number, so the check for "Verset 43 3 16"
    // proves that the right verse was read.
    test::await(bibles->importBytes(test::frenchBibleBytes(3, 20, [](int b, int c, int v) {
        return QStringLiteral("Verset %1 %2 %3").arg(b).arg(c).arg(v);
    }), QStringLiteral("lsg")));
    auto databases = test::await(AppDatabases::open(dir.path(), dir.path()));
    auto content = std::make_shared<ContentRepository>(databases.content());
    const Json sentence = {{"id", 1}, {"text", "Celui qui croit a la vie."}};
    test::await(content->importBytes(json::dump(Json{
        {"format", "LaSorel.content/1"}, {"language", "fr"},
        {"messages", {{{"id", "61-0312"}, {"title", "Qui est ce Jésus"},
                       {"paragraphs", {{{"number", 4}, {"sentences", {sentence}}}}}}}}})));

    SilentSync outputs;
    auto projection = std::make_shared<ProjectionController>(ProjectionSettings{}, outputs, [] { return true; });
    auto agendas = std::make_shared<AgendaController>(nullptr, projection.get(), [] { return fixedNow; });
    const QString id = agendas->create(QStringLiteral("Réunion"), AgendaKind::autre, false).id;
    agendas->add(id, verse(43, 3, {16}));
    CitationOrigin quotation;
    // The imported message has the id 61-0312 in content whose language is fr; the origin names it
    // with the language in front. Paragraph 4 below is the number given in the import, not a
    // position in the list.
    quotation.messageId = QStringLiteral("fr:61-0312");
    quotation.title = QStringLiteral("Qui est ce Jésus");
    quotation.paragraphs = {4};
    agendas->add(id, quotation);
    VerseOrigin gone = verse(19, 23, {1});
    // No Bible was imported under this id, so the reader has nothing to give for this item.
    gone.bible = QStringLiteral("absente");
    agendas->add(id, gone);
    const ProjectionSettings settings = projection->state().settings;
    // The origin is taken by value and so lives in the coroutine, which keeps v valid while the
    // reading is awaited. An origin that is neither a verse nor a quotation would make std::get
    // throw; this agenda holds only these two.
    const AgendaOriginReader reader = [&](AgendaOrigin origin) -> QCoro::Task<std::optional<ProjectedContent>> {
        if (const auto* v = std::get_if<VerseOrigin>(&origin)) {
            auto reading = agendaPassageContent(bibles, *v, settings);
            co_return co_await reading;
        }
        auto reading = agendaQuotationContent(content, std::get<CitationOrigin>(origin));
        co_return co_await reading;
    };
    // Gives an empty text for an empty layer and for content without bands, so a check can fail
    // without reading past the end.
    const auto text = [&](ProjectionLayer layer) {
        const std::optional<ProjectedContent> shown = projection->state().contentOf(layer);
        return shown && !shown->bands.isEmpty() ? shown->bands.front().text : QString();
    };

    test::await(projectAgendaItem(projection, agendas, id, 0, {}, reader));
    EXPECT_TRUE(text(ProjectionLayer::bible).contains(QStringLiteral("Verset 43 3 16"))) << text(ProjectionLayer::bible).toStdString();
    // The row's label must not appear beside the verses, so the agenda layer stays empty. The
    // showing is still noted in the item's history.
    EXPECT_FALSE(projection->state().contentOf(ProjectionLayer::agenda));
    EXPECT_EQ(agendas->state().find(id)->items[0].history.size(), 1);

    test::await(projectAgendaItem(projection, agendas, id, 1, {}, reader));
    EXPECT_EQ(text(ProjectionLayer::citations), QStringLiteral("Celui qui croit a la vie."));

    test::await(projectAgendaItem(projection, agendas, id, 2, {}, reader));
    const std::optional<ProjectedContent> slide = projection->state().contentOf(ProjectionLayer::agenda);
    ASSERT_TRUE(slide);
    EXPECT_EQ(slide->key, agendaKey(*agendas->state().find(id), 2));
}

TEST(AgendaItemProjection, ASongItemOpensItsBookAndPresentsTheSongsFirstSlide)
{
    QTemporaryDir folder;
    auto store = std::make_shared<SongbookStore>(folder.path());
    // The positions in this book differ from the numbers: song 12 is at position 1. Song 20 has no
    // verses and so no slide to present.
    const Json book = {{"Text", "Louanges"},
                       {"Songs", Json::array({Json{{"ID", 5}, {"Guid", "g-5"}, {"Text", "Cinq"},
                                                   {"Verses", Json::array({Json{{"ID", 1}, {"Text", "Un chant"}}})}},
                                              Json{{"ID", 12}, {"Guid", "g-12"}, {"Text", "Grâce"},
                                                   {"Verses", Json::array({Json{{"ID", 1}, {"Text", "Grâce infinie"}},
                                                                           Json{{"ID", 2}, {"Text", "Second"}}})}},
                                              Json{{"ID", 20}, {"Guid", "g-20"}, {"Text", "Vide"},
                                                   {"Verses", Json::array()}}})}};
    SongbookStore::InstallOptions options;
    // The category decides which songbook controller is asked for later, and which page is to be
    // shown.
    options.category = QStringLiteral("chorale");
    test::await(store->install(QStringLiteral("louanges"), VideoPsalm::encodeBytes(book), options));

    SilentSync outputs;
    auto projection = std::make_shared<ProjectionController>(ProjectionSettings{}, outputs, [] { return true; });
    std::map<QString, std::shared_ptr<SongbookController>> controllers;
    QStringList shownCategories;
    const AgendaSongSources sources{
        store,
        [&](const QString& category) {
            // A reference into the map, so the controller made on the first request is kept, and
            // later requests for the category get the same one.
            auto& controller = controllers[category];
            if (!controller)
                controller = std::make_shared<SongbookController>(category, store, nullptr);
            return controller;
        },
        projection,
        [&](const QString& category) { shownCategories << category; }};
    const auto origin = [](const QString& book, int number) {
        return SongOrigin{book, QStringLiteral("Louanges"), number, QString(), {}};
    };

    ASSERT_TRUE(test::await(presentAgendaSong(sources, origin(QStringLiteral("louanges"), 12))));
    const std::optional<ProjectedContent> shown = projection->state().contentOf(ProjectionLayer::cantiques);
    ASSERT_TRUE(shown);
    // The key is built from the book, the song's Guid and the slide's position from 0, not from
    // the song number.
    EXPECT_EQ(shown->key, QStringLiteral("louanges:g-12:0"));
    EXPECT_EQ(shown->bands.value(0).text, QStringLiteral("Grâce infinie"));
    // The songbook page of the book's category now shows that book with the song selected.
    EXPECT_EQ(shownCategories, QStringList{QStringLiteral("chorale")});
    // The selection is the position in the list, 1, not the song's number 12.
    EXPECT_EQ(controllers.at(QStringLiteral("chorale"))->state().selected, 1);

    // A book that is not installed, a number it does not hold, a song without a slide: nothing is presented.
    for (const SongOrigin& missing : {origin(QStringLiteral("absent"), 12), origin(QStringLiteral("louanges"), 99),
                                      origin(QStringLiteral("louanges"), 20)}) {
        SCOPED_TRACE(missing.number);
        EXPECT_FALSE(test::await(presentAgendaSong(sources, missing)));
        // After each failure the song presented earlier is still on its layer, so a missing song
        // does not clear the screen.
        EXPECT_EQ(projection->state().contentOf(ProjectionLayer::cantiques)->key, shown->key);
    }
}

TEST(AgendaController, TheProfileScopeBuildsItOnTheProfileStore)
{
    QTemporaryDir dir;
    auto store = std::make_shared<AgendaStore>(dir.filePath(QStringLiteral("agendas")));
    // Saved before the scope builds the controller, which takes its first state from this store.
    store->save({agendajson::agendaFromJson(Json{{"id", "culte"}}, fixedNow)}, AgendaSettings());
    SilentSync outputs;
    auto projection = std::make_shared<ProjectionController>(ProjectionSettings{}, outputs, [] { return true; });
    // The overrides make the scope use this store and this projection, so finding the agenda
    // "culte" proves that the controller was built on them.
    ProviderScope scope({agendaStoreProvider().overrideWithValue(store),
                         projectionControllerProvider().overrideWithValue(projection)});
    const std::shared_ptr<AgendaController> controller = scope.read(agendaControllerProvider());
    ASSERT_EQ(controller->state().agendas.size(), 1);
    EXPECT_EQ(controller->state().agendas[0].id, QStringLiteral("culte"));
    scope.disposeAll();
}

TEST(AgendaProjection, SlidesKeysAndFields)
{
    Agenda cards;
    cards.id = QStringLiteral("k2");
    cards.title = QStringLiteral("Culte");
    cards.date = QDateTime(QDate(2025, 3, 2), QTime(0, 0));
    cards.kind = AgendaKind::versets;
    for (const char* text : {"<b>a</b>", "b", "c", "d", "e"})
        cards.items.append(AgendaItem{QString::fromUtf8(text), std::nullopt, false, {}});
    // Only the first card has a size. It takes a and b, and the three items left share a second
    // card, hence two slides.
    cards.cardSizes = {2};
    // "Type" meets a field the slide already has, and the kind wins over the block: the field
    // reads "versets", not "bloc". "Lecteur" meets none and becomes a field under its name in
    // lower case.
    cards.blocks = {{QStringLiteral("Type"), QStringLiteral("bloc")}, {QStringLiteral("Lecteur"), QStringLiteral("Paul")}};
    EXPECT_EQ(agendaSlides(cards), 2);
    const ProjectedContent first = *agendaContent(cards, 0);
    EXPECT_EQ(first.bands[0].text, QStringLiteral("<b>a</b>\nb"));
    // The band keeps the markup of the item, while the references field holds the plain text.
    EXPECT_EQ(first.fields.value(QStringLiteral("references")), QStringLiteral("a\nb"));
    EXPECT_EQ(first.fields.value(QStringLiteral("carte")), QStringLiteral("1"));
    EXPECT_EQ(first.fields.value(QStringLiteral("cartes")), QStringLiteral("2"));
    EXPECT_EQ(first.fields.value(QStringLiteral("suite")), QString());
    EXPECT_EQ(first.fields.value(QStringLiteral("type")), QStringLiteral("versets"));
    EXPECT_EQ(first.fields.value(QStringLiteral("lecteur")), QStringLiteral("Paul"));
    EXPECT_EQ(first.layer, ProjectionLayer::agenda);
    EXPECT_EQ(first.scene, QStringLiteral("agenda:k2"));
    // Five items make two cards, so position 7 falls back to the last one. Its key counts from 0
    // and says carte1, while the carte field counts from 1.
    const ProjectedContent past = *agendaContent(cards, 7);
    EXPECT_EQ(past.key, QStringLiteral("agenda:k2:carte1"));
    EXPECT_EQ(past.fields.value(QStringLiteral("suite")), QStringLiteral("Suite 1"));
    EXPECT_EQ(past.bands[0].text, QStringLiteral("c\nd\ne"));

    // The special list position gives one slide with the title, the date written day first, and
    // the items of all cards.
    const ProjectedContent list = *agendaContent(cards, agendaListPosition);
    EXPECT_TRUE(list.bands[0].text.startsWith(QStringLiteral("<b>Culte</b> · 02/03/2025\n\n<b>a</b>")));
    EXPECT_EQ(list.fields.value(QStringLiteral("references")), QStringLiteral("a\nb\nc\nd\ne"));

    // For this kind the card sizes no longer count: each item is a slide, so three items give
    // three slides, and the carte field is empty.
    Agenda chorale = cards.withKind(AgendaKind::chorale).withItems(cards.items.mid(0, 3));
    EXPECT_EQ(agendaSlides(chorale), 3);
    EXPECT_EQ(agendaContent(chorale, 0)->fields.value(QStringLiteral("element")), QStringLiteral("a"));
    EXPECT_EQ(agendaContent(chorale, 1)->key, QStringLiteral("agenda:k2:1"));
    EXPECT_EQ(agendaContent(chorale, 1)->fields.value(QStringLiteral("carte")), QString());
    // Past the end, the text is that of the last item but the key keeps the position asked for.
    // Cards differ here: their key names the card really shown.
    EXPECT_EQ(agendaContent(chorale, 5)->key, QStringLiteral("agenda:k2:5"));
    EXPECT_EQ(agendaContent(chorale, 5)->bands[0].text, QStringLiteral("c"));

    // Reading a key back does not check it against the slides there are: carte3 gives 3 though
    // this agenda has two cards. A part that is not a number, or another agenda's id, gives no
    // position.
    const struct {
        const char* key;
        std::optional<int> position;
    } keys[] = {{"agenda:k2:liste", -1}, {"agenda:k2:carte3", 3}, {"agenda:k2:4", 4},
                {"agenda:k2:abc", std::nullopt}, {"agenda:k3:1", std::nullopt}};
    for (const auto& c : keys)
        EXPECT_EQ(agendaPositionOf(cards, QString::fromUtf8(c.key)), c.position) << c.key;
    // An agenda without items has no slide, so agendaContent gives nothing, and its result may be
    // dereferenced only when there are items.
    EXPECT_FALSE(agendaContent(cards.withItems({}), 0));
    EXPECT_EQ(agendaSlides(cards.withItems({})), 0);
}
