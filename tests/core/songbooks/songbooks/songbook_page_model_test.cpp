// The songbook page's model over a real store, a real songbook controller and a real projection controller (its
// outputs recorded): the lists, the play-order edits written to disk, the slides staged, shown and followed, the
// slide pictures' keys, and the search field.
#include "core/controllers/agendas/agenda_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/songbooks/song_search_bar_model.h"
#include "core/controllers/songbooks/songbook_controller.h"
#include "core/controllers/songbooks/songbook_page_model.h"
#include "core/io/atomic_file.h"
#include "core/models/songbooks/video_psalm.h"
#include "core/services/songbooks/songbook_store.h"
#include "core/session/profile_session.h"

#include "tests/support/test_support.h"
#include "tests/support/virtual_timer.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <functional>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// Stands in for the projection outputs with empty bodies, so the projection controller runs
// without opening a window. What a test learns about the projection comes from the controller's
// state, through onSongLayer() and projection_->state().
class NoOutputs : public OutputSync {
public:
    void sync(const ProjectionState&) override {}
    void prepare() override {}
    void hideAll() override {}
};

// Three songs: "Grâce infinie" (a verse, a chorus, a second verse, no play order), "Louange" (one verse, play
// order "V1 V1") and "Écoute" (no block).
QByteArray modelBook(const QString& name)
{
    // Blocks without a "Tag" come out as verses and the one with Tag 1 as a chorus, which is why
    // the first song reads V1 C1 V2. "Sequence" is left out, not empty, where a song has no play
    // order; storedSequence() relies on that difference. The Guid values end up in the projected
    // keys. Both books are built from the same songs, so the book code alone tells "a:g1:0" from
    // "b:g1:0".
    const Json songs = Json::array({
        Json{{"ID", 1}, {"Guid", "g1"}, {"Text", "Grâce infinie"},
             {"Verses", Json::array({Json{{"ID", 1}, {"Text", "Première ligne\nDeuxième ligne\nTroisième ligne"}},
                                     Json{{"ID", 1}, {"Tag", 1}, {"Text", "Refrain chanté"}},
                                     Json{{"ID", 2}, {"Text", "Second couplet"}}})}},
        Json{{"ID", 2}, {"Guid", "g2"}, {"Text", "Louange"}, {"Sequence", "V1 V1"},
             {"Verses", Json::array({Json{{"ID", 1}, {"Text", "Louez le Seigneur"}}})}},
        Json{{"ID", 3}, {"Guid", "g3"}, {"Text", "Écoute"}, {"Verses", Json::array()}},
    });
    return VideoPsalm::encodeBytes(Json{{"Text", name.toStdString()}, {"Songs", songs}});
}

// Builds the chain the page works on: a store in a temporary folder, a songbook controller that
// reads and writes it, a projection controller, and the model over both controllers. After SetUp()
// book "a" is open, its first song is selected and that song's first slide is staged, and the
// tests start from there without another call.
class SongbookPageModelTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each install is awaited, so both book files exist before the controller is created and
        // looks for the books of its category.
        for (const auto& [code, name] : {std::pair{u"a"_s, u"Alpha"_s}, std::pair{u"b"_s, u"Beta"_s}}) {
            SongbookStore::InstallOptions options;
            options.category = u"cantiques"_s;
            test::await(store_->install(code, modelBook(name), options));
        }
        // The controller takes ownership of its save timer, but the timer runs on saveClock_,
        // which the fixture keeps. A delayed save therefore starts when a test advances the clock,
        // not when real time passes.
        songbook_ = std::make_shared<SongbookController>(u"cantiques"_s, store_, nullptr,
                                                         SongbookController::CategorySource(),
                                                         std::make_unique<test::VirtualTimer>(saveClock_));
        // The model is created after the controller has loaded, so it finds an open book from its
        // first moment.
        test::await(songbook_->loaded());
        projection_ = std::make_shared<ProjectionController>(ProjectionSettings{}, outputs_, [] { return true; });
        model_ = std::make_unique<SongbookPageModel>(songbook_, projection_);
    }

    // Returns the key of what is shown on the cantiques layer, or nullopt when that layer has
    // nothing; staged content does not count. A key joins book code, song Guid and position in the
    // play order, as in "a:g1:1". A block cut into several slides can add a part number:
    // "a:g1:0.1" is the second slide of position 0.
    std::optional<QString> onSongLayer() const
    {
        const auto content = projection_->state().contentOf(ProjectionLayer::cantiques);
        return content ? std::optional(content->key) : std::nullopt;
    }
    // Flattens the play order the page displays into tokens such as V1 or C1. For a song without a
    // stored order these are its blocks in their own order, so this result alone does not tell
    // whether an order is stored; storedSequence() does.
    QStringList shownTokens() const
    {
        QStringList tokens;
        for (const QVariant& item : model_->sequence())
            tokens << item.toMap().value(u"token"_s).toString();
        return tokens;
    }
    // The play order of a song as its book's file holds it, once the delayed save has written it.
    QString storedSequence(int song)
    {
        // Advancing the clock by 400 ms makes the delayed save due. The write itself ends later,
        // so the events are run until the controller reports it saved. The book is then loaded
        // through the store again, so the answer comes from the file and not from the controller's
        // memory. A missing "Sequence" is returned as "-", which keeps it apart from an empty one.
        saveClock_->advance(400);
        EXPECT_TRUE(test::processEventsUntil([&] { return songbook_->state().saveStatus == SaveStatus::saved; }));
        const std::shared_ptr<Songbook> book = test::await(store_->load(u"a"_s));
        const Json& raw = book->song(song).raw();
        return raw.contains("Sequence") ? QString::fromStdString(raw["Sequence"].get<std::string>()) : u"-"_s;
    }
    // These are the keys of the slide pictures, not the projection keys that onSongLayer()
    // returns. They change with what is drawn on a slide, while a projection key names a place in
    // a song.
    QStringList slideKeys() const
    {
        QStringList keys;
        for (const QVariant& slide : model_->slides())
            keys << slide.toMap().value(u"key"_s).toString();
        return keys;
    }

    // Members are destroyed in reverse order, and the declarations count on it: the model goes
    // first, then the controllers it uses, then the outputs the projection controller was given,
    // and the temporary folder last, after the store that works in it.
    QTemporaryDir dir_;
    std::shared_ptr<SongbookStore> store_ = std::make_shared<SongbookStore>(dir_.filePath(u"songbooks"_s));
    std::shared_ptr<test::VirtualTimer::Clock> saveClock_ = std::make_shared<test::VirtualTimer::Clock>();
    NoOutputs outputs_;
    std::shared_ptr<SongbookController> songbook_;
    std::shared_ptr<ProjectionController> projection_;
    std::unique_ptr<SongbookPageModel> model_;
};

} // namespace

// Row numbers and song indexes are the same until a filter is set. With "louange" the list has one
// row, row 0, which stands for song index 1. The label keeps the song's own number, so that row
// reads "2. Louange" and not "1. Louange". A query made of digits finds a song by that number.
TEST_F(SongbookPageModelTest, ListsTheBooksAndTheFilteredSongsWithTheSelection)
{
    ASSERT_EQ(model_->content(), u"editor"_s);
    const QVariantList books = model_->books();
    ASSERT_EQ(books.size(), 2);
    EXPECT_EQ(books[0].toMap().value(u"subtitle"_s), u"3 cantiques"_s);
    EXPECT_TRUE(books[0].toMap().value(u"open"_s).toBool());
    EXPECT_EQ(books[1].toMap().value(u"subtitle"_s), QString()) << "only the open book counts its songs";

    QAbstractItemModel* rows = model_->songs();
    ASSERT_EQ(rows->rowCount(), 3);
    const QHash<int, QByteArray> roles = rows->roleNames();
    const int label = roles.key("label");
    EXPECT_EQ(rows->index(0, 0).data(label), u"1. Grâce infinie"_s);
    EXPECT_EQ(rows->index(2, 0).data(label), u"3. Écoute"_s);

    model_->select(2);
    EXPECT_EQ(model_->selectedRow(), 2);
    EXPECT_EQ(model_->content(), u"editor"_s);
    EXPECT_TRUE(rows->index(2, 0).data(roles.key("selected")).toBool());

    // A filter that leaves the selected song out keeps it selected, off the list.
    model_->setQuery(u"louange"_s);
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->index(0, 0).data(roles.key("songIndex")), 1);
    // The row is -1 because song 2 is not among the filtered rows, while selectedSong() still
    // gives its index. Code that needs the song has to use the index, since the row depends on the
    // filter.
    EXPECT_EQ(model_->selectedRow(), -1);
    EXPECT_EQ(model_->selectedSong(), 2);
    model_->setQuery(u"2"_s);
    EXPECT_EQ(rows->index(0, 0).data(label), u"2. Louange"_s);

    model_->addSong();
    EXPECT_EQ(model_->query(), QString()) << "a new song clears the filter";
    EXPECT_EQ(rows->rowCount(), 4);
    EXPECT_EQ(model_->songTitle(), u"Nouveau cantique"_s);
}

TEST_F(SongbookPageModelTest, PlayOrderEditsStartFromTheShownItemsAndReachTheFile)
{
    // Grâce infinie has no play order: its blocks are shown in their order.
    EXPECT_FALSE(model_->hasSequence());
    EXPECT_EQ(shownTokens(), (QStringList{u"V1"_s, u"C1"_s, u"V2"_s}));

    // One edit with the play order expected on the page and the one expected in the file.
    struct Step {
        const char* what;
        std::function<void(SongbookPageModel&)> act;
        QStringList shown;
        QString stored;
    };
    // The steps build on each other, so their order matters. Block 1 is the chorus: appending it
    // to V1 C1 V2 gives V1 C1 V2 C1. Moving item 3 to 0 puts that last C1 in front, giving C1 V1
    // C1 V2. Removing item 2 takes the second C1 and leaves the first. The edits address
    // positions, because one token can occur several times.
    const Step steps[] = {
        {"adding a block makes the block order explicit", [](auto& m) { m.appendBlock(1); },
         {u"V1"_s, u"C1"_s, u"V2"_s, u"C1"_s}, u"V1 C1 V2 C1"_s},
        {"a drag moves one occurrence", [](auto& m) { m.moveSequenceItem(3, 0); },
         {u"C1"_s, u"V1"_s, u"C1"_s, u"V2"_s}, u"C1 V1 C1 V2"_s},
        {"the other occurrence is removed alone", [](auto& m) { m.removeSequenceItem(2); },
         {u"C1"_s, u"V1"_s, u"V2"_s}, u"C1 V1 V2"_s},
        {"chorus after every verse", [](auto& m) { m.applySequenceTemplate(u"chorusAfterVerses"_s); },
         {u"V1"_s, u"C1"_s, u"V2"_s, u"C1"_s}, u"V1 C1 V2 C1"_s},
        {"cleared: the blocks again", [](auto& m) { m.applySequenceTemplate(u"clear"_s); },
         {u"V1"_s, u"C1"_s, u"V2"_s}, u"-"_s},
    };
    // The page is read before the clock moves, so the edit has to show at once, without waiting
    // for the save. Reading the file after every step gives each edit its own write.
    for (const Step& step : steps) {
        step.act(*model_);
        EXPECT_EQ(shownTokens(), step.shown) << step.what;
        EXPECT_EQ(storedSequence(0), step.stored) << step.what;
    }

    // Removing the only item of a sequence stores none; the block shows again.
    model_->select(1);
    // Louange starts as "V1 V1". The first call leaves a single V1, the second leaves nothing, and
    // the file then holds no "Sequence" at all instead of an empty one.
    model_->removeSequenceItem(0);
    model_->removeSequenceItem(0);
    EXPECT_EQ(storedSequence(1), u"-"_s);
    EXPECT_EQ(shownTokens(), (QStringList{u"V1"_s}));
    // Song 0 has to be selected again before its items are read. The last step of the table
    // cleared its play order, so item 1 is the chorus in plain block order.
    const QVariantMap chorus = [&] {
        model_->select(0);
        return model_->sequence()[1].toMap();
    }();
    EXPECT_TRUE(chorus.value(u"chorus"_s).toBool());
    EXPECT_EQ(chorus.value(u"key"_s), u"1-C1"_s);
    EXPECT_EQ(model_->blocks()[0].toMap().value(u"line"_s), u"Première ligne"_s);
}

TEST_F(SongbookPageModelTest, OpeningStagesTheFirstSlideAndAClickShowsAndMarksItsSlide)
{
    // Staged content is what is ready to be shown. It is held apart from the layers, so the first
    // slide can be staged while the song layer is still empty.
    const std::optional<ProjectedContent> staged = projection_->state().staged;
    ASSERT_TRUE(staged);
    EXPECT_EQ(staged->key, u"a:g1:0"_s);
    EXPECT_FALSE(onSongLayer()) << "opening a song does not change the outputs";
    ASSERT_EQ(model_->slides().size(), 3);

    model_->project(1, true);
    EXPECT_EQ(onSongLayer(), u"a:g1:1"_s);
    EXPECT_EQ(model_->projectedSlide(), 1);
    const QVariantList blocks = model_->previewBlocks();
    EXPECT_FALSE(blocks[0].toMap().value(u"shown"_s).toBool());
    EXPECT_TRUE(blocks[1].toMap().value(u"shown"_s).toBool());

    // The last slide and the first stay where they are.
    model_->step(1);
    model_->step(1);
    EXPECT_EQ(onSongLayer(), u"a:g1:2"_s);
    // A slide number out of range is brought back to the nearest slide, here from -4 to 0. In the
    // same way the two steps before it go from slide 1 to 2 and then stay at 2, the last of three.
    model_->project(-4, true);
    EXPECT_EQ(onSongLayer(), u"a:g1:0"_s);

    // Another song is projected elsewhere: this preview marks nothing.
    model_->select(1);
    // The layer still shows "a:g1:0", a slide of the song selected before, so no slide of the song
    // now selected counts as projected.
    EXPECT_EQ(model_->projectedSlide(), -1);
    // A block played twice is two positions with a slide each.
    EXPECT_EQ(model_->previewBlocks().size(), 2);
    // Louange plays V1 twice, so position 1 has its own slide, although its text is that of
    // position 0. An offset of -1 names no character and gives the first slide of the position,
    // here slide 1.
    model_->project(model_->slideAt(1, -1), true);
    EXPECT_EQ(onSongLayer(), u"a:g2:1"_s);
    model_->select(2);
    EXPECT_TRUE(model_->slides().isEmpty());
    model_->project(0, true);
    EXPECT_EQ(onSongLayer(), u"a:g2:1"_s) << "a song without blocks projects nothing";
}

TEST_F(SongbookPageModelTest, LinesPerSlideCutBlocksAndTheShownSlideFollowsTheSameText)
{
    // With one line a slide, the three lines of the first verse give slides 0 to 2, the chorus
    // slide 3 and the second verse slide 4, five in all.
    projection_->updateSettings([](ProjectionSettings s) {
        s.songSentences = 1;
        return s;
    });
    ASSERT_EQ(model_->slides().size(), 5);
    // The character under the pointer picks the slide that holds it.
    const struct {
        int pos;
        int offset;
        int slide;
    } points[] = {{0, 0, 0}, {0, 16, 1}, {0, 40, 2}, {0, 999, 0}, {0, -1, 0}, {2, 3, 4}, {7, 0, -1}};
    for (const auto& p : points)
        EXPECT_EQ(model_->slideAt(p.pos, p.offset), p.slide) << p.pos << " " << p.offset;

    // Slide 2 holds the third line of the first verse. The highlight in the preview must start at
    // the character where that slide starts, so both sides count from the same origin.
    model_->project(2, true);
    const QVariantMap highlight = model_->previewBlocks()[0].toMap().value(u"highlight"_s).toMap();
    EXPECT_EQ(highlight.value(u"start"_s).toInt(), model_->slides()[2].toMap().value(u"start"_s).toInt());

    // Two lines a slide: the third line is now in the second slide of the block, which is shown again.
    projection_->updateSettings([](ProjectionSettings s) {
        s.songSentences = 2;
        return s;
    });
    // The first verse now has two slides, lines one and two, then line three. The projection
    // follows the text that was shown and not the slide number: slide 2 becomes slide 1. Keeping
    // the number would have put the chorus on the outputs.
    EXPECT_EQ(onSongLayer(), u"a:g1:0.1"_s);
    EXPECT_EQ(model_->currentSlide(), 1);
}

TEST_F(SongbookPageModelTest, AnEditOfAVerseRenewsThePictureKeyOfItsSlidesOnly)
{
    const QStringList before = slideKeys();
    ASSERT_EQ(before.size(), 3);
    // All three blocks are replaced, but the two verses get the same text as before. Their keys
    // must stay equal, so a key has to come from the content of the slide and not from the fact
    // that an edit took place.
    songbook_->replaceVerses(0, {{VerseTag::verse, 1, u"Première ligne\nDeuxième ligne\nTroisième ligne"_s},
                                 {VerseTag::chorus, 0, u"Refrain changé"_s},
                                 {VerseTag::verse, 2, u"Second couplet"_s}});
    const QStringList after = slideKeys();
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_NE(after[1], before[1]);
    EXPECT_EQ(after[2], before[2]);
    // The frame is turned into JSON text and searched, so the check does not depend on where in
    // the frame the words are kept.
    const QVariantMap frame = model_->slides()[1].toMap().value(u"inputs"_s).toMap().value(u"frame"_s).toMap();
    EXPECT_TRUE(QString::fromUtf8(QJsonDocument::fromVariant(frame).toJson()).contains(u"Refrain changé"_s));

    songbook_->setTitle(0, u"Autre titre"_s);
    EXPECT_NE(slideKeys()[0], after[0]) << "the title is drawn on every slide";
}

// Checks that a write already asked for reaches the file even though the model, and with it the
// controller, is destroyed before the write has ended.
TEST_F(SongbookPageModelTest, ThePageMayLetItsControllerGoWhileAWriteWaitsForTheFile)
{
    const QString book = store_->pathOf(u"a"_s);
    const QString sideCar = QFileInfo(book).dir().filePath(u"a.meta.json"_s);
    // The second case continues from the file the first one left. The first turns V1 C1 V2 into V1
    // C1 V2 C1, and the second appends the chorus to that, which gives V1 C1 V2 C1 C1.
    const struct {
        const char* what;
        std::function<void(SongbookPageModel&)> meanwhile;
        QString stored;
    } cases[] = {
        {"the delayed write is under way", [this](SongbookPageModel&) { saveClock_->advance(400); },
         u"V1 C1 V2 C1"_s},
        {"opening another book writes the waiting edit first", [](SongbookPageModel& m) { m.open(u"b"_s); },
         u"V1 C1 V2 C1 C1"_s},
    };
    for (const auto& c : cases) {
        // The old model shares ownership of the old controller, so it goes first; assigning the
        // new controller then releases the old one before the book is loaded again.
        model_.reset();
        songbook_ = std::make_shared<SongbookController>(u"cantiques"_s, store_, nullptr,
                                                         SongbookController::CategorySource(),
                                                         std::make_unique<test::VirtualTimer>(saveClock_));
        test::await(songbook_->loaded());
        model_ = std::make_unique<SongbookPageModel>(songbook_, projection_);
        // The page holds the only reference left: its going ends the controller.
        songbook_.reset();
        model_->appendBlock(1);
        c.meanwhile(*model_);
        model_.reset();

        // Every write asked for ends, and what follows it (which may queue the side-car) has run and found no
        // controller to touch: nothing is pending before and after the queued events are handled.
        const auto settled = [&] {
            return FileWriteChain::pending(book).isFinished() && FileWriteChain::pending(sideCar).isFinished();
        };
        // The comma expression runs the queued events and then asks again whether the writes are
        // done. If handling those events queued a side-car write, settled() is false and the loop
        // waits once more. A single wait could end between the book's write and the one that
        // follows it.
        do
            ASSERT_TRUE(test::processEventsUntil(settled)) << c.what;
        while ((QCoreApplication::processEvents(), !settled()));
        const std::shared_ptr<Songbook> stored = test::await(store_->load(u"a"_s));
        EXPECT_EQ(QString::fromStdString(stored->song(0).raw()["Sequence"].get<std::string>()), c.stored) << c.what;
    }
}

// Replaces the fixture's model with one that has agendas, a clipboard function and the two mode
// switches, then checks the entries of the song menu and what running them does.
TEST_F(SongbookPageModelTest, TheSongMenuFollowsTheModeAndTheAgendaModuleAndRunsItsEntries)
{
    auto projectionMode = std::make_shared<StateNotifier<bool>>(true);
    auto agendaShown = std::make_shared<StateNotifier<bool>>(true);
    auto agendas = std::make_shared<AgendaController>(nullptr, nullptr);
    agendas->create(u"Lectures"_s, AgendaKind::versets, true);
    // The id is kept because the menu entry's action is "agenda:" followed by it; the title
    // appears only in the label.
    const QString choir = agendas->create(u"Chorale du dimanche"_s, AgendaKind::chorale, false).id;
    QStringList copied;
    SongbookPageSources sources;
    sources.projectionMode = projectionMode;
    sources.agendaShown = agendaShown;
    sources.agenda = agendas;
    // The function writes to a local list by reference, so that list has to outlive the model's
    // use of it within this test.
    sources.copyText = [&](const QString& text) { copied << text; };
    model_ = std::make_unique<SongbookPageModel>(songbook_, projection_, sources);
    QSignalSpy messages(model_.get(), &SongbookPageModel::message);
    // Joins action and label with "=", so one string list checks entries, labels and order
    // together. The divider has no label and reads "divider=".
    const auto menu = [&](int index) {
        QStringList entries;
        for (const QVariant& entry : model_->songMenu(index))
            entries << entry.toMap().value(u"action"_s).toString() + u'=' + entry.toMap().value(u"label"_s).toString();
        return entries;
    };

    // Songs go only to the agendas that take songs.
    const QStringList agendaEntries{u"divider="_s,
                                    u"agenda:"_s + choir + u"=Ajouter à « Chorale du dimanche » (Chorale)"_s,
                                    u"newAgenda=Ajouter à un nouvel agenda…"_s};
    const QStringList common{u"copy=Copier les paroles"_s, u"share=Partager (enregistrer en texte)…"_s};
    const struct {
        bool projection;
        bool agenda;
        QStringList entries;
    } modes[] = {
        {true, true, QStringList{u"project=Projeter"_s} + common + agendaEntries},
        {false, true, common + agendaEntries},
        {true, false, QStringList{u"project=Projeter"_s} + common},
    };
    // The switches change after the model was created, so the menu has to follow their current
    // values. The projection switch governs the "project" entry; the agenda switch governs the
    // divider, the agendas and the new-agenda entry.
    for (const auto& mode : modes) {
        projectionMode->setState(mode.projection);
        agendaShown->setState(mode.agenda);
        EXPECT_EQ(menu(1), mode.entries) << mode.projection << " " << mode.agenda;
    }

    // "Projeter" from the list selects the song and makes its first slide live.
    model_->runSongMenu(1, u"project"_s);
    EXPECT_EQ(model_->selectedSong(), 1);
    EXPECT_EQ(onSongLayer(), u"a:g2:0"_s);
    EXPECT_TRUE(projection_->state().live);

    model_->runSongMenu(0, u"copy"_s);
    ASSERT_EQ(copied.size(), 1);
    EXPECT_EQ(copied[0].section(u'\n', 0, 0), u"1. Grâce infinie"_s);
    EXPECT_EQ(messages.takeLast()[0].toString(), u"« 1. Grâce infinie » copié."_s);

    // The song goes to the chosen agenda, or to a new singers' agenda, with its book and number.
    model_->runSongMenu(0, u"agenda:"_s + choir);
    EXPECT_EQ(messages.takeLast()[0].toString(), u"« 1. Grâce infinie » ajouté à « Chorale du dimanche »."_s);
    model_->addToNewAgenda(1, u"Répétition"_s);
    EXPECT_EQ(messages.takeLast()[0].toString(), u"« 2. Louange » ajouté à « Répétition »."_s);
    // An unknown title gives an empty Agenda, whose missing items make the checks below fail
    // without a crash.
    const auto agendaNamed = [&](const QString& title) {
        for (const Agenda& agenda : agendas->state().agendas)
            if (agenda.title == title)
                return agenda;
        return Agenda{};
    };
    const Agenda rehearsal = agendaNamed(u"Répétition"_s);
    EXPECT_EQ(rehearsal.kind, AgendaKind::chorale);
    ASSERT_EQ(rehearsal.items.size(), 1);
    ASSERT_TRUE(rehearsal.items[0].origin);
    // The origin is an optional that holds a variant. The optional is checked first because it is
    // dereferenced here; get_if then gives null if the item came from something other than a song.
    const auto* origin = std::get_if<SongOrigin>(&*rehearsal.items[0].origin);
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->songbook, u"a"_s);
    EXPECT_EQ(origin->songbookName, u"Alpha"_s);
    // The number is the song's number in the book, while the menu was called with its index: index
    // 1 is number 2.
    EXPECT_EQ(origin->number, 2);
    EXPECT_EQ(agendaNamed(u"Chorale du dimanche"_s).items.size(), 1);

    // The dialog offers the kinds that take songs only: a Bible kind asked all the same gives a singers' agenda,
    // never a default one, and the default Bible agenda keeps its role.
    EXPECT_EQ(model_->songAgendaKinds(), (QStringList{u"chorale"_s, u"ensemble"_s, u"autre"_s}));
    const QString verses = agendas->create(u"Versets du culte"_s, AgendaKind::versets, true).id;
    model_->addToNewAgenda(1, u"Par erreur"_s, u"versets"_s);
    const Agenda mistaken = agendaNamed(u"Par erreur"_s);
    EXPECT_EQ(mistaken.kind, AgendaKind::chorale);
    EXPECT_FALSE(mistaken.isDefault);
    EXPECT_EQ(mistaken.items.size(), 1);
    EXPECT_TRUE(agendaNamed(u"Versets du culte"_s).isDefault);
    EXPECT_EQ(agendaNamed(u"Versets du culte"_s).id, verses);

    // No open book, hence no side-car record: no menu.
    auto empty = std::make_shared<SongbookController>(u"chants"_s, store_, nullptr);
    test::await(empty->loaded());
    EXPECT_TRUE(SongbookPageModel(empty, projection_, sources).songMenu(0).isEmpty());
}

TEST_F(SongbookPageModelTest, TheServerListDecidesTheBannerAndTheEntriesThatNeedTheServerFile)
{
    // Book "a" came from the server at version 2 and was edited here since.
    SongbookStore::InstallOptions options;
    // Installs book "a" again over the first copy, now with a server version and the mark of local
    // edits. The controller had loaded the earlier copy, so the book is opened again afterwards.
    options.category = u"cantiques"_s;
    options.serverVersion = 2;
    options.localModified = true;
    test::await(store_->install(u"a"_s, modelBook(u"Alpha"_s), options));
    test::await(songbook_->open(u"a"_s));

    RemoteLibraryFile served;
    served.code = u"a"_s;
    served.version = 4;
    served.myCopy = RemoteUserCopy{};
    bool fails = false;
    SongbookPageSources sources;
    // The body is a coroutine, so the exception reaches whoever awaits the task and not the caller
    // that starts it. It reads "fails" and "served" through the closure, which is why the closure
    // moves into the model and both variables live until the end of the test. Changing "fails"
    // later switches the outcome of the next fetch.
    sources.serverSongbooks = [&]() -> QCoro::Task<QList<RemoteLibraryFile>> {
        if (fails)
            throw SongbookFileError(u"Serveur injoignable."_s);
        QList<RemoteLibraryFile> listed;
        listed.append(served);
        co_return listed;
    };
    sources.bookPath = [this](const QString& code) { return store_->pathOf(code); };
    model_ = std::make_unique<SongbookPageModel>(songbook_, projection_, std::move(sources));
    // Collects the actions that can be chosen, in menu order. Dividers are skipped because they
    // may count as enabled entries without being an action.
    const auto enabled = [&] {
        QStringList on;
        for (const QVariant& entry : model_->songbookMenu())
            if (entry.toMap().value(u"enabled"_s).toBool() && entry.toMap().value(u"action"_s) != u"divider"_s)
                on << entry.toMap().value(u"action"_s).toString();
        return on;
    };
    const QStringList always{u"serverSongbooks"_s, u"newSongbook"_s, u"importSongs"_s, u"upload"_s,
                             u"location"_s, u"remove"_s};
    // Before the list has come, nothing needs the server's file.
    EXPECT_TRUE(model_->banner().isEmpty());
    EXPECT_EQ(enabled(), always);

    QSignalSpy changes(model_.get(), &SongbookPageModel::changed);
    model_->fetchServerSongbooks();
    ASSERT_TRUE(test::processEventsUntil([&] { return !model_->banner().isEmpty(); }));
    EXPECT_EQ(model_->banner().value(u"action"_s), u"revert"_s) << "installing would replace the edits";
    EXPECT_TRUE(model_->banner().value(u"text"_s).toString().startsWith(
        u"Version 4 du recueil commun disponible. Vous avez modifié"_s));
    EXPECT_EQ(enabled(), (QStringList{u"serverSongbooks"_s, u"newSongbook"_s, u"importSongs"_s, u"upload"_s,
                                      u"restore"_s, u"revert"_s, u"location"_s, u"remove"_s}));

    // A failed list hides the banner and disables what needs the server's file again.
    fails = true;
    // The count is taken before the fetch, so the wait ends on a signal sent by this fetch and not
    // on an earlier one.
    const qsizetype before = changes.size();
    model_->fetchServerSongbooks();
    ASSERT_TRUE(test::processEventsUntil([&] { return changes.size() > before; }));
    EXPECT_TRUE(model_->banner().isEmpty());
    EXPECT_EQ(enabled(), always);

    // The journal hears once that the server is away, not at every visit while it stays away; again once it came
    // back and went away anew.
    static int away = 0;
    away = 0;
    // The previous handler has to be put back before the test returns. The lines up to that point
    // use EXPECT and no ASSERT, since a failed ASSERT would return early and leave this handler
    // installed.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        away += text.startsWith(u"Recueils du serveur indisponibles"_s) ? 1 : 0;
    });
    const auto fetch = [&] {
        const qsizetype asked = changes.size();
        model_->fetchServerSongbooks();
        EXPECT_TRUE(test::processEventsUntil([&] { return changes.size() > asked; }));
    };
    // The server was already away, so these two failures add nothing. The successful fetch after
    // them ends that absence, the next failure is written, and the one after it is not: one
    // message in total.
    fetch();
    fetch();
    EXPECT_EQ(away, 0) << "the first failure above was already written";
    fails = false;
    fetch();
    fails = true;
    fetch();
    fetch();
    qInstallMessageHandler(previous);
    EXPECT_EQ(away, 1);

    // The file's place is told at once; every other action goes to the dialogs and operations.
    QSignalSpy messages(model_.get(), &SongbookPageModel::message);
    QSignalSpy actions(model_.get(), &SongbookPageModel::songbookAction);
    model_->runSongbookAction(u"location"_s);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0][0].toString(), u"Fichier : "_s + store_->pathOf(u"a"_s));
    model_->runSongbookAction(u"remove"_s);
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0][0].toString(), u"remove"_s);
}

TEST_F(SongbookPageModelTest, SavingTheLyricsWritesTheFileAndReportsIt)
{
    EXPECT_EQ(model_->songFileName(), u"1. Grâce infinie.txt"_s);
    // The save dialog opens in the documents folder, not at the root of the disk.
    EXPECT_EQ(model_->songFileSuggestion(), QUrl::fromLocalFile(QDir(userExportsFolder()).filePath(u"1. Grâce infinie.txt"_s)));
    QSignalSpy messages(model_.get(), &SongbookPageModel::message);
    const QString path = dir_.filePath(u"chant.txt"_s);
    // The text starts with the song's numbered title, which is the first line checked here, and
    // the message gives the path that was written.
    model_->saveSongText(path);
    EXPECT_EQ(QString::fromUtf8(test::readFile(path)).section(u'\n', 0, 0), u"1. Grâce infinie"_s);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0][0].toString(), u"Enregistré : "_s + path);
    // A path that ends in a slash and lies in a folder that does not exist cannot be written as a
    // file. The user must still get a message, and not the one that reports success.
    model_->saveSongText(dir_.filePath(u"absent/"_s));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_NE(messages[1][0].toString(), u"Enregistré : "_s + dir_.filePath(u"absent/"_s));
}

namespace {

// Adds the search field to the page's fixture. The bar and the page model share one songbook
// controller, so a hit opened in the bar shows up as the model's selected song.
class SongSearchBarModelTest : public SongbookPageModelTest {
protected:
    void SetUp() override
    {
        // The base has to run first, because it creates the controller handed to the bar.
        SongbookPageModelTest::SetUp();
        bar_ = std::make_unique<SongSearchBarModel>(songbook_, std::make_unique<test::VirtualTimer>(debounce_));
    }
    QStringList titles() const
    {
        QStringList list;
        for (const QVariant& hit : bar_->hits())
            list << hit.toMap().value(u"title"_s).toString();
        return list;
    }

    // The typing delay has a clock of its own, so advancing it does not also set off a delayed
    // save.
    std::shared_ptr<test::VirtualTimer::Clock> debounce_ = std::make_shared<test::VirtualTimer::Clock>();
    std::unique_ptr<SongSearchBarModel> bar_;
};

} // namespace

TEST_F(SongSearchBarModelTest, SearchesAfterTheDelayWrapsTheHighlightAndClearsAtOnce)
{
    bar_->textChanged(u"grace"_s, true);
    // The delay is 150 ms: at 149 nothing has been searched, and one more millisecond starts the
    // search. Its result arrives through the event loop, hence the wait.
    debounce_->advance(149);
    EXPECT_FALSE(bar_->searched());
    debounce_->advance(1);
    ASSERT_TRUE(test::processEventsUntil([&] { return bar_->searched(); }));
    EXPECT_EQ(titles(), (QStringList{u"Grâce infinie"_s})) << "accents are folded";
    EXPECT_TRUE(bar_->popupShown());

    // Each of the three titles contains an "e" once accents are folded, so the list has three
    // hits. From hit 0 a move of -1 wraps to hit 2, and a move of 1 wraps back to 0.
    bar_->textChanged(u"e"_s, true);
    debounce_->advance(150);
    ASSERT_TRUE(test::processEventsUntil([&] { return bar_->hits().size() == 3; }));
    EXPECT_EQ(bar_->cursor(), 0);
    bar_->move(-1);
    EXPECT_EQ(bar_->cursor(), 2);
    bar_->move(1);
    EXPECT_EQ(bar_->cursor(), 0);

    bar_->hidePopup();
    EXPECT_FALSE(bar_->popupShown());
    bar_->focusGained();
    EXPECT_TRUE(bar_->popupShown()) << "the same hits come back with the focus";

    // A text of spaces counts as empty. The hits go away without the clock being advanced, so
    // clearing does not wait for the delay.
    bar_->textChanged(u"   "_s, true);
    EXPECT_FALSE(bar_->searched());
    EXPECT_FALSE(bar_->popupShown());
    EXPECT_TRUE(bar_->hits().isEmpty());

    // Nothing found: the drop-down shows its line, the arrows do nothing, Enter opens nothing.
    bar_->textChanged(u"zzz"_s, true);
    debounce_->advance(150);
    ASSERT_TRUE(test::processEventsUntil([&] { return bar_->searched(); }));
    EXPECT_TRUE(bar_->popupShown());
    bar_->move(1);
    EXPECT_EQ(bar_->cursor(), -1);
    EXPECT_FALSE(test::await(bar_->submit(u"zzz"_s, true)));
}

TEST_F(SongSearchBarModelTest, EnterBeforeTheDelaySearchesAtOnceAndOpensTheFirstHitInAnotherBook)
{
    bar_->setAll(true, QString(), true);
    EXPECT_TRUE(songbook_->state().searchAll);
    EXPECT_FALSE(bar_->searched()) << "an empty field starts no search";

    QSignalSpy chosen(bar_.get(), &SongSearchBarModel::chosen);
    bar_->textChanged(u"ecoute"_s, true);
    // The clock is not advanced, so the search comes from submit() itself. It must also cancel the
    // delayed one, which would otherwise run later and bring the drop-down back after the song was
    // chosen.
    ASSERT_TRUE(test::await(bar_->submit(u"ecoute"_s, true)));
    EXPECT_EQ(chosen.size(), 1);
    EXPECT_FALSE(bar_->searched());
    EXPECT_FALSE(debounce_->due >= 0) << "the pending search was dropped";
    ASSERT_TRUE(test::processEventsUntil([&] { return model_->selectedSong() == 2; }));

    // Switching the scope with text searches again at once; the detail names the book only across books.
    bar_->setAll(true, u"louez"_s, true);
    ASSERT_TRUE(test::processEventsUntil([&] { return bar_->hits().size() == 2; }));
    EXPECT_EQ(bar_->hits()[1].toMap().value(u"detail"_s), u"« Louez le Seigneur » · Beta"_s);
    bar_->setAll(false, u"louez"_s, true);
    ASSERT_TRUE(test::processEventsUntil([&] { return bar_->hits().size() == 1; }));
    EXPECT_EQ(bar_->hits()[0].toMap().value(u"detail"_s), u"« Louez le Seigneur »"_s);

    // A number typed over the hits of another text and entered at once finds its own song, not the old hit.
    bar_->textChanged(u"3"_s, true);
    // Number 3 is the song at index 2. The text is entered while the hits of "louez" are still
    // listed, so submit() has to search for the new text before it opens anything.
    ASSERT_TRUE(test::await(bar_->submit(u"3"_s, true)));
    ASSERT_TRUE(test::processEventsUntil([&] { return model_->selectedSong() == 2; }));
}
