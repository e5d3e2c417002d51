/*
 * Exercises a store that keeps the projection settings in memory and writes them to one file
 * later, from the event loop. save() changes settings() at once; saves made before the loop turns
 * end in a single write, and those made during a write are gathered into one more. A store
 * destroyed with a value still pending hands it over for writing. Tests that count or hold back
 * writes pass their own write function to the constructor. Reading the file back needs
 * FileWriteChain::waitForAll() first, once the write has been started.
 */
#include "core/io/atomic_file.h"
#include "core/json/json.h"
#include "core/services/projection/projection_store.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <gtest/gtest.h>

using namespace sorel;

TEST(ProjectionStore, AbsentFileGivesDefaultsAndSaveWritesTheFile)
{
    QTemporaryDir profile;
    ProjectionStore store(profile.filePath(QStringLiteral("projection")));
    store.preload();
    // Compared as dumped text, so every serialised field has to match its default.
    EXPECT_EQ(json::dump(store.settings().toJson()), json::dump(ProjectionSettings().toJson()));

    auto changed = store.settings();
    changed.font = QStringLiteral("Inter");
    store.save(changed);
    EXPECT_EQ(store.settings().font, QStringLiteral("Inter"));
    // The file showing up does not prove that the write chain is done, so waitForAll() follows
    // before the content is read.
    ASSERT_TRUE(test::processEventsUntil([&] { return QFile::exists(store.filePath()); }));
    FileWriteChain::waitForAll();
    EXPECT_EQ(test::readFile(store.filePath()), json::dumpIndented(changed.toJson()));

    // A second store on the same folder has its own memory, so the font can only come from the
    // file.
    ProjectionStore reopened(store.directory());
    reopened.preload();
    EXPECT_EQ(reopened.settings().font, QStringLiteral("Inter"));
}

TEST(ProjectionStore, UnreadableFileGivesDefaultsAndIsKeptAside)
{
    // Two ways to be unusable: the first text is not JSON, the second parses but holds a number
    // where a display name is expected.
    for (const QByteArray& bad : {QByteArray("{ pas du json"), QByteArray(R"({"display": 3})")}) {
        QTemporaryDir profile;
        ProjectionStore store(profile.filePath(QStringLiteral("projection")));
        // The store comes first because it gives the path, but the file must be in place before
        // preload() reads it.
        test::writeFile(store.filePath(), bad);
        store.preload();
        EXPECT_EQ(store.settings().display, QStringLiteral("auto"));
        EXPECT_EQ(test::readFile(store.filePath() + QStringLiteral(".illisible")), bad);
        EXPECT_EQ(test::readFile(store.filePath()), bad); // untouched until the next save
    }
}

TEST(ProjectionStore, BurstOfSavesWritesTheLastValueOnce)
{
    QTemporaryDir profile;
    // Declared before the store so that it is destroyed after it; the write function holds a
    // reference to it.
    std::vector<QByteArray> writes;
    ProjectionStore store(profile.filePath(QStringLiteral("projection")),
                          [&writes](const QString& path, const QByteArray& bytes) {
                              writes.push_back(bytes);
                              return FileWriteChain::write(path, bytes);
                          });
    ProjectionSettings value;
    // Sizes 40 to 60 make 21 saves with no turn of the event loop between them, so no write can
    // start before the last one.
    for (int size = 40; size <= 60; ++size) {
        value.size = size;
        store.save(value);
    }
    ASSERT_TRUE(test::processEventsUntil([&] { return !writes.empty(); }));
    FileWriteChain::waitForAll();
    // One more turn gives the store the chance to start a second write, which the count below
    // would reveal.
    QCoreApplication::processEvents();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_DOUBLE_EQ(ProjectionSettings::fromJson(json::parse(writes[0])).size, 60);
}

// Settings changed just before quit or a profile switch: the store goes before the event loop turns again and the
// file still holds the last value.
TEST(ProjectionStore, TheLastSaveIsWrittenWhenTheStoreGoesAtOnce)
{
    QTemporaryDir profile;
    const QString folder = profile.filePath(QStringLiteral("projection"));
    {
        // The inner scope destroys the store without turning the event loop, so its destruction
        // has to send size 60 on its way.
        ProjectionStore store(folder);
        ProjectionSettings value;
        for (int size = 40; size <= 60; ++size) {
            value.size = size;
            store.save(value);
        }
    }
    FileWriteChain::waitForAll();
    ProjectionStore reopened(folder);
    reopened.preload();
    EXPECT_DOUBLE_EQ(reopened.settings().size, 60);
}

TEST(ProjectionStore, SavesDuringAWriteEndWithTheLastValue)
{
    QTemporaryDir profile;
    std::vector<QByteArray> writes;
    // Doubles as the "first write seen" flag: null until the write function is called, then the
    // test can wait on it.
    QPromise<void>* held = nullptr;
    QPromise<void> gate;
    ProjectionStore store(profile.filePath(QStringLiteral("projection")),
                          [&](const QString& path, const QByteArray& bytes) {
                              writes.push_back(bytes);
                              if (!held) {
                                  // The first write stays running until the test releases it.
                                  held = &gate;
                                  // The future returned here finishes only at gate.finish().
                                  // Nothing is written to disk for this first value, 41.
                                  gate.start();
                                  return gate.future();
                              }
                              return FileWriteChain::write(path, bytes);
                          });
    ProjectionSettings value;
    value.size = 41;
    store.save(value);
    ASSERT_TRUE(test::processEventsUntil([&] { return held != nullptr; }));
    for (int size = 50; size <= 70; ++size) {
        value.size = size;
        store.save(value);
        // Turning the loop after each save offers the store 21 chances to write. The count stays
        // at 1 only because it waits for the running write.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(writes.size(), 1u);
    gate.finish();
    // Two writes in all: 41, then 70. The values 50 to 69 are never written.
    ASSERT_TRUE(test::processEventsUntil([&] { return writes.size() == 2; }));
    FileWriteChain::waitForAll();
    QCoreApplication::processEvents();
    EXPECT_EQ(writes.size(), 2u);
    EXPECT_DOUBLE_EQ(ProjectionSettings::fromJson(json::parse(test::readFile(store.filePath()))).size, 70);
}

TEST(ProjectionStore, ImportedBackgroundsNeverShareAName)
{
    QTemporaryDir profile;
    ProjectionStore store(profile.filePath(QStringLiteral("projection")));
    const QString source = profile.filePath(QStringLiteral("photo.JPG"));
    test::writeFile(source, "image");
    QStringList paths;
    // The same source is imported five times in a row, so the names must differ even when neither
    // name nor content does.
    for (int i = 0; i < 5; ++i)
        paths.append(store.importBackground(source));
    paths.removeDuplicates();
    EXPECT_EQ(paths.size(), 5);
    for (const auto& path : paths) {
        EXPECT_EQ(QFileInfo(path).dir().dirName(), QStringLiteral("fonds"));
        // The suffix keeps its capitals.
        EXPECT_TRUE(path.endsWith(QStringLiteral(".JPG")));
        EXPECT_EQ(test::readFile(path), QByteArray("image"));
    }
    EXPECT_THROW(store.importBackground(profile.filePath(QStringLiteral("absente.png"))), FileWriteError);
}
