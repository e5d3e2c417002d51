/*
 * Drives the controller that holds the output setup, both with a store behind it and with none. A
 * change shows in state() at once and can emit refreshOutputs, while writing waits for the event
 * loop, so a burst ends in few writes. A controller that goes away with a change still unwritten
 * hands its last setup to the store, which therefore has to outlive it. Tests that read the disk
 * must first let the writes finish, through settle() or FileWriteChain::waitForAll().
 */
#include "core/controllers/screens/screens_controller.h"
#include "core/io/atomic_file.h"
#include "core/models/ids.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// Lets put-off writes start and finish. The condition never holds, so the loop turns until the
// limit of 50 runs out; then the running file writes are waited for, and a last turn delivers what
// their completion posted. Waiting first would miss writes not yet started.
void settle()
{
    test::processEventsUntil([] { return false; }, 50);
    FileWriteChain::waitForAll();
    QCoreApplication::processEvents();
}

} // namespace

TEST(ScreensController, StartsFromTheStoredSetupOrTheInitialOne)
{
    // Without a store the controller begins with a single output, on the display given as second
    // argument.
    ScreensController noProfile(nullptr, QStringLiteral("HDMI-2"));
    ASSERT_EQ(noProfile.state().setup.screens.size(), 1u);
    EXPECT_EQ(noProfile.state().setup.screens[0].displayId, QStringLiteral("HDMI-2"));
    noProfile.addScreen(ScreenRole::audience); // no store: nothing to save, no crash

    QTemporaryDir profile;
    const QString folder = profile.filePath(QStringLiteral("projection"));
    // Valid JSON, so preload() accepts it, but the name is a number and the setup's own reader
    // refuses it. The controller then keeps the file aside and starts from the initial setup,
    // whose output is "ecran-1".
    test::writeFile(folder + QStringLiteral("/ecrans.json"), R"({"screens": [{"id": "a", "name": 5}]})");
    OutputStore store(folder);
    store.preload();
    ScreensController broken(&store, QStringLiteral("auto"));
    EXPECT_EQ(broken.state().setup.screens[0].id, QStringLiteral("ecran-1"));
    EXPECT_EQ(test::readFile(store.pathOf(QStringLiteral("ecrans")) + QStringLiteral(".illisible")),
              R"({"screens": [{"id": "a", "name": 5}]})");

    // This makes the controller save, which replaces the refused file with a setup that can be
    // read back.
    broken.activateLook(QStringLiteral("standard"));
    settle();
    OutputStore reopened(folder);
    reopened.preload();
    // Given a different default display, so that "auto" can only have come from the stored file.
    ScreensController again(&reopened, QStringLiteral("HDMI-9"));
    EXPECT_EQ(again.state().setup.screens[0].displayId, QStringLiteral("auto"));
}

TEST(ScreensController, BurstOfChangesWritesBoundedAndEndsWithTheLastValue)
{
    QTemporaryDir profile;
    int setupWrites = 0;
    auto countingWrite = [&](const QString& path, const QByteArray& bytes) {
        // Adds 1 only for the setup file; writes to other paths pass through uncounted.
        setupWrites += path.endsWith(QLatin1String("ecrans.json"));
        return FileWriteChain::write(path, bytes);
    };
    OutputStore store(profile.filePath(QStringLiteral("projection")), countingWrite);
    ScreensController controller(&store, QStringLiteral("auto"));
    int refreshes = 0;
    QObject::connect(&controller, &ScreensController::refreshOutputs, [&] { ++refreshes; });
    OutputScreen screen = controller.state().setup.screens[0];
    for (int i = 0; i < 200; ++i) {
        screen.name = QStringLiteral("Écran %1").arg(i);
        controller.updateScreen(screen);
    }
    // The signal is sent during each update: outputs follow all 200 changes, while the disk sees a
    // single write.
    EXPECT_EQ(refreshes, 200);
    settle();
    EXPECT_EQ(setupWrites, 1) << "the burst was not coalesced";
    const auto stored = ScreenSetup::fromJson(json::parse(test::readFile(store.pathOf(QStringLiteral("ecrans")))));
    EXPECT_EQ(stored.screens[0].name, QStringLiteral("Écran 199"));
    // A file the store wrote itself must not be mistaken for an unreadable one.
    EXPECT_FALSE(QFile::exists(store.pathOf(QStringLiteral("ecrans")) + QStringLiteral(".illisible")));
}

// The end of a corner drag followed at once by quit or a profile switch: the controller goes before the event
// loop turns again, and the last setup still reaches the disk, with or without a write already running.
TEST(ScreensController, TheLastSetupOfABurstIsWrittenWhenTheControllerGoesAtOnce)
{
    for (const bool midWrite : {false, true}) {
        SCOPED_TRACE(midWrite ? "while a write runs" : "nothing written yet");
        QTemporaryDir profile;
        OutputStore store(profile.filePath(QStringLiteral("projection")));
        {
            ScreensController controller(&store, QStringLiteral("auto"));
            OutputScreen screen = controller.state().setup.screens[0];
            for (int i = 0; i < 50; ++i) {
                screen.name = QStringLiteral("Écran %1").arg(i);
                controller.updateScreen(screen);
                // One turn at i = 10 starts a write with "Écran 10" as the newest name. The 39
                // changes after it arrive with no further turn, so destruction has to deliver
                // "Écran 49".
                if (midWrite && i == 10)
                    QCoreApplication::processEvents(); // the first write starts
            }
        }
        FileWriteChain::waitForAll();
        const auto stored =
            ScreenSetup::fromJson(json::parse(test::readFile(store.pathOf(QStringLiteral("ecrans")))));
        ASSERT_FALSE(stored.screens.empty());
        EXPECT_EQ(stored.screens[0].name, QStringLiteral("Écran 49"));
    }
}

TEST(ScreensController, OutputsGroupsAndLooks)
{
    int next = 0;
    // The generator is shared by the whole program and this one refers to a local variable, so it
    // has to be reset before the test returns. It makes the ids predictable: id1, id2 and so on.
    setOutputIdGenerator([&next] { return QStringLiteral("id%1").arg(++next); });
    ScreensController c(nullptr, QStringLiteral("auto"));
    const auto second = c.addScreen(ScreenRole::audience);
    EXPECT_EQ(second.name, QStringLiteral("Écran 2"));
    EXPECT_EQ(second.kind, OutputKind::none);
    const auto stage = c.addScreen(ScreenRole::stage);
    // Each role numbers its own outputs: the audience already had one, so its next is 2, while the
    // stage begins at 1.
    EXPECT_EQ(stage.name, QStringLiteral("Scène 1"));
    EXPECT_TRUE(c.state().setup.stageEnabled);

    // Turning an output on while its group is off: only that output comes on with the group.
    c.setGroupEnabled(ScreenRole::audience, false);
    // The group was off, so switching it back on alone would also light "ecran-1"; that output is
    // hidden to prevent it.
    c.setScreenOn(second.id, true);
    const auto& look = c.state().setup.look();
    EXPECT_TRUE(c.state().setup.audienceEnabled);
    EXPECT_FALSE(look.of(QStringLiteral("ecran-1")).visible);
    EXPECT_TRUE(look.of(second.id).visible);
    // Nothing is checked afterwards: an id no output has must simply not throw.
    c.setScreenOn(QStringLiteral("inconnu"), true);

    const auto culte = c.addLook(QStringLiteral("Culte"));
    EXPECT_EQ(c.state().setup.activeLook, culte.id);
    EXPECT_FALSE(c.state().setup.look().of(QStringLiteral("ecran-1")).visible); // entries copied
    c.removeLook(culte.id);
    EXPECT_EQ(c.state().setup.activeLook, QStringLiteral("standard"));
    // The last look cannot be removed, so there is still one to be active.
    c.removeLook(QStringLiteral("standard"));
    EXPECT_EQ(c.state().setup.looks.size(), 1u);

    c.removeScreen(second.id);
    // Three outputs less one. The removed output's entry in the look goes with it.
    EXPECT_EQ(c.state().setup.screens.size(), 2u);
    EXPECT_TRUE(c.state().setup.look().screens.size() == 1u); // only ecran-1's entry is left

    int refreshes = 0;
    QObject::connect(&c, &ScreensController::refreshOutputs, [&] { ++refreshes; });
    c.setMasked(stage.id, true);
    // Masking an output that is already masked changes nothing, so no second signal is sent.
    c.setMasked(stage.id, true);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(c.setPreview(stage.id).previewId, stage.id);
    // The preview choice changes the state but sends no refresh to the outputs.
    EXPECT_EQ(refreshes, 1);
    c.identify();
    EXPECT_TRUE(c.state().identify);
    setOutputIdGenerator({});
}
