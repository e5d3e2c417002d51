/*
 * Drives the announcements controller over an output store in a temporary directory: loading and
 * converting the stored JSON, editing announcements and folders, and writing the result back. An
 * edit shows in the state at once but reaches the file only after a delay, or when the controller
 * is destroyed. The delay runs on a virtual clock that the tests advance by hand, so nothing
 * sleeps. File writes are queued, so the tests wait for the queue before they read the file.
 */
#include "core/controllers/announcements/announcements_controller.h"
#include "core/io/atomic_file.h"
#include "core/json/json.h"
#include "core/services/projection/output_store.h"
#include "tests/support/test_support.h"
#include "tests/support/virtual_timer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using sorel::test::VirtualTimer;

namespace {

// The name equals the id, and the single text element has the fixed id e1, which lets a test see
// that a copy gets new element ids.
SlideTemplate announcement(const char* id, const char* folder = "")
{
    SlideTemplate t;
    t.id = QString::fromUtf8(id);
    t.name = QString::fromUtf8(id);
    t.folder = QString::fromUtf8(folder);
    t.elements.emplace_back(QStringLiteral("e1"), ElementType::text, QRectF(0, 0, 100, 50));
    return t;
}

QStringList idsOf(const std::vector<SlideTemplate>& items)
{
    QStringList ids;
    for (const SlideTemplate& item : items)
        ids << item.id;
    return ids;
}

struct Fixture {
    explicit Fixture(const QByteArray& file = {})
    {
        // Written before the store is built and preloaded, so that the store finds it on its first
        // read.
        if (!file.isEmpty())
            test::writeFile(path(), file);
        store = std::make_unique<OutputStore>(dir.path());
        store->preload();
    }
    // Runs before the members are destroyed, so no queued write is still going when the temporary
    // directory is removed.
    ~Fixture() { FileWriteChain::waitForAll(); }
    QString path() const { return dir.filePath(QStringLiteral("annonces_visuelles.json")); }
    // The controller gets a plain pointer to the store, so a test declares it after the fixture:
    // it is then destroyed first, and the write it may leave behind is waited for by the fixture's
    // destructor. Its timer shares the fixture's clock, so advancing that clock fires it.
    std::unique_ptr<AnnouncementsController> controller()
    {
        return std::make_unique<AnnouncementsController>(store.get(), std::make_unique<VirtualTimer>(clock));
    }
    // Waits for the queue first, otherwise the file could be read before the latest change is in
    // it.
    Json written() const
    {
        FileWriteChain::waitForAll();
        return json::parse(test::readFile(path()));
    }

    QTemporaryDir dir;
    std::unique_ptr<OutputStore> store;
    std::shared_ptr<VirtualTimer::Clock> clock = std::make_shared<VirtualTimer::Clock>();
};

} // namespace

TEST(AnnouncementsController, AVersionOneFileIsConvertedAndWrittenAgainAtOnce)
{
    // An element in the older form: the countdown is marked by textFn and there is no timer key.
    // Loading has to turn this into timer being true.
    Json countdown = announcement("a").elements[0].toJson();
    countdown["textFn"] = "countdown";
    countdown.erase("timer");
    Json item = announcement("a", "Culte").toJson();
    item["elements"] = Json::array({countdown, announcement("a").elements[0].toJson()});
    // The file has no version and an empty folder list, although its item names the folder
    // "Culte". Loading has to add that folder from the item.
    Fixture f(json::dump(Json{{"folders", Json::array()}, {"items", Json::array({item})}}));
    auto controller = f.controller();
    ASSERT_EQ(controller->state().items.size(), 1u);
    EXPECT_TRUE(controller->state().items[0].elements[0].timer);
    EXPECT_EQ(controller->state().folders, QStringList{QStringLiteral("Culte")});
    // The clock is not advanced here, so this passes only if the converted file is written without
    // the usual delay. A file without a version counts as 0 until then.
    ASSERT_TRUE(test::processEventsUntil([&] { return f.written().value("version", 0) == 2; }));
    EXPECT_EQ(f.written()["items"][0]["elements"][0]["timer"], true);
}

TEST(AnnouncementsController, UnreadableItemsAreLeftOutAndTheFileKeptAside)
{
    // One folder is a number, one item is a number, and one item has text where its elements
    // should be. Each is dropped by itself, and the readable entries beside them still load.
    const QByteArray text = R"({"version":2,"folders":["A",3],"items":[{"id":"ok","name":"Bon","elements":[]},7,)"
                            R"({"id":"x","elements":"pas une liste"}]})";
    Fixture f(text);
    auto controller = f.controller();
    EXPECT_EQ(idsOf(controller->state().items), QStringList{QStringLiteral("ok")});
    EXPECT_EQ(controller->state().folders, QStringList{QStringLiteral("A")});
    // The edit causes a write that no longer holds the dropped entries, so the original bytes must
    // be found in the file kept aside.
    controller->addFolder(QStringLiteral("B"));
    f.clock->advance(AnnouncementsController::writeDelayMs);
    EXPECT_EQ(f.written()["folders"], Json::array({"A", "B"}));
    EXPECT_EQ(test::readFile(f.path() + QStringLiteral(".illisible")), text);
}

TEST(AnnouncementsController, EditsAndFolders)
{
    Fixture f;
    auto controller = f.controller();
    controller->save(announcement("a"));
    EXPECT_TRUE(controller->state().folders.isEmpty());
    // Saving into a folder that is not listed adds it to the list.
    controller->save(announcement("b", "Jeunesse"));
    controller->save(announcement("c"));
    EXPECT_EQ(controller->state().folders, QStringList{QStringLiteral("Jeunesse")});
    SlideTemplate renamed = announcement("a");
    renamed.name = QStringLiteral("Nouveau nom");
    // An id already in the list is replaced where it stands, so "a" stays first.
    controller->save(renamed);
    EXPECT_EQ(idsOf(controller->state().items), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(controller->state().items[0].name, QStringLiteral("Nouveau nom"));

    // The copy goes right behind its source, between b and c, and stays in the same folder. It
    // gets a new id, and so do its elements.
    const SlideTemplate copy = controller->duplicate(controller->state().items[1]);
    EXPECT_EQ(copy.name, QStringLiteral("b (copie)"));
    EXPECT_EQ(copy.id.size(), 8);
    EXPECT_NE(copy.elements[0].id, QStringLiteral("e1"));
    EXPECT_EQ(copy.folder, QStringLiteral("Jeunesse"));
    EXPECT_EQ(idsOf(controller->state().items), (QStringList{QStringLiteral("a"), QStringLiteral("b"), copy.id, QStringLiteral("c")}));
    // A source that is not in the list has no place to follow, so its copy goes to the end.
    const SlideTemplate outside = controller->duplicate(announcement("z"));
    EXPECT_EQ(controller->state().items.back().id, outside.id);

    // Removing another announcement leaves the selection alone; removing the selected one clears
    // it.
    controller->select(QStringLiteral("c"));
    controller->remove(QStringLiteral("a"));
    EXPECT_EQ(controller->state().selected, QStringLiteral("c"));
    controller->remove(QStringLiteral("c"));
    EXPECT_FALSE(controller->state().selected);

    // A blank name becomes the default one, and a name already taken gets a number, starting at 2.
    // Spaces are trimmed before the comparison, so " Jeunesse " counts as taken.
    EXPECT_EQ(controller->addFolder(QStringLiteral("  ")), QStringLiteral("Nouveau dossier"));
    EXPECT_EQ(controller->addFolder(QString()), QStringLiteral("Nouveau dossier 2"));
    EXPECT_EQ(controller->addFolder(QStringLiteral(" Jeunesse ")), QStringLiteral("Jeunesse 2"));
    const AnnouncementsState before = controller->state();
    // A blank name, the same name and the name of another folder must each leave the state as it
    // was; unlike adding, renaming does not number a taken name.
    for (const QString& name : {QStringLiteral(" "), QStringLiteral("Jeunesse"), QStringLiteral("Nouveau dossier")})
        controller->renameFolder(QStringLiteral("Jeunesse"), name);
    EXPECT_EQ(controller->state(), before);
    controller->renameFolder(QStringLiteral("Jeunesse"), QStringLiteral(" Ados "));
    EXPECT_EQ(controller->state().folders.front(), QStringLiteral("Ados"));
    // The announcements follow the rename: both b and its copy are now in "Ados".
    EXPECT_EQ(controller->state().inFolder(QStringLiteral("Ados")).size(), 2u);

    // An empty folder name takes the announcement out of its folder.
    controller->moveTo(QStringLiteral("b"), QString());
    EXPECT_EQ(controller->state().byId(QStringLiteral("b"))->folder, QString());
    controller->moveTo(QStringLiteral("nobody"), QStringLiteral("X"));
    controller->select(copy.id);
    // Removing a folder deletes the announcements in it. Only the copy is left in "Ados", as b was
    // moved out above.
    controller->removeFolder(QStringLiteral("Ados"));
    EXPECT_FALSE(controller->state().folders.contains(QStringLiteral("Ados")));
    EXPECT_EQ(controller->state().byId(copy.id), nullptr);
    EXPECT_EQ(controller->state().selected, copy.id);

    // The given folders come first, then those that only an announcement names, hence "Vide"
    // before "Neuf". The selection is dropped.
    controller->replaceAll({announcement("r", "Neuf")}, {QStringLiteral("Vide")});
    EXPECT_FALSE(controller->state().selected);
    EXPECT_EQ(controller->state().folders, (QStringList{QStringLiteral("Vide"), QStringLiteral("Neuf")}));
}

TEST(AnnouncementsController, ABurstOfChangesIsWrittenOnceAndAPendingChangeSurvivesTheController)
{
    Fixture f;
    auto controller = f.controller();
    // The selection is not part of the file, so selecting alone must not cause a write.
    controller->select(QStringLiteral("x"));
    f.clock->advance(1000);
    EXPECT_FALSE(QFile::exists(f.path()));
    // Five saves 100 ms apart leave no file yet. After one more full delay a single file holds all
    // five.
    for (const char* id : {"a", "b", "c", "d", "e"}) {
        controller->save(announcement(id));
        f.clock->advance(100);
    }
    EXPECT_FALSE(QFile::exists(f.path()));
    f.clock->advance(AnnouncementsController::writeDelayMs);
    EXPECT_EQ(f.written()["items"].size(), 5u);

    controller->remove(QStringLiteral("a"));
    // The clock is not advanced after the removal, so the file with four items can only come from
    // the controller's destruction, which writes the pending change.
    controller.reset();
    EXPECT_EQ(f.written()["items"].size(), 4u);
    EXPECT_EQ(f.written()["version"], 2);
}
