/*
 * Tests playlists from their JSON form up to the controller that edits them. The first tests work
 * on literals in memory; the fixture tests use a temporary folder, mostly with a virtual clock in
 * place of the real delay and a recording wrapper around the file write. An edit goes from the
 * controller to the store, waits there for the timer, then reaches the write function, which notes
 * the bytes and queues the write. Those tests therefore advance the clock first and wait for the
 * pending write next, before they read the file back.
 */
#include "core/controllers/media/media_playlists_controller.h"
#include "core/io/atomic_file.h"
#include "core/json/json.h"
#include "core/services/media/media_library.h"
#include "core/services/media/playlist_store.h"
#include "core/session/profile_providers.h"
#include "core/services/support/virtual_delayed_call.h"
#include "tests/support/test_support.h"
#include "tests/support/warnings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace sorel {
namespace {

// Processes events while it waits, so work that needs the event loop can finish. ASSERT_TRUE
// leaves only this helper: after a timeout the test is marked failed, but the caller goes on.
void awaitFuture(QFuture<void> future)
{
    ASSERT_TRUE(test::processEventsUntil([&] { return future.isFinished(); }, 10000));
}

// The state is an optional that stays empty until the load ends, so the controller must be loaded
// and the index valid before this is called.
QStringList pathsOf(const MediaPlaylistsController& controller, int index)
{
    return controller.state()->at(index).paths;
}

TEST(MediaPlaylist, PathsInsideTheRootAreStoredRelativeByWholeComponents)
{
    const QString root = QStringLiteral("/p/medias");
    // Each pair is a path and its stored form. /p/medias2 begins with the same characters as the
    // root but is another folder, so comparing text alone would cut it wrongly. The root itself, a
    // path holding .. and a path already relative are also stored as given.
    const std::pair<const char*, const char*> cases[] = {
        {"/p/medias/audios/x.mp3", "audios/x.mp3"},
        {"/p/medias/chants/a b/é.ogg", "chants/a b/é.ogg"},
        {"/p/medias2/x.mp3", "/p/medias2/x.mp3"},
        {"/p/medias", "/p/medias"},
        {"/p/medias/", "/p/medias/"},
        {"/d/Music/y.mp3", "/d/Music/y.mp3"},
        {"/p/medias/../autre/z.mp3", "/p/medias/../autre/z.mp3"},
        {"relatif.mp3", "relatif.mp3"},
    };
    for (const auto& [path, stored] : cases) {
        const MediaPlaylist playlist{"id", "Liste", {QString::fromUtf8(path)}};
        const Json json = playlist.toJson(root);
        EXPECT_EQ(json::text(json["paths"][0].get<std::string>()), QString::fromUtf8(stored)) << path;
    }
    // Read back against the folder of the file, relative paths become absolute again.
    const MediaPlaylist stored{"id", "Liste", {"/p/medias/audios/x.mp3", "/d/Music/y.mp3"}};
    EXPECT_EQ(MediaPlaylist::fromJson(stored.toJson(root), root)->paths, stored.paths);
    // The same JSON read under another root moves only the relative entry: audios/x.mp3 becomes
    // /q/medias/audios/x.mp3, while /d/Music/y.mp3 stays where it was. Lists thus follow a media
    // folder that has moved.
    EXPECT_EQ(MediaPlaylist::fromJson(stored.toJson(root), QStringLiteral("/q/medias"))->paths,
              (QStringList{"/q/medias/audios/x.mp3", "/d/Music/y.mp3"}));
    // With no root given there is nothing to be relative to, so the path under /p/medias stays
    // absolute.
    EXPECT_EQ(json::dump(stored.toJson()), QByteArray(R"({"id":"id","name":"Liste","paths":["/p/medias/audios/x.mp3","/d/Music/y.mp3"]})"));
}

TEST(MediaPlaylist, EntriesNeedTextIdAndNameAndKeepTextPaths)
{
    // The second text is the paths joined with |, or "none" when the entry is refused. A numeric
    // or absent id refuses the whole entry, while absent or malformed paths only give an empty
    // list. In the first case the empty text, 3 and null are dropped, and a.mp3 is completed with
    // /r.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"id":"1","name":"A","paths":["a.mp3","",3,null,"/b.mp3"]})", "/r/a.mp3|/b.mp3"},
        {R"({"id":"1","name":"A"})", ""},
        {R"({"id":"1","name":"A","paths":"a.mp3"})", ""},
        {R"({"id":1,"name":"A","paths":[]})", "none"},
        {R"({"name":"A"})", "none"},
        {R"(["a.mp3"])", "none"},
    };
    for (const auto& [text, paths] : cases) {
        const std::optional<MediaPlaylist> playlist = MediaPlaylist::fromJson(json::parse(text), "/r");
        EXPECT_EQ(playlist ? playlist->paths.join('|') : QStringLiteral("none"), QString::fromUtf8(paths)) << text;
    }
}

TEST(PlaylistStore, FileFormsThatLoad)
{
    const QString root = QStringLiteral("/r");
    // The number is how many playlists are kept. An entry with a numeric id is dropped without
    // losing its neighbour, so the first case gives 1. A bare array is read like the object form,
    // and valid JSON of another shape gives no playlists instead of an error.
    const std::pair<const char*, int> cases[] = {
        {R"({"version":1,"playlists":[{"id":"1","name":"A","paths":[]},{"id":2}]})", 1},
        {R"([{"id":"1","name":"A"},{"id":"2","name":"B"}])", 2},
        {R"({"version":1})", 0},
        {"12", 0},
        {R"("texte")", 0},
    };
    for (const auto& [text, count] : cases)
        EXPECT_EQ(PlaylistStore::decode(text, root).size(), count) << text;
    // Text that is not JSON throws instead of giving an empty list, which lets a caller tell a
    // damaged file from an empty one.
    EXPECT_THROW(PlaylistStore::decode("{pas du json", root), JsonReadError);
}

// The callbacks given to the store capture this, so no store may outlive the fixture. The tests
// keep stores and controllers in local variables, which end before the fixture does.
class PlaylistsTest : public ::testing::Test {
protected:
    std::shared_ptr<PlaylistStore> makeStore()
    {
        return std::make_shared<PlaylistStore>(
            root.path(),
            [this] {
                auto call = std::make_unique<VirtualDelayedCall>(clock);
                // Ownership leaves with the return value, and the fixture keeps a plain pointer
                // for advance(). It designates the last call made and must not be used once that
                // call is destroyed.
                timer = call.get();
                return call;
            },
            [this](const QString& path, const QByteArray& bytes) {
                // The bytes are noted when the store hands them over, before the file is written.
                // The size of written therefore counts requests, and reading the file still needs
                // a wait on FileWriteChain::pending().
                written << bytes;
                return FileWriteChain::write(path, bytes);
            });
    }
    // Waits for build() to end, so the state holds a value when the controller is returned.
    std::unique_ptr<MediaPlaylistsController> loaded()
    {
        auto controller = std::make_unique<MediaPlaylistsController>(makeStore());
        test::await(controller->build());
        return controller;
    }
    // Virtual time moves only here, and moving the clock fires nothing by itself: poll() is what
    // lets a due call run. The timer pointer must be set by then.
    void advance(int ms)
    {
        clock.now += ms;
        timer->poll();
    }
    QString file() const { return QDir(root.path()).filePath("listes.json"); }

    QTemporaryDir root;
    VirtualClock clock;
    VirtualDelayedCall* timer = nullptr;
    QList<QByteArray> written;
};

TEST_F(PlaylistsTest, EditsFollowTheirRules)
{
    auto lists = loaded();
    EXPECT_EQ(lists->state(), QList<MediaPlaylist>());
    // A blank name falls back to Liste, and other names lose the spaces around them.
    const QString blank = lists->create(QStringLiteral("   "));
    const QString other = lists->create(QStringLiteral("  Dimanche "), {"b"});
    EXPECT_EQ(blank.size(), 36);
    EXPECT_EQ(lists->state()->at(0).name, QStringLiteral("Liste"));
    EXPECT_EQ(lists->state()->at(1).name, QStringLiteral("Dimanche"));
    lists->rename(blank, QStringLiteral("   "));
    EXPECT_EQ(lists->state()->at(0).name, QStringLiteral("Liste"));
    lists->rename(blank, QStringLiteral(" Louange "));
    EXPECT_EQ(lists->state()->at(0).name, QStringLiteral("Louange"));

    // Paths already in the list are skipped, as are repeats within the call: b is there, so a, b,
    // a adds a single a after it.
    lists->add(other, {"a", "b", "a"});
    EXPECT_EQ(pathsOf(*lists, 1), (QStringList{"b", "a"}));
    lists->add(blank, {"a", "c", "b"});
    // The list is a, c, b at this point, so index 1 takes out c.
    lists->removeAt(blank, 1);
    EXPECT_EQ(pathsOf(*lists, 0), (QStringList{"a", "b"}));
    // An unknown id is ignored: neither list receives z.
    lists->add(QStringLiteral("inconnu"), {"z"});
    EXPECT_EQ(pathsOf(*lists, 0), (QStringList{"a", "b"}));
    EXPECT_EQ(pathsOf(*lists, 1), (QStringList{"b", "a"}));

    // Unlike removeAt(), this takes the path out of both lists, wherever it stands in each.
    lists->forget("a");
    EXPECT_EQ(pathsOf(*lists, 0), QStringList{"b"});
    EXPECT_EQ(pathsOf(*lists, 1), QStringList{"b"});
    // The remaining list moves to index 0, which is why its id is looked for there.
    lists->remove(blank);
    ASSERT_EQ(lists->state()->size(), 1);
    EXPECT_EQ(lists->state()->at(0).id, other);
}

TEST_F(PlaylistsTest, ReorderMovesAPathToItsNewPlace)
{
    struct Case {
        int from;
        int to;
        const char* result;
    };
    // The target is counted once the moved path has been taken out: 0 to 2 turns a, b, c into b,
    // c, a. A target outside the list is brought back to its nearest end, 9 to the last place and
    // -4 to the first, while a source outside it, 3 or -1, changes nothing.
    const Case cases[] = {{0, 2, "b,c,a"}, {0, 9, "b,c,a"}, {3, 0, "a,b,c"}, {-1, 0, "a,b,c"}, {2, 0, "c,a,b"},
                          {1, -4, "b,a,c"}, {1, 1, "a,b,c"}};
    for (const Case& c : cases)
        EXPECT_EQ(MediaPlaylistsController::reordered({"a", "b", "c"}, c.from, c.to).join(','),
                  QString::fromLatin1(c.result))
            << c.from << " → " << c.to;
    auto lists = loaded();
    const QString id = lists->create("L", {"a", "b", "c"});
    lists->reorder(id, 0, 2);
    EXPECT_EQ(pathsOf(*lists, 0), (QStringList{"b", "c", "a"}));
}

TEST_F(PlaylistsTest, ABurstOfEditsIsOneWriteOfTheLastState400MsAfterTheLastEdit)
{
    auto lists = loaded();
    const QString id = lists->create("Liste");
    for (int edit = 0; edit < 9; ++edit) {
        advance(30);
        lists->add(id, {QStringLiteral("/p/%1.mp3").arg(edit)});
    }
    EXPECT_TRUE(written.isEmpty());
    // The last edit came 270 ms after the creation, so this reaches 669 ms. A delay counted from
    // the first edit would have expired long ago; each edit has to restart it for nothing to be
    // written yet.
    advance(399);
    EXPECT_TRUE(written.isEmpty());
    advance(1);
    ASSERT_EQ(written.size(), 1);
    awaitFuture(FileWriteChain::pending(file()));
    const QList<MediaPlaylist> stored = PlaylistStore::decode(test::readFile(file()), root.path());
    EXPECT_EQ(stored, *lists->state());
    EXPECT_EQ(stored.at(0).paths.size(), 9);
    // The raw text is checked as well, since decoding would hide the indentation and the place of
    // the version before the playlists.
    EXPECT_TRUE(test::readFile(file()).startsWith("{\n  \"version\": 1,\n  \"playlists\": ["));

    // Forgetting a path no playlist holds changes nothing and writes nothing.
    lists->forget("/p/absent.mp3");
    // Well past the 400 ms delay, so a save scheduled by mistake would show in the count.
    advance(1000);
    EXPECT_EQ(written.size(), 1);
}

TEST_F(PlaylistsTest, PathsInTheLibraryAreStoredRelativeAndReadBackAbsolute)
{
    auto lists = loaded();
    const QString inside = QDir(root.path()).filePath("audios/x.mp3");
    // The third path lies in a sibling folder whose name merely extends that of the root, so it
    // must stay absolute in the file.
    lists->create("L", {inside, "/d/Music/y.mp3", root.path() + "2/z.mp3"});
    advance(400);
    awaitFuture(FileWriteChain::pending(file()));
    const Json stored = json::parse(test::readFile(file()));
    EXPECT_EQ(json::dump(stored["playlists"][0]["paths"]),
              QByteArray("[\"audios/x.mp3\",\"/d/Music/y.mp3\",\"") + (root.path() + "2/z.mp3").toUtf8() + "\"]");
    // A second store and controller are built here, so these paths come from the file and not from
    // memory.
    auto again = loaded();
    EXPECT_EQ(again->state()->at(0).paths, (QStringList{inside, "/d/Music/y.mp3", root.path() + "2/z.mp3"}));
}

TEST_F(PlaylistsTest, AClosedStoreStillWritesTheChangeWaitingForItsTimer)
{
    auto store = makeStore();
    store->scheduleSave({MediaPlaylist{"1", "Veillée", {"/a.mp3"}}});
    // 100 ms is short of the 400 ms delay, so the change is still waiting when the store goes.
    advance(100);
    EXPECT_TRUE(written.isEmpty());
    // Destroying the store hands over the waiting change during reset() itself, with no further
    // move of the clock. The write is then found by its file path, without the store.
    store.reset();
    ASSERT_EQ(written.size(), 1);
    awaitFuture(FileWriteChain::pending(file()));
    EXPECT_EQ(PlaylistStore::decode(test::readFile(file()), root.path()).at(0).name, QStringLiteral("Veillée"));
}

TEST_F(PlaylistsTest, ClosingTheProfileScopeWritesTheLastChange)
{
    {
        // The store comes from the providers here, not from makeStore(), so the virtual clock and
        // written play no part. The inner block ends the scope and the controller before the write
        // is awaited.
        ProviderScope scope({mediaLibraryProvider().overrideWithValue(std::make_shared<MediaLibrary>(root.path()))});
        auto lists = scope.read(mediaPlaylistsProvider());
        ASSERT_TRUE(test::processEventsUntil([&] { return lists->state().has_value(); }));
        lists->create("Mariage", {"/m.mp3"});
        scope.disposeAll();
    }
    awaitFuture(FileWriteChain::pending(file()));
    const QList<MediaPlaylist> stored = PlaylistStore::decode(test::readFile(file()), root.path());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.at(0).name, QStringLiteral("Mariage"));
}

TEST_F(PlaylistsTest, AnEditBeforeTheLoadEndsKeepsTheStoredPlaylists)
{
    // The stored file is a pipe here, so its reading lasts until the edits below have been made.
    const QList<MediaPlaylist> stored{{"1", "Un", {"/a.mp3"}}, {"2", "Deux", {"/b.mp3"}}};
    ASSERT_EQ(::mkfifo(QFile::encodeName(file()).constData(), 0600), 0);
    auto lists = std::make_unique<MediaPlaylistsController>(makeStore());
    // The task is kept and awaited only further down, which leaves the load open while the edits
    // are made.
    QCoro::Task<void> building = lists->build();
    EXPECT_FALSE(lists->state().has_value());
    // With no state to change yet, the edits have to be kept and applied to the stored playlists
    // once these arrive.
    lists->create("Trois");
    lists->forget("/a.mp3");
    // Opening a pipe for writing waits until a reader has it open, and closing it gives that
    // reader its end of file, which lets the load finish.
    QFile pipe(file());
    ASSERT_TRUE(pipe.open(QIODevice::WriteOnly));
    pipe.write(PlaylistStore::encode(stored, root.path()));
    pipe.close();
    test::await(std::move(building));
    // Two stored playlists and the created one: Trois comes last, and the early forget empties Un,
    // whose only path was /a.mp3.
    ASSERT_EQ(lists->state()->size(), 3);
    EXPECT_EQ(lists->state()->at(0).paths, QStringList());
    EXPECT_EQ(lists->state()->at(2).name, QStringLiteral("Trois"));
    advance(400);
    awaitFuture(FileWriteChain::pending(file()));
    EXPECT_EQ(PlaylistStore::decode(test::readFile(file()), root.path()), *lists->state());
}

TEST_F(PlaylistsTest, AnUnreadableFileIsKeptAsideOnceAndReplacedAtOnce)
{
    // Cut in the middle of a name, so the parser fails on the whole text and nothing of it can be
    // kept as a playlist.
    const QByteArray broken = "{\"version\": 1, \"playlists\": [{\"id\": \"1\", \"name\": \"Perdue";
    test::writeFile(file(), broken);
    test::Warnings warnings;
    auto lists = loaded();
    // An empty list, not an absent value: the controller can be edited although the file could not
    // be read.
    EXPECT_EQ(lists->state(), QList<MediaPlaylist>());
    ASSERT_EQ(test::Warnings::lines().size(), 1);
    EXPECT_TRUE(test::Warnings::lines().first().startsWith("Listes de lecture illisibles (" + file() + ") : "))
        << test::Warnings::lines().first().toStdString();
    // The next start reads the fresh file: no second copy, no second warning.
    awaitFuture(FileWriteChain::pending(file()));
    // The clock has not moved since the first load, so the fresh file was written without waiting
    // for the usual delay.
    lists = loaded();
    EXPECT_EQ(test::Warnings::lines().size(), 1);
    EXPECT_FALSE(QFile::exists(file() + ".illisible-2"));
    lists->create("Nouvelle");
    advance(400);
    awaitFuture(FileWriteChain::pending(file()));
    // An ordinary save has replaced the main file by now, and the copy set aside still holds the
    // damaged bytes unchanged.
    EXPECT_EQ(test::readFile(file() + ".illisible"), broken);
    EXPECT_EQ(PlaylistStore::decode(test::readFile(file()), root.path()).at(0).name, QStringLiteral("Nouvelle"));
}

} // namespace
} // namespace sorel
