/*
 * Runs a store of named JSON documents against a real temporary folder, where each name stands for
 * one ".json" file. preload() fills a cache that answers later reads, and write() updates that
 * cache before the file itself is written. Writes return a future, so the tests turn the event
 * loop until it has finished and only then look at the disk. Content that cannot be used is kept
 * in an ".illisible" file beside the original, so a later rewrite does not lose it.
 */
#include "core/io/atomic_file.h"
#include "core/json/json.h"
#include "core/models/projection/screen_setup.h"
#include "core/services/projection/output_store.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;

TEST(OutputStore, ReadsComeFromTheCacheFilledAtPreload)
{
    QTemporaryDir profile;
    const QString folder = profile.filePath(QStringLiteral("projection"));
    test::writeFile(folder + QStringLiteral("/ecrans.json"), R"({"activeLook": "culte"})");
    test::writeFile(folder + QStringLiteral("/notes.txt"), "{}");
    OutputStore store(folder);
    store.preload();
    EXPECT_EQ(store.read(QStringLiteral("ecrans")), json::parse(R"({"activeLook": "culte"})"));
    // notes.txt holds valid JSON, so only its extension keeps it out. A name with no file at all
    // gives the same empty result.
    EXPECT_FALSE(store.read(QStringLiteral("notes")));
    EXPECT_FALSE(store.read(QStringLiteral("modeles")));

    // A file copied by hand after start-up is not seen; a written one is, at once.
    test::writeFile(folder + QStringLiteral("/annonces.json"), "[]");
    EXPECT_FALSE(store.read(QStringLiteral("annonces")));
    const Json setup = ScreenSetup::initial(QStringLiteral("auto")).toJson();
    auto done = store.write(QStringLiteral("ecrans"), setup);
    // Checked before the event loop turns: a reader must get the new value without waiting for the
    // disk.
    EXPECT_EQ(store.read(QStringLiteral("ecrans")), setup);
    ASSERT_TRUE(test::processEventsUntil([&] { return done.isFinished(); }));
    EXPECT_EQ(test::readFile(store.pathOf(QStringLiteral("ecrans"))), json::dumpIndented(setup));
}

TEST(OutputStore, UnreadableFilesAreKeptBeforeBeingReplaced)
{
    QTemporaryDir profile;
    const QString folder = profile.filePath(QStringLiteral("projection"));
    test::writeFile(folder + QStringLiteral("/modeles.json"), "[{ cassé");
    test::writeFile(folder + QStringLiteral("/ecrans.json"), R"({"screens": {}})");
    OutputStore store(folder);
    store.preload();
    EXPECT_FALSE(store.read(QStringLiteral("modeles")));
    EXPECT_EQ(test::readFile(store.pathOf(QStringLiteral("modeles")) + QStringLiteral(".illisible")), "[{ cassé");
    EXPECT_EQ(test::readFile(store.pathOf(QStringLiteral("modeles"))), "[{ cassé"); // nothing written yet

    // A valid JSON text of the wrong shape is set aside by its reader before the first rewrite.
    EXPECT_THROW(ScreenSetup::fromJson(*store.read(QStringLiteral("ecrans"))), JsonReadError);
    // The second call must not make another copy, hence the check below that no ".illisible-2"
    // exists.
    store.keepAside(QStringLiteral("ecrans"));
    store.keepAside(QStringLiteral("ecrans"));
    auto done = store.write(QStringLiteral("ecrans"), ScreenSetup::initial(QStringLiteral("auto")).toJson());
    ASSERT_TRUE(test::processEventsUntil([&] { return done.isFinished(); }));
    EXPECT_EQ(test::readFile(store.pathOf(QStringLiteral("ecrans")) + QStringLiteral(".illisible")), R"({"screens": {}})");
    EXPECT_FALSE(QFile::exists(store.pathOf(QStringLiteral("ecrans")) + QStringLiteral(".illisible-2")));
}

TEST(OutputStore, FailedWriteIsSwallowedAndTheNextOneLands)
{
    QTemporaryDir profile;
    const QString folder = profile.filePath(QStringLiteral("projection"));
    OutputStore store(folder);
    // A folder in the way of the file makes the first write fail.
    QDir().mkpath(store.pathOf(QStringLiteral("bloque")));
    auto failed = store.write(QStringLiteral("bloque"), Json::array());
    ASSERT_TRUE(test::processEventsUntil([&] { return failed.isFinished(); }));
    // waitForFinished() rethrows an exception held by the future, so this passes only if the store
    // kept the write error to itself.
    EXPECT_NO_THROW(failed.waitForFinished());
    // Uses another name, whose path is free, to show that one failure does not block later writes.
    auto next = store.write(QStringLiteral("ecrans"), Json::object());
    ASSERT_TRUE(test::processEventsUntil([&] { return next.isFinished(); }));
    EXPECT_EQ(test::readFile(store.pathOf(QStringLiteral("ecrans"))), json::dumpIndented(Json::object()));
}
