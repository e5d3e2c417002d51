/*
 * Runs a ProjectionController against outputs that record each state sent to them, and checks both
 * the state a command leaves and how often it was published and pushed. Most checks are table
 * cases: a setup brings the controller to a starting point, an action issues the commands under
 * test, and a last function examines the result. Publishing and pushing are counted apart because
 * a command may do one without the other, for instance while frozen or not live. The settings test
 * instead uses a real store on a folder where writing fails.
 */
#include "tests/core/projection/projection_control/projection_fixture.h"

#include "core/io/atomic_file.h"
#include "core/services/projection/projection_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace sorel;
using namespace sorel::test;

// The two flags of a case are the usage mode, true for projection, and whether the stage group is
// enabled. The counts cover the action alone: what the setup published or pushed is not in them.
// No settings are passed to runCases here, and texts stack in these cases, so several text layers
// can be present at once.
TEST(ProjectionController, CommandsAndTheStatesTheyLeave)
{
    const std::vector<Case> cases = {
        {"projection mode, not live: contents accumulate, start keeps the last shown layer", true, false,
            [](Fixture& f) {
                f.controller.show(songA);
                f.controller.show(verseB);
            },
            [](Fixture& f) {
                // Before start both layers are present. Start then trims them to the layer shown
                // last, so the song goes and only the verse reaches the outputs, in a single push.
                EXPECT_EQ(layersOf(f.state()), std::vector<L>({L::cantiques, L::bible}));
                f.controller.start();
            },
            [](const Fixture& f) {
                EXPECT_TRUE(f.state().live);
                EXPECT_EQ(layersOf(f.state()), std::vector<L>({L::bible}));
                EXPECT_EQ(f.state().lastLayer, L::bible);
                ASSERT_EQ(f.outputs.synced.size(), 1u);
                EXPECT_EQ(layersOf(f.outputs.synced[0]), std::vector<L>({L::bible}));
            }},
        {"projection mode, not live: an announcement shown last empties the contents at start and stays", true, false,
            [](Fixture& f) {
                f.controller.show(songA);
                f.controller.showAnnouncement(Json {{"id", "ann1"}});
            },
            [](Fixture& f) { f.controller.start(); },
            [](const Fixture& f) {
                // The announcement was the last thing shown, so start keeps no layer at all: the
                // song is removed and lastLayer becomes empty. The announcement is not a layer and
                // survives, with its revision still at 1 because start does not count as showing
                // it again.
                EXPECT_TRUE(f.state().contents.empty());
                EXPECT_FALSE(f.state().lastLayer);
                ASSERT_TRUE(f.state().announcement);
                EXPECT_EQ(f.state().announcementRev, 1);
            }},
        {"reading mode: show only stages and start does nothing", false, false, nullptr,
            [](Fixture& f) {
                f.controller.show(songA);
                f.controller.start();
            },
            [](const Fixture& f) {
                // In reading mode a shown content goes to `staged` and never to `contents`. Since
                // start is refused as well, nothing is pushed.
                EXPECT_TRUE(f.state().contents.empty());
                ASSERT_TRUE(f.state().staged);
                EXPECT_EQ(f.state().staged->key, "a");
                EXPECT_FALSE(f.state().live);
                EXPECT_TRUE(f.outputs.synced.empty());
            }},
        {"stop then start with nothing shown in between brings back what was live", true, false,
            [](Fixture& f) {
                // The setup ends with an announcement on purpose. Were start to apply its "last
                // shown" rule again, ann2 would empty the contents; the verse must still be there,
                // which shows that a restart with nothing new shown skips the trimming.
                f.controller.show(songA);
                f.controller.showAnnouncement(Json {{"id", "ann1"}});
                f.controller.start();
                f.controller.show(verseB);
                f.controller.showAnnouncement(Json {{"id", "ann2"}});
            },
            [](Fixture& f) {
                f.controller.stop();
                f.controller.start();
            },
            [](const Fixture& f) {
                EXPECT_TRUE(f.state().live);
                EXPECT_EQ(layersOf(f.state()), std::vector<L>({L::bible}));
                EXPECT_EQ(f.state().lastLayer, L::bible);
                EXPECT_EQ(f.state().announcement, Json({{"id", "ann2"}}));
                // The first push is the one from stop, with live false, which turns the outputs
                // off; the second is the restart.
                ASSERT_EQ(f.outputs.synced.size(), 2u); // stop and start are both sent
                EXPECT_FALSE(f.outputs.synced[0].live);
            }},
        {"show without argument and nothing staged changes nothing", true, false, [](Fixture& f) { live(f, songA); },
            [](Fixture& f) { f.controller.show(); },
            [](const Fixture& f) {
                EXPECT_EQ(f.published, 0);
                EXPECT_TRUE(f.outputs.synced.empty());
            }},
        {"show without argument takes the staged content live", false, false,
            [](Fixture& f) {
                // Staging happens in reading mode, then the mode changes and start goes live with
                // nothing shown. The later show() has no argument and must find its content in
                // `staged`, which start therefore has to leave alone.
                f.controller.stage(verseB);
                f.mode = true;
                f.controller.start();
            },
            [](Fixture& f) { f.controller.show(); },
            [](const Fixture& f) {
                EXPECT_EQ(layersOf(f.state()), std::vector<L>({L::bible}));
                EXPECT_EQ(f.outputs.synced.size(), 1u);
            }},
        {"showing what a layer already shows only updates the staged content, unpushed", true, false,
            [](Fixture& f) {
                live(f, songA);
                f.controller.stage(verseB);
            },
            [](Fixture& f) { f.controller.show(songA); },
            [](const Fixture& f) {
                // The song is already live, so its layer does not change and no push is needed.
                // `staged` does move from "b" to "a", which is why one state is published all the
                // same.
                EXPECT_EQ(f.published, 1);
                EXPECT_EQ(f.state().staged->key, "a");
                EXPECT_TRUE(f.outputs.synced.empty());
            }},
        {"refresh of a content neither shown nor staged changes nothing", true, false,
            [](Fixture& f) {
                live(f, songA);
                f.controller.stage(verseB);
            },
            [](Fixture& f) { f.controller.refresh(item(L::cantiques, "z")); },
            [](const Fixture& f) {
                EXPECT_EQ(f.published, 0);
                EXPECT_TRUE(f.outputs.synced.empty());
            }},
        {"refresh while not live does not change the layer that start keeps", true, false,
            [](Fixture& f) {
                f.controller.show(songA);
                f.controller.show(verseB);
            },
            [](Fixture& f) {
                // A refresh replaces the text of the song but does not count as showing it. If it
                // did, start would keep the song and drop the verse.
                f.controller.refresh(item(L::cantiques, "a", "Autre texte"));
                f.controller.start();
            },
            [](const Fixture& f) { EXPECT_EQ(layersOf(f.state()), std::vector<L>({L::bible})); }},
        {"clearing the last layer moves lastLayer to the last remaining key in insertion order", true, false,
            [](Fixture& f) {
                // Start comes first so that it trims nothing: the three layers are added while
                // live. The verse is shown before the song, the reverse of the earlier cases, so
                // the expected order can only come from insertion. With the citation gone, the
                // remaining keys are bible then cantiques, and lastLayer takes the second.
                f.controller.start();
                f.controller.show(verseB);
                f.controller.show(songA);
                f.controller.show(quoteC);
            },
            [](Fixture& f) { f.controller.clearLayer(L::citations); },
            [](const Fixture& f) {
                EXPECT_EQ(layersOf(f.state()), std::vector<L>({L::bible, L::cantiques}));
                EXPECT_EQ(f.state().lastLayer, L::cantiques);
                EXPECT_EQ(f.outputs.synced.size(), 1u);
            }},
        {"clearing an empty layer or a background already on sends nothing", true, false,
            [](Fixture& f) { live(f, songA); },
            [](Fixture& f) {
                // Each of these commands asks for what is already so: two layers without content,
                // a background that is on and an announcement that is not there. Each must return
                // before publishing, or observers and outputs would be woken for nothing.
                f.controller.clearLayer(L::bible);
                f.controller.clearLayer(L::web);
                f.controller.showBackground();
                f.controller.clearAnnouncement();
            },
            [](const Fixture& f) {
                EXPECT_EQ(f.published, 0);
                EXPECT_TRUE(f.outputs.synced.empty());
            }},
        {"black while frozen changes the state; a forced push resends the frozen frame", true, false,
            [](Fixture& f) {
                live(f, songA);
                f.controller.toggleFreeze();
            },
            [](Fixture& f) {
                // Freezing holds back the push, not the state: black becomes true at once while
                // the outputs hear nothing. Clearing the `fond` layer does push while frozen, and
                // what it sends is the frame kept at the freeze, hence content present and black
                // still false.
                f.controller.toggleBlack();
                EXPECT_TRUE(f.outputs.synced.empty());
                f.controller.clearLayer(L::fond);
            },
            [](const Fixture& f) {
                EXPECT_TRUE(f.state().black);
                ASSERT_EQ(f.outputs.synced.size(), 1u);
                EXPECT_FALSE(f.outputs.synced[0].screen().black);
                EXPECT_TRUE(f.outputs.synced[0].screen().content);
            }},
        {"unfreezing shows black and drops the frozen frame", true, false,
            [](Fixture& f) {
                live(f, songA);
                f.controller.toggleFreeze();
                f.controller.toggleBlack();
            },
            [](Fixture& f) { f.controller.toggleFreeze(); },
            [](const Fixture& f) {
                // The kept frame is dropped with the freeze, so the single push carries the
                // current state, including the black that was switched on meanwhile.
                EXPECT_FALSE(f.state().frozenFrame);
                ASSERT_EQ(f.outputs.synced.size(), 1u);
                EXPECT_TRUE(f.outputs.synced[0].screen().black);
            }},
        {"start clears freeze, black, hidden texts and the error", true, false,
            [](Fixture& f) {
                // All three switches are set while live. The verse shown after stop makes this an
                // ordinary start and not the restart that brings back what was live.
                live(f, songA);
                f.controller.toggleFreeze();
                f.controller.toggleBlack();
                f.controller.toggleTextHidden();
                f.controller.stop();
                f.controller.show(verseB);
            },
            [](Fixture& f) { f.controller.start(); },
            [](const Fixture& f) {
                EXPECT_FALSE(f.state().frozen);
                EXPECT_FALSE(f.state().frozenFrame);
                EXPECT_FALSE(f.state().black);
                EXPECT_FALSE(f.state().textHidden);
            }},
        {"a stage message of spaces stores no message", true, false,
            [](Fixture& f) { f.controller.setStageMessage(QStringLiteral("Prêt")); },
            [](Fixture& f) { f.controller.setStageMessage(QStringLiteral("   ")); },
            [](const Fixture& f) { EXPECT_FALSE(f.state().stageMessage); }},
        {"a stage message is trimmed", true, false, nullptr,
            [](Fixture& f) { f.controller.setStageMessage(QStringLiteral("  Chant suivant ")); },
            [](const Fixture& f) { EXPECT_EQ(f.state().stageMessage, QStringLiteral("Chant suivant")); }},
        {"staging pushes, forced, only with the stage group enabled", true, true,
            [](Fixture& f) {
                // The outputs are frozen to show that a stage push passes through the freeze.
                // Staging the same verse twice gives one publication and one push: the second call
                // finds equal content and stops there.
                live(f, songA);
                f.controller.toggleFreeze();
            },
            [](Fixture& f) {
                f.controller.stage(verseB);
                f.controller.stage(verseB); // the same content again: nothing
            },
            [](const Fixture& f) {
                EXPECT_EQ(f.published, 1);
                EXPECT_EQ(f.outputs.synced.size(), 1u);
            }},
        {"staging without the stage group reaches no output", true, false, [](Fixture& f) { live(f, songA); },
            [](Fixture& f) { f.controller.stage(verseB); },
            [](const Fixture& f) {
                // Staging still changes the state here. It has no output to reach, since the
                // audience outputs do not show what is staged, so the push is skipped.
                EXPECT_EQ(f.state().staged->key, "b");
                EXPECT_TRUE(f.outputs.synced.empty());
            }},
        {"replaceShown of an edited shown item replaces it and pushes", true, false,
            [](Fixture& f) {
                live(f, songA);
                f.controller.show(verseB);
            },
            [](Fixture& f) { f.controller.replaceShown(item(L::cantiques, "a", "Texte corrigé")); },
            [](const Fixture& f) {
                // The song is found in its layer by its key although the verse was shown after it.
                // Only that layer is rewritten: lastLayer stays on bible and `staged` stays on
                // "b", so correcting a text does not change what counts as last shown.
                EXPECT_EQ(f.state().contentOf(L::cantiques)->bands[0].text, QStringLiteral("Texte corrigé"));
                EXPECT_EQ(f.state().lastLayer, L::bible);
                EXPECT_EQ(f.state().staged->key, "b");
                EXPECT_EQ(f.outputs.synced.size(), 1u);
            }},
        {"replaceShown sees changed placeholder fields", true, false, [](Fixture& f) { live(f, songA); },
            [](Fixture& f) {
                // Only a field differs, not the key or the bands, so a comparison limited to the
                // text would miss the edit. Showing the song had also staged it, and both copies
                // must take the new value.
                ProjectedContent edited = songA;
                edited.fields[QStringLiteral("heure")] = QStringLiteral("10:00");
                f.controller.replaceShown(edited);
            },
            [](const Fixture& f) {
                EXPECT_EQ(f.state().contentOf(L::cantiques)->fields.value(QStringLiteral("heure")), "10:00");
                EXPECT_EQ(f.state().staged->fields.value(QStringLiteral("heure")), "10:00");
            }},
        {"replaceShown of a staged item only pushes to stage outputs, forced", true, true,
            [](Fixture& f) {
                // The verse is staged but in no layer, so the contents must keep the song alone.
                // The freeze is on to check that the corrected verse still reaches the stage
                // outputs.
                live(f, songA);
                f.controller.stage(verseB);
                f.controller.toggleFreeze();
            },
            [](Fixture& f) { f.controller.replaceShown(item(L::bible, "b", "Nouveau verset")); },
            [](const Fixture& f) {
                EXPECT_EQ(f.state().staged->bands[0].text, QStringLiteral("Nouveau verset"));
                EXPECT_EQ(layersOf(f.state()), std::vector<L>({L::cantiques}));
                EXPECT_EQ(f.outputs.synced.size(), 1u);
            }},
        {"replaceShown of an unchanged or unknown item changes nothing", true, true, [](Fixture& f) { live(f, songA); },
            [](Fixture& f) {
                // The first call finds the item but no difference; the second has the right layer
                // with a key that is neither shown nor staged. The stage group is enabled, so a
                // needless push to it would be counted too.
                f.controller.replaceShown(songA);
                f.controller.replaceShown(item(L::cantiques, "z"));
            },
            [](const Fixture& f) {
                EXPECT_EQ(f.published, 0);
                EXPECT_TRUE(f.outputs.synced.empty());
            }},
        {"remote feed switched on while not live in projection mode starts projection", true, false,
            [](Fixture& f) { f.controller.show(songA); }, [](Fixture& f) { f.controller.remoteChanged(true); },
            [](const Fixture& f) {
                // Start is reached through remoteChanged, without a direct call. One push is
                // expected, so the feed change adds none of its own to the one from start.
                EXPECT_TRUE(f.state().live);
                EXPECT_EQ(f.outputs.synced.size(), 1u);
            }},
        {"remote feed change while live resynchronises even frozen outputs", true, false,
            [](Fixture& f) {
                live(f, songA);
                f.controller.toggleFreeze();
            },
            [](Fixture& f) {
                // Each change of the feed causes a push, whether it goes off or on, giving two in
                // all. The projection state itself does not change, so nothing is published.
                f.controller.remoteChanged(false);
                f.controller.remoteChanged(true);
            },
            [](const Fixture& f) {
                EXPECT_EQ(f.published, 0);
                EXPECT_EQ(f.outputs.synced.size(), 2u);
            }},
        {"remote feed change in reading mode with the outputs off does nothing", false, false, nullptr,
            [](Fixture& f) { f.controller.remoteChanged(true); },
            [](const Fixture& f) {
                EXPECT_FALSE(f.state().live);
                EXPECT_TRUE(f.outputs.synced.empty());
            }},
        {"the test pattern keeps the outputs on while not live", true, false,
            [](Fixture& f) { f.screens.setTestPattern(true); }, [](Fixture& f) { f.controller.show(songA); },
            [](const Fixture& f) { EXPECT_EQ(f.outputs.synced.size(), 1u); }},
    };
    runCases(cases);
}

// The outputs and observers get the new settings first; a store that cannot write them keeps them all the same.
TEST(ProjectionController, NewSettingsStayPublishedWhenTheirFileCannotBeWritten)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ProjectionStore store(folder.path());
    store.preload();
    // A folder where the file should be: every write of "projection.json" fails.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("projection.json")));

    RecordingSync outputs;
    ScreensController screens(nullptr, QStringLiteral("auto"));
    // The mode callback answers true for projection mode; without it start would do nothing and
    // the push count below would differ.
    ProjectionController controller(store.settings(), outputs, [] { return true; }, &screens, &store);
    controller.start();
    std::vector<double> storedWhenPublished;
    // The store is read at the moment of publishing, which records the order of the two steps. The
    // connection is made after start, so only the settings updates are recorded.
    QObject::connect(&controller, &StateNotifierBase::stateChanged,
        [&] { storedWhenPublished.push_back(store.settings().size); });

    // Builds an update that copies the current settings and changes the size alone, leaving the
    // other values as the controller holds them.
    const auto sizeOf = [](double size) {
        return [size](const ProjectionSettings& s) {
            ProjectionSettings changed = s;
            changed.size = size;
            return changed;
        };
    };
    // The write starts on the next turn, runs on a worker and reports back on a later turn.
    const auto writeOut = [] {
        QCoreApplication::processEvents();
        FileWriteChain::waitForAll();
        QCoreApplication::processEvents();
    };
    controller.updateSettings(sizeOf(60));
    // The first failure is fully reported before the second update begins, so the two writes
    // cannot merge and the value read at the next publication is settled.
    writeOut();
    controller.updateSettings(sizeOf(84));
    writeOut();

    EXPECT_EQ(controller.state().settings.size, 84);
    EXPECT_EQ(store.settings().size, 84) << "the store keeps the unsaved value for the next write";
    // One push for start, then one for each update, so index 2 holds the settings with size 84.
    ASSERT_EQ(outputs.synced.size(), 3u);
    EXPECT_EQ(outputs.synced[2].settings.size, 84);
    // At the first publication the store still has the default size, and at the second it has 60,
    // the value whose write failed. There are exactly two entries, so a failed write publishes no
    // further state and does not roll the settings back.
    EXPECT_EQ(storedWhenPublished, std::vector<double>({ProjectionSettings {}.size, 60}))
        << "published before the store is asked to save";
    // The folder is still in place, which confirms that the writes did fail and that the checks
    // above did not pass on a successful save.
    EXPECT_TRUE(QFileInfo(store.filePath()).isDir());
}

// The audience reads one text at a time: a new text takes the other text layers off in the commit that shows it,
// unless the operator asked for texts to stack; the background, the audio and the announcement stay either way.
TEST(ProjectionController, ANewTextReplacesTheOtherTextsUnlessTheyStack)
{
    const ProjectedContent paragraph = item(L::citations, "c", "Paragraphe du sermon");
    struct Step {
        ProjectedContent content;
        std::vector<L> alone;   // contents after the step, texts not stacked
        std::vector<L> stacked; // contents after the step, texts stacked
    };
    // The first step gives the same result in both modes as there is nothing to replace. At the
    // second, the verse either stands alone or follows the song, and the stacked lists keep the
    // order in which the texts were shown.
    const std::vector<Step> steps = {
        {songA, {L::cantiques}, {L::cantiques}},
        {verseB, {L::bible}, {L::cantiques, L::bible}},
        {paragraph, {L::citations}, {L::cantiques, L::bible, L::citations}},
    };
    for (const bool stack : {false, true}) {
        SCOPED_TRACE(stack ? "stacked" : "one text at a time");
        ProjectionSettings settings;
        settings.stackTextLayers = stack;
        // A new fixture for each mode, since the steps build on one another: the layers left by
        // one step are the starting point of the next.
        Fixture f(true, false, settings);
        f.controller.start();
        f.controller.showAnnouncement(Json {{"id", "ann1"}});
        f.controller.setAudio(Json {{"spectrum", "piste1.spec"}});
        for (const Step& step : steps) {
            SCOPED_TRACE(step.content.key.toStdString());
            // Clears the counts but not the projection state, so that each step is measured alone
            // on top of the earlier ones.
            f.reset();
            f.controller.show(step.content);
            const std::vector<L>& expected = stack ? step.stacked : step.alone;
            EXPECT_EQ(layersOf(f.state()), expected);
            EXPECT_EQ(f.state().lastLayer, step.content.layer);
            // Taking the old text off and showing the new one must be a single change. Two pushes
            // would let the audience see an empty screen, or both texts, for a moment.
            ASSERT_EQ(f.outputs.synced.size(), 1u) << "the outputs go from one text to the next in one step";
            EXPECT_EQ(layersOf(f.outputs.synced[0]), expected);
            EXPECT_EQ(f.published, 1);
            EXPECT_FALSE(f.state().backgroundOff);
            EXPECT_EQ(f.state().announcement, Json({{"id", "ann1"}}));
            EXPECT_TRUE(f.state().audio);
        }
    }
}

// These cases pass default settings to runCases, under which texts do not stack. That is the
// difference from the earlier table, where the song and the verse stay together before start.
TEST(ProjectionController, OnlyANewTextTakesTheOthersOff)
{
    const std::vector<Case> cases = {
        {"not live, projection mode: the previews show the last text alone as well", true, false, nullptr,
            [](Fixture& f) {
                f.controller.show(songA);
                f.controller.show(verseB);
            },
            [](const Fixture& f) {
                // The replacement happens at show itself and does not wait for start, so the song
                // is already gone from the state although nothing was sent.
                EXPECT_EQ(layersOf(f.state()), std::vector<L>({L::bible}));
                EXPECT_TRUE(f.outputs.synced.empty());
            }},
        {"refresh of a shown text leaves the texts that stacked before the setting changed", true, false,
            [](Fixture& f) {
                // Stacking is on only while the two texts are shown, then off again. Switching it
                // off removes nothing by itself, and the refresh must not either: it rewrites the
                // song in place, and the verse shown beside it stays.
                f.controller.updateSettings([](const ProjectionSettings& s) {
                    ProjectionSettings next = s;
                    next.stackTextLayers = true;
                    return next;
                });
                f.controller.start();
                f.controller.show(songA);
                f.controller.show(verseB);
                f.controller.updateSettings([](const ProjectionSettings& s) {
                    ProjectionSettings next = s;
                    next.stackTextLayers = false;
                    return next;
                });
            },
            [](Fixture& f) { f.controller.refresh(item(L::cantiques, "a", "Texte corrigé")); },
            [](const Fixture& f) {
                EXPECT_EQ(layersOf(f.state()), std::vector<L>({L::cantiques, L::bible}));
                EXPECT_EQ(f.state().contentOf(L::cantiques)->bands[0].text, QStringLiteral("Texte corrigé"));
                EXPECT_EQ(f.outputs.synced.size(), 1u);
            }},
        {"showing what a layer already shows takes nothing off", true, false,
            [](Fixture& f) {
                // Staging the verse puts it in no layer, so showing the song again finds its layer
                // unchanged. The song stays alone and no push follows.
                f.controller.start();
                f.controller.show(songA);
                f.controller.stage(verseB);
            },
            [](Fixture& f) { f.controller.show(songA); },
            [](const Fixture& f) {
                EXPECT_EQ(layersOf(f.state()), std::vector<L>({L::cantiques}));
                EXPECT_TRUE(f.outputs.synced.empty());
            }},
    };
    runCases(cases, ProjectionSettings {});
}
