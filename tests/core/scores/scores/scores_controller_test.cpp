// The scores controller over a real store in a temporary folder, and the link index derived from its list.
#include "core/controllers/scores/scores_controller.h"
#include "core/io/atomic_file.h"
#include "core/io/safe_name.h"
#include "core/json/json.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/services/scores/score_store.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// Runs a controller over a store on real files, with a clock and an id source the test controls.
// The member order matters: the controller is destroyed before the store, and the store before the
// folder. The clock and the counter capture `this`, so a Fixture must stay where it was built.
struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<ScoreStore> store;
    // Raised at each reading of the clock, so no two readings are equal; equal dates in a test
    // therefore come from a single reading.
    std::int64_t tick = 0;
    std::unique_ptr<ScoresController> scores;
    int published = 0;

    // The folder holds `files` (name to text) before the store loads; ids come from `ids` while it lasts.
    explicit Fixture(const std::vector<std::pair<const char*, const char*>>& files = {}, QStringList ids = {})
        : store(std::make_shared<ScoreStore>(dir.filePath(u"partitions"_s)))
    {
        // Written before preload(), which fills the list from what the folder holds at that
        // moment.
        for (const auto& [name, text] : files)
            test::writeFile(QDir(store->folder()).filePath(QString::fromLatin1(name)), text);
        test::await(store->preload());
        // Shared, so that copies of the callback draw from one list and an id is handed out once.
        // When the list is empty, real new ids take over.
        auto next = std::make_shared<QStringList>(std::move(ids));
        scores = std::make_unique<ScoresController>(
            store, [this] { return ScoreTime{1'700'000'000'000'000 + ++tick, false}; },
            [next] { return next->isEmpty() ? newSolfaId() : next->takeFirst(); });
        // Connected after construction, so `published` counts the changes made by the test and not
        // the initial state.
        QObject::connect(scores.get(), &StateNotifierBase::stateChanged, [this] { ++published; });
    }

    // The ids in list order, trashed scores included: trashing a score does not take it out of the
    // state.
    QStringList order() const
    {
        QStringList ids;
        for (const auto& entry : scores->state().entries)
            ids.append(entry->id);
        return ids;
    }
    Json file(const QString& id) const { return json::parse(test::readFile(QDir(store->folder()).filePath(id + u".json"_s))); }
    // Waits until the file of `id` holds `version`.
    bool written(const QString& id, int version) const
    {
        // Files are written after the controller call has returned, so this runs the event loop
        // and looks again. Empty bytes mean there is nothing to parse yet, and a file without a
        // version reads as 0, which matches no saved version.
        return test::processEventsUntil([&] {
            const QByteArray bytes = test::readFile(QDir(store->folder()).filePath(id + u".json"_s));
            return !bytes.isEmpty() && json::parse(bytes).value("version", 0) == version;
        });
    }
};

// Three scores, newest first: c, b, a.
const std::vector<std::pair<const char*, const char*>> threeScores = {
    {"a.json", R"({"id":"a","doc":{"title":"Gloire"},"updated":"2025-01-01T00:00:00"})"},
    {"b.json", R"({"id":"b","doc":{"title":"Hosanna"},"updated":"2025-01-02T00:00:00"})"},
    {"c.json", R"({"id":"c","doc":{"title":"Alléluia"},"updated":"2025-01-03T00:00:00"})"},
};

// An entry in memory for the link index. It sets no dates, since the index sorts by title, number
// and id.
std::shared_ptr<ScoreEntry> entryOf(const QString& id, const QString& title, const QString& number = {},
                                    const QString& songbook = {}, const QString& guid = {}, bool trashed = false)
{
    auto entry = std::make_shared<ScoreEntry>();
    entry->id = id;
    entry->doc = SolfaDoc::empty(title);
    entry->doc->number = number;
    entry->doc->songbook = songbook;
    entry->doc->songGuid = guid;
    entry->trashed = trashed;
    return entry;
}

} // namespace

TEST(ScoresController, EditsMoveToTheTopTrashKeepsThePlaceDuplicatesAreNew)
{
    Fixture f(threeScores);
    ASSERT_EQ(f.order(), (QStringList{u"c"_s, u"b"_s, u"a"_s}));

    // byId() gives the list's own entry, so the title is edited in place and saved() is what
    // records it: it raises the version from 1 to 2, moves the score to the top and writes the
    // file.
    const auto a = f.scores->byId(u"a"_s);
    a->doc->title = u"Gloire à Dieu"_s;
    f.scores->saved(a);
    EXPECT_EQ(f.order(), (QStringList{u"a"_s, u"c"_s, u"b"_s}));
    EXPECT_EQ(a->version, 2);
    EXPECT_TRUE(f.written(u"a"_s, 2));
    EXPECT_EQ(f.file(u"a"_s).at("doc").at("title"), "Gloire à Dieu");

    const auto b = f.scores->byId(u"b"_s);
    const ScoreTime bUpdated = b->updated;
    // Taken just before the call, so that exactly one publication is expected for the trashing.
    const int before = f.published;
    f.scores->trash(b);
    EXPECT_EQ(f.published, before + 1) << "a list in the same order is still published";
    EXPECT_EQ(f.order(), (QStringList{u"a"_s, u"c"_s, u"b"_s}));
    EXPECT_EQ(b->updated, bUpdated);
    EXPECT_EQ(b->version, 1);
    // Trashing leaves the version at 1, so the flag in the file is what shows that the change was
    // written.
    EXPECT_TRUE(test::processEventsUntil([&] { return f.file(u"b"_s).value("trashed", false); }));

    const auto copy = f.scores->duplicate(*a);
    EXPECT_EQ(f.order().front(), copy->id);
    EXPECT_EQ(copy->doc->title, u"Gloire à Dieu (copie)"_s);
    EXPECT_EQ(copy->version, 1);
    // The test clock advances at each reading, so equal dates mean that both were taken from one
    // reading.
    EXPECT_EQ(copy->created, copy->updated);
    // The copy needs a document of its own; with a shared one, the "(copie)" title would also
    // appear on the original.
    EXPECT_NE(copy->doc.get(), a->doc.get());
    EXPECT_EQ(a->doc->title, u"Gloire à Dieu"_s);

    test::await(f.scores->emptyTrash());
    EXPECT_FALSE(f.scores->byId(u"b"_s));
    EXPECT_FALSE(QFile::exists(QDir(f.store->folder()).filePath(u"b.json"_s)));
}

TEST(ScoresController, NewScoresNeverReuseAHeldId)
{
    // The generator first gives ids already held: in the list, then only in the store (a trashed, deleted one is
    // out of both).
    Fixture f(threeScores, {u"a"_s, u"c"_s, u"n1"_s});
    NewScore fields;
    fields.title = u"Nouvelle partition"_s;
    fields.number = u" 12 "_s;
    fields.themes = {u"Noël"_s};
    fields.voices = 2;
    fields.time = u"3/4"_s;
    // "a" and "c" are drawn and refused because the list holds them, and "n1" is the first free
    // one. The number is trimmed on the way, from " 12 " to "12".
    const auto entry = f.scores->create(fields);
    EXPECT_EQ(entry->id, u"n1"_s);
    EXPECT_EQ(entry->doc->number, u"12"_s);
    EXPECT_EQ(entry->doc->voiceCount(), 2);
    EXPECT_EQ(f.order().front(), u"n1"_s);
    EXPECT_TRUE(f.written(u"n1"_s, 1));
}

TEST(ScoresController, SetSongLink)
{
    struct Case {
        const char* name;
        QStringList ids;
        QString guid;
        QString songbook;
        QStringList order;
        // The link of a, b and c afterwards ("" when none).
        QStringList links;
        // False where no link ends up different; the list is then neither published nor reordered,
        // and the versions stay at 1.
        bool publishes;
    };
    // At the start the order is c, b, a, and only c has a link, LS/g2. The guid and songbook are
    // trimmed before use. Changed scores move to the top in the order the caller gave, so {a, b}
    // yields a, b, c. A blank guid clears the songbook as well, which leaves the link of c empty.
    const QList<Case> cases = {
        {"links in the given order, changed first", {u"a"_s, u"b"_s}, u" g1 "_s, u" LS"_s,
         {u"a"_s, u"b"_s, u"c"_s}, {u"LS/g1"_s, u"LS/g1"_s, u"LS/g2"_s}, true},
        {"an id twice changes once", {u"b"_s, u"b"_s}, u"g1"_s, u"LS"_s,
         {u"b"_s, u"c"_s, u"a"_s}, {QString(), u"LS/g1"_s, u"LS/g2"_s}, true},
        {"a blank guid unlinks", {u"c"_s}, u"  "_s, u"LS"_s, {u"c"_s, u"b"_s, u"a"_s}, {QString(), QString(), QString()},
         true},
        {"an unknown id is skipped", {u"zz"_s}, u"g1"_s, u"LS"_s, {u"c"_s, u"b"_s, u"a"_s},
         {QString(), QString(), u"LS/g2"_s}, false},
        {"the link every score has already changes nothing", {u"c"_s}, u"g2"_s, u"LS"_s, {u"c"_s, u"b"_s, u"a"_s},
         {QString(), QString(), u"LS/g2"_s}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::pair<const char*, const char*>> files = {
            threeScores[0], threeScores[1],
            {"c.json", R"({"id":"c","doc":{"songbook":"LS","songGuid":"g2"},"updated":"2025-01-03T00:00:00"})"}};
        // A fresh fixture for each case, so the links, the order and the versions start from the
        // same point.
        Fixture f(files);
        const int before = f.published;
        f.scores->setSongLink(c.ids, c.guid, c.songbook);
        EXPECT_EQ(f.order(), c.order);
        QStringList links;
        for (const char* id : {"a", "b", "c"}) {
            const auto entry = f.scores->byId(QString::fromLatin1(id));
            links.append(entry->doc->songbook.isEmpty() ? QString() : entry->doc->songbook + u"/"_s + entry->doc->songGuid);
        }
        EXPECT_EQ(links, c.links);
        EXPECT_EQ(f.published > before, c.publishes);
        // The versions go from 1 to 2 for the ids named in a case that changes something. Naming b
        // twice still gives 2, not 3.
        for (const auto& entry : f.scores->state().entries)
            EXPECT_EQ(entry->version, c.ids.contains(entry->id) && c.publishes ? 2 : 1) << entry->id.toStdString();
    }
}

TEST(ScoresController, KnownThemes)
{
    const std::vector<std::pair<const char*, const char*>> files = {
        {"a.json", R"({"id":"a","doc":{"themes":["  adoration ","Jeunesse"]},"updated":"2025-02-01T00:00:00"})"},
        {"b.json", R"({"id":"b","doc":{"themes":["JEUNESSE","","Mission"]},"trashed":true,"updated":"2025-01-01T00:00:00"})"}};
    Fixture f(files);
    QStringList expected = ScoresController::builtInThemes();
    EXPECT_EQ(expected.size(), 15);
    const QStringList themes = f.scores->knownThemes();
    // 15 built-in themes plus two. "  adoration " is a built-in one once trimmed and folded,
    // "JEUNESSE" repeats "Jeunesse", and the empty one is skipped. "Mission" counts although its
    // score is in the trash. The spelling kept is that of the first score in the list.
    ASSERT_EQ(themes.size(), 17);
    EXPECT_EQ(themes.mid(0, 15), expected);
    EXPECT_EQ(themes.mid(15), (QStringList{u"Jeunesse"_s, u"Mission"_s}));
}

TEST(ScoresController, AccountEntriesFollowTheirDateAndAnUnsafeIdIsRefused)
{
    Fixture f(threeScores);
    auto received = entryOf(u"d"_s, u"Du compte"_s);
    // Noon on 2 January lies between b and c. A score from the account is placed by its own date
    // instead of moving to the top as a local edit does.
    received->updated = *ScoreTime::parse(u"2025-01-02T12:00:00Z"_s);
    test::await(f.scores->putFromAccount(received));
    EXPECT_EQ(f.order(), (QStringList{u"c"_s, u"d"_s, u"b"_s, u"a"_s}));
    EXPECT_EQ(f.file(u"d"_s).at("updated"), "2025-01-02T12:00:00.000Z");

    // The id becomes the file name, so this one would lead out of the store's folder to x.json
    // beside it. The refusal must leave neither a list entry nor that file.
    const auto escaping = entryOf(u"../x"_s, u"Ailleurs"_s);
    EXPECT_THROW(test::await(f.scores->putFromAccount(escaping)), UnsafeNameError);
    EXPECT_FALSE(f.scores->byId(u"../x"_s));
    EXPECT_FALSE(QFile::exists(f.dir.filePath(u"x.json"_s)));

    test::await(f.scores->removeFromAccount(u"d"_s));
    EXPECT_FALSE(f.scores->byId(u"d"_s));
    EXPECT_FALSE(QFile::exists(QDir(f.store->folder()).filePath(u"d.json"_s)));
}

TEST(ScoresController, FailedWritesAreShownUntilASaveSucceeds)
{
    Fixture f(threeScores);
    // Set up before the first failure, because the test counts the signals: one when "a" fails and
    // one when it is saved again.
    QSignalSpy changed(f.scores.get(), &ScoresController::failedIdsChanged);
    const QString folder = f.store->folder();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // A plain file now takes the folder's path, so no score file can be created under it and the
    // save has to fail.
    test::writeFile(folder, "pas un dossier");
    const auto a = f.scores->byId(u"a"_s);
    f.scores->saved(a);
    ASSERT_TRUE(test::processEventsUntil([&] { return !f.scores->failedIds().isEmpty(); }));
    EXPECT_EQ(f.scores->failedIds(), QSet<QString>{u"a"_s});
    EXPECT_EQ(f.order().front(), u"a"_s) << "the edit stays in the list";

    ASSERT_TRUE(QFile::remove(folder));
    // The failed save had already raised the version to 2, so this one writes 3. The folder is
    // gone as well and has to be made again by the store.
    f.scores->saved(a);
    EXPECT_TRUE(f.written(u"a"_s, 3));
    EXPECT_TRUE(test::processEventsUntil([&] { return f.scores->failedIds().isEmpty(); }));
    EXPECT_EQ(changed.count(), 2);

    // A closed profile's controller ignores late edits.
    f.scores->dispose();
    // After dispose() the call returns without raising the version, which stays at 3.
    f.scores->saved(a);
    EXPECT_EQ(a->version, 3);
}

TEST(ScoresController, AScoreWhoseFileCannotBeDeletedStaysWhereItWas)
{
    // b's file and the copy of it under another name; the copy cannot go (a folder stands in its place).
    std::vector<std::pair<const char*, const char*>> files = threeScores;
    // Two files with the same id. The one with the later date, b.json, is the score shown, and the
    // list holds b once; deleting b must remove both files.
    files.push_back({"b copie.json", R"({"id":"b","doc":{"title":"Hosanna"},"updated":"2025-01-01T00:00:00"})"});
    Fixture f(files);
    const auto b = f.scores->byId(u"b"_s);
    f.scores->trash(b);
    // Waits for the write that trashing started, so that it does not land in the middle of the
    // file changes below.
    ASSERT_TRUE(f.written(u"b"_s, 1) && test::processEventsUntil([&] { return f.file(u"b"_s).value("trashed", false); }));
    const QString copy = QDir(f.store->folder()).filePath(u"b copie.json"_s);
    ASSERT_TRUE(QFile::remove(copy));
    // A folder that is not empty cannot be removed as a file can, so deleting this path fails.
    ASSERT_TRUE(QDir().mkpath(copy + u"/dedans"_s));

    EXPECT_THROW(test::await(f.scores->deleteForever(u"b"_s)), FileWriteError);
    EXPECT_EQ(f.order(), (QStringList{u"c"_s, u"b"_s, u"a"_s})) << "back in its place";
    // The very same object returns to the list and the store, still marked as trashed, so
    // references to it held elsewhere remain good.
    EXPECT_EQ(f.scores->byId(u"b"_s), b);
    EXPECT_TRUE(b->trashed);
    EXPECT_EQ(f.store->find(u"b"_s), b);

    // Once the copy can go, the next delete removes what is left.
    ASSERT_TRUE(QDir(copy).removeRecursively());
    // A plain file stands at the path again, so the second delete has something it can remove. Its
    // content does not matter to the deletion.
    test::writeFile(copy, "{}");
    test::await(f.scores->deleteForever(u"b"_s));
    EXPECT_EQ(f.order(), (QStringList{u"c"_s, u"a"_s}));
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_FALSE(f.store->find(u"b"_s));

    // Emptying the trash stops at the first score that stays, and keeps it.
    f.scores->trash(f.scores->byId(u"a"_s));
    f.scores->trash(f.scores->byId(u"c"_s));
    // Both writes must be over before c.json is replaced by a folder, or a late write could meet
    // the folder instead.
    ASSERT_TRUE(test::processEventsUntil([&] { return f.file(u"a"_s).value("trashed", false) && f.file(u"c"_s).value("trashed", false); }));
    const QString cFile = QDir(f.store->folder()).filePath(u"c.json"_s);
    ASSERT_TRUE(QFile::remove(cFile));
    ASSERT_TRUE(QDir().mkpath(cFile + u"/dedans"_s));
    // The list order is c, then a. The deletion of c fails first, so a is not reached and both
    // stay.
    EXPECT_THROW(test::await(f.scores->emptyTrash()), FileWriteError);
    EXPECT_EQ(f.order(), (QStringList{u"c"_s, u"a"_s}));
}

TEST(ScoreLinkIndex, OrderTrimmingAndTrash)
{
    // x4 is in the trash and x5 has a blank guid, so neither is indexed. The spaces around x2's
    // songbook and x3's guid are trimmed, which puts them under the same link as the others. The
    // comparisons below use positions in this array.
    const std::vector<std::shared_ptr<ScoreEntry>> entries = {
        entryOf(u"x1"_s, u"abc"_s, u"9"_s, u"LS"_s, u"g1"_s),
        entryOf(u"x2"_s, u"Abc"_s, QString(), u" LS "_s, u"g1"_s),
        entryOf(u"x3"_s, u"Ébène"_s, u"10"_s, u"LS"_s, u" g1"_s),
        entryOf(u"x4"_s, u"Zèle"_s, u"1"_s, u"LS"_s, u"g1"_s, true),
        entryOf(u"x5"_s, u"Seul"_s, u"1"_s, u"LS"_s, u"  "_s),
        entryOf(u"x6"_s, u"abc"_s, u"9"_s, u"LS"_s, u"g1"_s),
        entryOf(u"x7"_s, u"abc"_s, u"10"_s, u"LS"_s, u"g1"_s),
    };
    const ScoreLinkIndex index = ScoreLinkIndex::of(entries);
    // Folded titles first; equal titles by number (integers when both are, else texts: the empty one first); ids.
    EXPECT_EQ(index.scoresFor(u"LS"_s, u"g1"_s), (QStringList{u"x2"_s, u"x1"_s, u"x6"_s, u"x7"_s, u"x3"_s}));
    // The lookup trims its arguments just as the index trims the entries.
    EXPECT_EQ(index.scoresFor(u"  LS"_s, u"g1 "_s), index.scoresFor(u"LS"_s, u"g1"_s));
    EXPECT_TRUE(index.scoresFor(QString(), u"g1"_s).isEmpty());
    EXPECT_TRUE(index.scoresFor(u"LS"_s, QString()).isEmpty());
    EXPECT_TRUE(index.scoresFor(u"LS"_s, u"g2"_s).isEmpty());

    const struct {
        std::shared_ptr<ScoreEntry> a;
        std::shared_ptr<ScoreEntry> b;
        int sign;
    } comparisons[] = {
        {entries[1], entries[0], -1}, // "" before "9"
        {entries[0], entries[6], -1}, // 9 before 10 as integers
        {entryOf(u"y"_s, u"abc"_s, u"9a"_s), entryOf(u"z"_s, u"abc"_s, u"10"_s), 1}, // "9a" after "10" as texts
        {entries[0], entries[5], -1}, // same title and number: ids
        {entries[0], entries[2], -1}, // abc before ebene
    };
    for (const auto& c : comparisons) {
        const int order = ScoreLinkIndex::compareLinkedScores(*c.a, *c.b);
        // Only the sign of the result counts, so any negative value becomes -1 and any positive
        // one 1 before the comparison.
        EXPECT_EQ((order > 0) - (order < 0), c.sign) << c.a->id.toStdString() << " " << c.b->id.toStdString();
    }
}

TEST(ScoreLinkIndex, ThePublishedIndexChangesOnlyWhenALinkDoes)
{
    Fixture f(threeScores);
    // The fixture's unique_ptr owns the controller. The empty deleter lets the notifier take a
    // shared_ptr without deleting it a second time.
    auto scores = std::shared_ptr<ScoresController>(f.scores.get(), [](ScoresController*) {});
    ScoreLinkIndexNotifier index(scores);
    int published = 0;
    QObject::connect(&index, &StateNotifierBase::stateChanged, [&] { ++published; });

    // The save publishes a new list, but the index derived from it is equal to the last one and so
    // is not published.
    f.scores->saved(f.scores->byId(u"a"_s)); // no link changes
    EXPECT_EQ(published, 0);
    // Linking two scores in one call gives one publication of the index, not one per score. They
    // come out as a, b because "Gloire" sorts before "Hosanna".
    f.scores->setSongLink({u"a"_s, u"b"_s}, u"g1"_s, u"LS"_s);
    EXPECT_EQ(published, 1);
    EXPECT_EQ(index.state().scoresFor(u"LS"_s, u"g1"_s), (QStringList{u"a"_s, u"b"_s}));
    f.scores->trash(f.scores->byId(u"b"_s));
    EXPECT_EQ(published, 2);
    EXPECT_EQ(index.state().scoresFor(u"LS"_s, u"g1"_s), QStringList{u"a"_s});
    f.scores->trash(f.scores->byId(u"c"_s)); // not linked
    EXPECT_EQ(published, 2);
    // With false the score leaves the trash; its link was kept meanwhile, so it returns to the
    // index and this is the third change.
    f.scores->trash(f.scores->byId(u"b"_s), false);
    EXPECT_EQ(published, 3);
}
