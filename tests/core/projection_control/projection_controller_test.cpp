/*
 * Drives ProjectionController with commands and checks three things: the state it holds, how often
 * it publishes, and what it hands to the outputs. A recording OutputSync stands where the real
 * outputs would be, next to a real ScreensController. Most behaviour sits in one table whose cases
 * run a setup step, have the counters reset, run the commands under test and then check. Separate
 * tests cover the order of feeding and publishing, the choice of a display, and settings whose
 * file cannot be written.
 */
#include "core/controllers/projection_controller.h"
#include "core/controllers/screens_controller.h"
#include "core/io/atomic_file.h"
#include "core/services/projection/projection_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

using namespace sorel;

namespace sorel {
// Layers print by name in failure messages.
void PrintTo(ProjectionLayer layer, std::ostream* out)
{
    *out << projectionLayerName(layer).toStdString();
}
} // namespace sorel

namespace {

// Records every synchronisation with the state it was given.
class RecordingSync : public OutputSync {
public:
    // Stores a copy, so each entry keeps the state as it was at that call, whatever the controller
    // does afterwards.
    void sync(const ProjectionState& state) override { synced.push_back(state); }
    void prepare() override { ++prepared; }
    void hideAll() override { }
    void sendAudioClock(const Json& clock) override { clocks.push_back(clock); }
    void sendScoreBeat(const Json& beat) override { beats.push_back(beat); }
    void sendWebEvent(const Json& event) override { webEvents.push_back(event); }
    std::vector<OutputDisplay> displays() const override { return monitors; }
    void identify(const std::vector<OutputDisplay>& shown) override { identified.push_back(shown); }
    // Answers from a plain field, which lets a case pretend that outputs are still open while
    // projection is off.
    bool hasOpenOutputs() const override { return open; }

    std::vector<ProjectionState> synced;
    std::vector<Json> clocks;
    std::vector<Json> beats;
    std::vector<Json> webEvents;
    std::vector<std::vector<OutputDisplay>> identified;
    std::vector<OutputDisplay> monitors;
    bool open = false;
    int prepared = 0;
};

// Two calls with the same arguments build equal contents. Keeping layer and key but passing
// another text gives an edited form of the same item, which is what the refresh and replaceShown
// cases need.
ProjectedContent item(ProjectionLayer layer, const char* key, const char* text = "Texte")
{
    ProjectedContent content;
    content.layer = layer;
    content.key = QString::fromUtf8(key);
    content.title = QStringLiteral("Titre ") + content.key;
    ProjectedBand band;
    band.language = QStringLiteral("fr");
    band.text = QString::fromUtf8(text);
    content.bands = {band};
    return content;
}

using L = ProjectionLayer;
const ProjectedContent songA = item(L::cantiques, "a");
const ProjectedContent verseB = item(L::bible, "b");
const ProjectedContent quoteC = item(L::citations, "c");

// Keeps the order in which the state holds its contents, so comparisons check insertion order as
// well as membership.
std::vector<L> layersOf(const ProjectionState& state)
{
    std::vector<L> result;
    for (const auto& entry : state.contents)
        result.push_back(entry.first);
    return result;
}

// Owns one controller and all it works with. The controller is declared after the outputs and
// screens it refers to, so it is built after them and destroyed before them. The lambdas capture
// this, so a fixture has to stay where it was constructed.
struct Fixture {
    Fixture(bool projectionMode, bool stageEnabled)
        : mode(projectionMode)
        , screens(nullptr, QStringLiteral("auto"))
        , controller(
              ProjectionSettings {}, outputs, [this] { return mode; }, &screens)
    {
        // Set before the observer is connected, so the choice of stage group is not counted as a
        // publication.
        screens.setGroupEnabled(ScreenRole::stage, stageEnabled);
        QObject::connect(&controller, &StateNotifierBase::stateChanged, [this] { ++published; });
    }
    const ProjectionState& state() const { return controller.state(); }
    // Zeroes what the setup step caused. Clocks, identified displays and the prepare count are not
    // cleared, so a case that counts one of those must not produce any in its setup.
    void reset()
    {
        published = 0;
        outputs.synced.clear();
        outputs.beats.clear();
        outputs.webEvents.clear();
    }

    // Read through the callback at the moment the controller asks, so changing it in the middle of
    // a case switches between reading and projection mode.
    bool mode;
    RecordingSync outputs;
    ScreensController screens;
    ProjectionController controller;
    int published = 0;
};

// One row of the command table. The setup step may be null; the other two functions are always
// called. Intermediate checks sit in the command step when a later command would hide what they
// look at.
struct Case {
    const char* name;
    bool projectionMode;
    bool stageEnabled;
    std::function<void(Fixture&)> given; // publications and syncs are counted after this
    std::function<void(Fixture&)> when;
    std::function<void(const Fixture&)> then;
};

// Shows first and starts second. When nothing else has been shown, this leaves exactly one content
// live; in reading mode it would only stage the content.
void live(Fixture& f, const ProjectedContent& content)
{
    f.controller.show(content);
    f.controller.start();
}

// The id and rev are repeated in each beat message, which is how the beat cases can tell that a
// message belongs to this score.
const Json score = {{"id", "s1"}, {"rev", 2}, {"doc", {{"notes", "d r m"}}}, {"zoom", 1.0}, {"beat", {0, 0, 0}}};
const Json page = {{"url", "https://exemple.org/chants"}, {"zoom", 1.0}};

} // namespace

TEST(ProjectionController, CommandsAndTheStatesTheyLeave)
{
    const std::vector<Case> cases = {
        {"projection mode, not live: contents accumulate, start keeps the last shown layer", true, false,
            [](Fixture& f) {
                f.controller.show(songA);
                f.controller.show(verseB);
            },
            [](Fixture& f) {
                // Checked before start, because start drops the song: the verse was shown last, so
                // only its layer is kept.
                EXPECT_EQ(layersOf(f.state()), std::vector<L>({L::cantiques, L::bible}));
                f.controller.start();
            },
            [](const Fixture& f) {
                EXPECT_TRUE(f.state().live);
                EXPECT_EQ(layersOf(f.state()), std::vector<L>({L::bible}));
                EXPECT_EQ(f.state().lastLayer, L::bible);
                // The single push already carries the trimmed contents; the two layers gathered
                // earlier never reach the outputs together.
                ASSERT_EQ(f.outputs.synced.size(), 1u);
                EXPECT_EQ(layersOf(f.outputs.synced[0]), std::vector<L>({L::bible}));
            }},
        {"projection mode, not live: an announcement shown last empties the contents at start and stays", true, false,
            [](Fixture& f) {
                // An announcement is not a content layer. Shown last, it leaves start with no
                // layer to keep, so the song goes and the announcement remains.
                f.controller.show(songA);
                f.controller.showAnnouncement(Json {{"id", "ann1"}});
            },
            [](Fixture& f) { f.controller.start(); },
            [](const Fixture& f) {
                EXPECT_TRUE(f.state().contents.empty());
                EXPECT_FALSE(f.state().lastLayer);
                ASSERT_TRUE(f.state().announcement);
                EXPECT_EQ(f.state().announcementRev, 1);
            }},
        {"reading mode: show only stages and start does nothing", false, false, nullptr,
            [](Fixture& f) {
                // Outside projection mode, show falls back to staging: the song becomes the staged
                // content, no layer is filled and the following start is refused.
                f.controller.show(songA);
                f.controller.start();
            },
            [](const Fixture& f) {
                EXPECT_TRUE(f.state().contents.empty());
                ASSERT_TRUE(f.state().staged);
                EXPECT_EQ(f.state().staged->key, "a");
                EXPECT_FALSE(f.state().live);
                EXPECT_TRUE(f.outputs.synced.empty());
            }},
        {"stop then start with nothing shown in between brings back what was live", true, false,
            [](Fixture& f) {
                // The first start keeps only the first announcement, as the song was shown before
                // it. The verse and second announcement then arrive while live, so they are what
                // stop has to preserve.
                f.controller.show(songA);
                f.controller.showAnnouncement(Json {{"id", "ann1"}});
                f.controller.start();
                f.controller.show(verseB);
                f.controller.showAnnouncement(Json {{"id", "ann2"}});
            },
            [](Fixture& f) {
                // Nothing is shown between the two calls, so start has no newly remembered layer
                // to trim to and keeps contents, last layer and announcement as they were.
                f.controller.stop();
                f.controller.start();
            },
            [](const Fixture& f) {
                EXPECT_TRUE(f.state().live);
                EXPECT_EQ(layersOf(f.state()), std::vector<L>({L::bible}));
                EXPECT_EQ(f.state().lastLayer, L::bible);
                EXPECT_EQ(f.state().announcement, Json({{"id", "ann2"}}));
                ASSERT_EQ(f.outputs.synced.size(), 2u); // stop and start are both sent
                EXPECT_FALSE(f.outputs.synced[0].live);
            }},
        {"show without argument and nothing staged changes nothing", true, false, [](Fixture& f) { live(f, songA); },
            [](Fixture& f) { f.controller.show(); },
            [](const Fixture& f) {
                // Neither a publication nor a push: with live contents but no explicit argument,
                // the command must find something staged that differs from what is on.
                EXPECT_EQ(f.published, 0);
                EXPECT_TRUE(f.outputs.synced.empty());
            }},
        {"show without argument takes the staged content live", false, false,
            [](Fixture& f) {
                // Staging happens in reading mode; the mode is then switched and projection
                // started with no contents. The verse can therefore reach its layer only through
                // the later show without an argument.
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
                // The one publication is for the staged content, which goes back from the verse to
                // the song. The audience frame is the same as before and the stage group is off,
                // so there is nothing to send.
                EXPECT_EQ(f.published, 1);
                EXPECT_EQ(f.state().staged->key, "a");
                EXPECT_TRUE(f.outputs.synced.empty());
            }},
        {"refresh of a content neither shown nor staged changes nothing", true, false,
            [](Fixture& f) {
                // The refreshed item shares the song's layer but has the key "z". Matching on the
                // layer alone would replace the song, so the key has to match too.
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
                // Refreshing the song must not count as showing it. If it did, the song would
                // become the last shown layer and start would keep it in place of the verse.
                f.controller.refresh(item(L::cantiques, "a", "Autre texte"));
                f.controller.start();
            },
            [](const Fixture& f) { EXPECT_EQ(layersOf(f.state()), std::vector<L>({L::bible})); }},
        {"clearing the last layer moves lastLayer to the last remaining key in insertion order", true, false,
            [](Fixture& f) {
                // Starting first lets the three contents accumulate live instead of being trimmed.
                // They go in as bible, cantiques, citations, so removing citations leaves
                // cantiques as the last key and the new last layer.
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
                // None of the four commands finds anything to remove or switch, so none may
                // publish or push. A push on every call would resend an identical frame to all
                // outputs.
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
                // The frozen frame is taken here, with the song on and black off. The forced push
                // further down has to show exactly that frame.
                live(f, songA);
                f.controller.toggleFreeze();
            },
            [](Fixture& f) {
                f.controller.toggleBlack();
                // Looked at between the two commands, since clearLayer pushes and would hide
                // whether black had done so.
                EXPECT_TRUE(f.outputs.synced.empty());
                f.controller.clearLayer(L::fond);
            },
            [](const Fixture& f) {
                EXPECT_TRUE(f.state().black);
                ASSERT_EQ(f.outputs.synced.size(), 1u);
                // The state is black, yet the frame meant for the screen is the frozen one, so it
                // is not black and still has its content.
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
                EXPECT_FALSE(f.state().frozenFrame);
                // Black was held back by the freeze; the single push on unfreezing delivers it
                // from the current state.
                ASSERT_EQ(f.outputs.synced.size(), 1u);
                EXPECT_TRUE(f.outputs.synced[0].screen().black);
            }},
        {"start clears freeze, black, hidden texts and the error", true, false,
            [](Fixture& f) {
                live(f, songA);
                f.controller.toggleFreeze();
                f.controller.toggleBlack();
                f.controller.toggleTextHidden();
                f.controller.stop();
                // A new content shown while stopped makes this a fresh start, unlike the plain
                // stop and start case above. The switches set before the stop must not carry over
                // into it.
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
                live(f, songA);
                // Frozen on purpose: the push counted below has to be a forced one, because an
                // ordinary push would be held back.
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
                // The staged content changes in the state, but with the stage group off no output
                // displays it, so there is nothing to send.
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
                EXPECT_EQ(f.state().contentOf(L::cantiques)->bands[0].text, QStringLiteral("Texte corrigé"));
                // The song's edit fills its own layer only. The verse remains the last layer and
                // the staged content, so correcting an older item does not take over from the
                // newer one.
                EXPECT_EQ(f.state().lastLayer, L::bible);
                EXPECT_EQ(f.state().staged->key, "b");
                EXPECT_EQ(f.outputs.synced.size(), 1u);
            }},
        {"replaceShown sees changed placeholder fields", true, false, [](Fixture& f) { live(f, songA); },
            [](Fixture& f) {
                // Only a field differs, while key, title and text stay equal. Comparing just the
                // text would miss the edit. Show also staged the song, so both the shown and the
                // staged copy have to change.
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
                live(f, songA);
                f.controller.stage(verseB);
                // The edited verse is staged but not shown. Stage outputs still need it during a
                // freeze, hence one forced push, while the contents stay at the song alone.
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
                // The first call passes an equal item and the second a key that is nowhere in the
                // state. The stage group is on here, so a needless push to stage outputs would be
                // caught as well.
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
                // Switching the feed on acts like start: projection goes live and that single
                // start is what the outputs receive.
                EXPECT_TRUE(f.state().live);
                EXPECT_EQ(f.outputs.synced.size(), 1u);
            }},
        {"remote feed change while live resynchronises even frozen outputs", true, false,
            [](Fixture& f) {
                live(f, songA);
                f.controller.toggleFreeze();
            },
            [](Fixture& f) {
                // Both directions push once each, so two syncs are expected. The feed is not part
                // of the projection state, which is why nothing is published.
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
                // Reading mode refuses the implied start, and with no live outputs there is
                // nothing to resynchronise either.
                EXPECT_FALSE(f.state().live);
                EXPECT_TRUE(f.outputs.synced.empty());
            }},
        {"the test pattern keeps the outputs on while not live", true, false,
            [](Fixture& f) { f.screens.setTestPattern(true); }, [](Fixture& f) { f.controller.show(songA); },
            [](const Fixture& f) { EXPECT_EQ(f.outputs.synced.size(), 1u); }},
        {"an audio clock of the same track while live moves only the clock", true, false,
            [](Fixture& f) {
                live(f, songA);
                // This first payload is the reference. An audio value naming the same "spectrum"
                // counts as the same track, so only the light clock message is needed for a new
                // position.
                f.controller.setAudio(Json {{"spectrum", "piste1.spec"}, {"positionMs", 0}, {"playing", true}});
            },
            [](Fixture& f) {
                // Position 0 to 5000 gives one clock and one publication; repeating 5000 gives
                // neither.
                f.controller.setAudio(Json {{"spectrum", "piste1.spec"}, {"positionMs", 5000}, {"playing", true}});
                f.controller.setAudio(Json {{"spectrum", "piste1.spec"}, {"positionMs", 5000}, {"playing", true}});
            },
            [](const Fixture& f) {
                EXPECT_TRUE(f.outputs.synced.empty());
                ASSERT_EQ(f.outputs.clocks.size(), 1u) << "an equal clock is not sent again";
                EXPECT_EQ(f.outputs.clocks[0]["positionMs"], 5000);
                EXPECT_EQ(f.published, 1);
            }},
        {"another track pushes full payloads even while frozen", true, false,
            [](Fixture& f) {
                live(f, songA);
                f.controller.setAudio(Json {{"spectrum", "piste1.spec"}, {"positionMs", 0}});
                f.controller.toggleFreeze();
            },
            [](Fixture& f) {
                // A different "spectrum" is another track, so the outputs need the full payload
                // rather than a clock. Removing the audio altogether is a full push too, which
                // makes two.
                f.controller.setAudio(Json {{"spectrum", "piste2.spec"}, {"positionMs", 0}});
                f.controller.setAudio(std::nullopt);
            },
            [](const Fixture& f) {
                EXPECT_TRUE(f.outputs.clocks.empty());
                ASSERT_EQ(f.outputs.synced.size(), 2u);
                // Read through the screen frame during a freeze: the new track has to appear
                // there, although the other contents stay frozen.
                EXPECT_EQ(f.outputs.synced[0].screen().audio, Json({{"spectrum", "piste2.spec"}, {"positionMs", 0}}));
                EXPECT_FALSE(f.outputs.synced[1].audio);
            }},
        {"an audio clock while the outputs are off reaches none", true, false, nullptr,
            [](Fixture& f) { f.controller.setAudio(Json {{"spectrum", "piste1.spec"}}); },
            [](const Fixture& f) {
                EXPECT_TRUE(f.outputs.synced.empty());
                EXPECT_TRUE(f.outputs.clocks.empty());
                ASSERT_TRUE(f.state().audio);
                // The audio shows as the bit of value 2 in the layer mask; the mask is filled even
                // though the outputs are off.
                EXPECT_EQ(f.state().activeLayers() & 2u, 2u);
            }},
        {"blank empties every content layer and pushes", true, false,
            [](Fixture& f) {
                live(f, songA);
                f.controller.show(verseB);
            },
            [](Fixture& f) {
                // The second call finds no content left, so it must add neither a publication nor
                // a push to those of the first.
                f.controller.blank();
                f.controller.blank();
            },
            [](const Fixture& f) {
                EXPECT_TRUE(f.state().contents.empty());
                EXPECT_FALSE(f.state().lastLayer);
                EXPECT_EQ(f.published, 1);
                EXPECT_EQ(f.outputs.synced.size(), 1u);
            }},
        {"showScore before going live forgets the remembered layer and goes live with the score", true, false,
            [](Fixture& f) { f.controller.show(songA); },
            [](Fixture& f) { f.controller.showScore(score); },
            [](const Fixture& f) {
                // Showing the score forgets that the song was the last shown layer. Start
                // therefore trims nothing, and both the score and the song remain. One push
                // delivers the finished result.
                EXPECT_TRUE(f.state().live);
                EXPECT_EQ(f.state().score, score) << "start keeps the score";
                EXPECT_EQ(layersOf(f.state()), std::vector<L>({L::cantiques})) << "start only switched live on";
                ASSERT_EQ(f.outputs.synced.size(), 1u);
                EXPECT_EQ(f.outputs.synced[0].screen().score, score);
            }},
        {"showScore in reading mode sets the score without going live", false, false, nullptr,
            [](Fixture& f) { f.controller.showScore(score); },
            [](const Fixture& f) {
                // The score is kept in the state for later, but reading mode blocks the start that
                // showScore would otherwise make.
                EXPECT_FALSE(f.state().live);
                EXPECT_EQ(f.state().score, score);
                EXPECT_TRUE(f.outputs.synced.empty());
            }},
        {"showScore while live and frozen still reaches the outputs", true, false,
            [](Fixture& f) {
                live(f, songA);
                f.controller.toggleFreeze();
            },
            [](Fixture& f) { f.controller.showScore(score); },
            [](const Fixture& f) { EXPECT_EQ(f.outputs.synced.size(), 1u); }},
        {"score commands without a score do nothing", true, false, [](Fixture& f) { live(f, songA); },
            [](Fixture& f) {
                // Each of the three commands works on an existing score. Without one, the update
                // function has nothing to receive and the beat has no id or revision to be sent
                // with.
                f.controller.updateScore([](const Json& s) { return s; });
                f.controller.clearScore();
                f.controller.setScoreBeat(ScoreBeat {1, 0, 0});
            },
            [](const Fixture& f) {
                EXPECT_EQ(f.published, 0);
                EXPECT_TRUE(f.outputs.synced.empty());
                EXPECT_TRUE(f.outputs.beats.empty());
                EXPECT_FALSE(f.state().score);
            }},
        {"updateScore is not forced through a freeze; clearScore is", true, false,
            [](Fixture& f) {
                live(f, songA);
                f.controller.showScore(score);
                f.controller.toggleFreeze();
            },
            [](Fixture& f) {
                // The function gets the current score and returns the changed one. The freeze
                // holds this change back from the outputs, while the state takes it at once.
                f.controller.updateScore([](const Json& s) {
                    Json zoomed = s;
                    zoomed["zoom"] = 1.5;
                    return zoomed;
                });
                EXPECT_EQ(f.state().score->at("zoom"), 1.5);
                EXPECT_TRUE(f.outputs.synced.empty());
                f.controller.clearScore();
            },
            [](const Fixture& f) {
                EXPECT_FALSE(f.state().score);
                // One publication for the zoom and one for clearing; only the clearing was pushed.
                EXPECT_EQ(f.published, 2);
                EXPECT_EQ(f.outputs.synced.size(), 1u);
            }},
        {"a new beat moves the score by beat messages alone; the same beat again sends nothing", true, false,
            [](Fixture& f) { f.controller.showScore(score); },
            [](Fixture& f) {
                // Three calls but two messages: the repeated {3, 1, 2} is dropped, and passing no
                // beat is itself a change that has to be sent.
                f.controller.setScoreBeat(ScoreBeat {3, 1, 2});
                f.controller.setScoreBeat(ScoreBeat {3, 1, 2});
                f.controller.setScoreBeat(std::nullopt);
            },
            [](const Fixture& f) {
                EXPECT_TRUE(f.outputs.synced.empty());
                EXPECT_EQ(f.published, 2);
                ASSERT_EQ(f.outputs.beats.size(), 2u);
                EXPECT_EQ(f.outputs.beats[0], Json({{"id", "s1"}, {"rev", 2}, {"beat", {3, 1, 2}}}));
                // The message names the absent beat as null so that the outputs drop theirs,
                // whereas the stored score loses the key altogether.
                EXPECT_EQ(f.outputs.beats[1], Json({{"id", "s1"}, {"rev", 2}, {"beat", nullptr}}));
                EXPECT_FALSE(f.state().score->contains("beat"));
                EXPECT_EQ(f.state().score->at("doc"), score.at("doc")) << "id, revision and document are kept";
            }},
        {"a new beat while frozen or with the outputs off changes only the state", true, false,
            [](Fixture& f) {
                f.mode = false;
                f.controller.showScore(score); // reading mode: not live
            },
            [](Fixture& f) {
                // Covers both reasons for silence in turn: the first beat comes while nothing is
                // live, the second after start but during a freeze.
                f.controller.setScoreBeat(ScoreBeat {1, 0, 0});
                f.mode = true;
                f.controller.start();
                f.controller.toggleFreeze();
                f.controller.setScoreBeat(ScoreBeat {2, 0, 0});
            },
            [](const Fixture& f) {
                EXPECT_TRUE(f.outputs.beats.empty());
                // The last beat is in the state all the same. The dereference relies on start
                // having kept the score, which was set while projection was off.
                EXPECT_EQ(scoreBeatOf(*f.state().score), ScoreBeat({2, 0, 0}));
            }},
        {"setWeb without push publishes the flag without pushing", true, false, [](Fixture& f) { live(f, songA); },
            [](Fixture& f) { f.controller.setWeb(page, false); },
            [](const Fixture& f) {
                // The state carries only a flag for the web layer; the page itself is held by the
                // controller and read through webPage.
                EXPECT_TRUE(f.state().web);
                EXPECT_EQ(f.controller.webPage(), page);
                EXPECT_EQ(f.published, 1);
                EXPECT_TRUE(f.outputs.synced.empty());
            }},
        {"setWeb with a page pushes the new flag", true, false, [](Fixture& f) { live(f, songA); },
            [](Fixture& f) { f.controller.setWeb(page); },
            [](const Fixture& f) {
                ASSERT_EQ(f.outputs.synced.size(), 1u);
                // The pushed state already has the flag on. In the layer mask, the web layer is
                // the bit of value 4.
                EXPECT_TRUE(f.outputs.synced[0].web);
                EXPECT_EQ(f.state().activeLayers() & 4u, 4u);
            }},
        {"a changed page with the same flag pushes, without a new state", true, false,
            [](Fixture& f) {
                live(f, songA);
                f.controller.setWeb(page);
            },
            [](Fixture& f) {
                Json other = page;
                other["url"] = "https://exemple.org/annonces";
                // The flag was on before and stays on, so the state is equal and nothing is
                // published. The address did change, so the first call pushes; the second has the
                // same page and asks for no push.
                f.controller.setWeb(other);
                f.controller.setWeb(other, false);
            },
            [](const Fixture& f) {
                EXPECT_EQ(f.published, 0);
                EXPECT_EQ(f.outputs.synced.size(), 1u);
                EXPECT_EQ(f.controller.webPage()->at("url"), "https://exemple.org/annonces");
            }},
        {"setWeb of no page when none is projected does nothing", true, false, [](Fixture& f) { live(f, songA); },
            [](Fixture& f) {
                // Going from no page to no page is no change, and a page event without a page has
                // nowhere to go.
                f.controller.setWeb(std::nullopt);
                f.controller.webEvent(Json {{"type", "scroll"}});
            },
            [](const Fixture& f) {
                EXPECT_EQ(f.published, 0);
                EXPECT_TRUE(f.outputs.synced.empty());
                EXPECT_TRUE(f.outputs.webEvents.empty());
            }},
        {"clearing the web layer drops the page and pushes through a freeze", true, false,
            [](Fixture& f) {
                live(f, songA);
                f.controller.setWeb(page);
                f.controller.toggleFreeze();
            },
            [](Fixture& f) { f.controller.clearLayer(L::web); },
            [](const Fixture& f) {
                // Both halves have to go together: a flag without a page, or a page without its
                // flag, would leave state and controller in disagreement. The push passes through
                // the freeze.
                EXPECT_FALSE(f.state().web);
                EXPECT_FALSE(f.controller.webPage());
                EXPECT_EQ(f.outputs.synced.size(), 1u);
            }},
        {"clearing the web layer of a page set without push drops it too", true, false,
            [](Fixture& f) { f.controller.setWeb(page, false); },
            [](Fixture& f) { f.controller.clearLayer(L::web); },
            [](const Fixture& f) {
                // The page was never pushed, yet clearing works from the flag in the state, so it
                // is dropped with one publication.
                EXPECT_FALSE(f.state().web);
                EXPECT_FALSE(f.controller.webPage());
                EXPECT_EQ(f.published, 1);
            }},
        {"page events reach the outputs only while a page is live and nothing is frozen", true, false,
            [](Fixture& f) { f.controller.setWeb(page); },
            [](Fixture& f) {
                f.controller.webEvent(Json {{"type", "scroll"}, {"y", 1}}); // not live
                // Start trims the content layers but leaves the page, otherwise the second event
                // would not get through. Of the three events only the one with y = 2 meets an
                // active page, live outputs and no freeze.
                live(f, songA);
                f.controller.webEvent(Json {{"type", "scroll"}, {"y", 2}});
                f.controller.toggleFreeze();
                f.controller.webEvent(Json {{"type", "scroll"}, {"y", 3}});
            },
            [](const Fixture& f) {
                ASSERT_EQ(f.outputs.webEvents.size(), 1u);
                EXPECT_EQ(f.outputs.webEvents[0].at("y"), 2);
            }},
        {"updateSettings publishes the changed settings and pushes them", true, false,
            [](Fixture& f) { live(f, songA); },
            [](Fixture& f) {
                // The function receives the current settings and returns a changed copy, so fields
                // it does not touch keep their values.
                f.controller.updateSettings([](const ProjectionSettings& s) {
                    ProjectionSettings bigger = s;
                    bigger.size = 96;
                    return bigger;
                });
            },
            [](const Fixture& f) {
                EXPECT_EQ(f.state().settings.size, 96);
                EXPECT_EQ(f.published, 1);
                ASSERT_EQ(f.outputs.synced.size(), 1u);
                EXPECT_EQ(f.outputs.synced[0].settings.size, 96);
            }},
        {"the screens changing refresh outputs that are on", true, false, [](Fixture& f) { live(f, songA); },
            [](Fixture& f) { f.screens.setMasked(QStringLiteral("ecran-1"), true); },
            [](const Fixture& f) {
                EXPECT_EQ(f.outputs.synced.size(), 1u);
                // The mask belongs to the screens controller, not to the projection state. Outputs
                // are refreshed without a publication.
                EXPECT_EQ(f.published, 0);
            }},
        {"refreshOutputs reaches outputs still open while the outputs are off, and no others", true, false, nullptr,
            [](Fixture& f) {
                // With projection off and no output open, the first call sends nothing. Once
                // outputs report being open, the second call has to reach them, hence one sync in
                // total.
                f.controller.refreshOutputs();
                f.outputs.open = true;
                f.controller.refreshOutputs();
            },
            [](const Fixture& f) { EXPECT_EQ(f.outputs.synced.size(), 1u); }},
        {"prepare creates the outputs in projection mode only", false, false, nullptr,
            [](Fixture& f) {
                // Called once in each mode; only the call in projection mode may count.
                f.controller.prepare();
                f.mode = true;
                f.controller.prepare();
            },
            [](const Fixture& f) { EXPECT_EQ(f.outputs.prepared, 1); }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a new controller, so no state leaks from one row to the next and rows
        // can be moved or removed freely.
        Fixture fixture(c.projectionMode, c.stageEnabled);
        if (c.given)
            c.given(fixture);
        // Must come after the setup step and before the commands, because the counts in the checks
        // refer to the commands alone.
        fixture.reset();
        c.when(fixture);
        // A failed ASSERT inside one of these lambdas leaves only that lambda, so the loop goes on
        // with the remaining cases.
        c.then(fixture);
    }
}

// Observers must find the outputs already fed: the sync sees the new state before it is published.
TEST(ProjectionController, FeedsTheOutputsBeforePublishing)
{
    Fixture f(true, false);
    // Start makes the first sync before the observer is connected. Show makes the second, so an
    // observer that counts 2 was called after it; publishing first would give 1.
    f.controller.start();
    std::vector<std::size_t> syncsSeenByObservers;
    QObject::connect(&f.controller, &StateNotifierBase::stateChanged,
        [&] { syncsSeenByObservers.push_back(f.outputs.synced.size()); });
    f.controller.show(songA);
    ASSERT_EQ(syncsSeenByObservers, std::vector<std::size_t>({2}));
    EXPECT_EQ(f.outputs.synced.back().contentOf(L::cantiques)->key, "a");
}

namespace {

// Builds an output with only the fields that matter for finding its display; the others keep their
// defaults.
OutputScreen screenOn(const char* id, OutputKind kind, const char* display, ScreenRole role = ScreenRole::audience)
{
    OutputScreen output;
    output.id = QString::fromUtf8(id);
    output.kind = kind;
    output.displayId = QString::fromUtf8(display);
    output.role = role;
    return output;
}

// The flag marks the primary display. The third one lies to the left of it at a negative x, and
// its place in each list, not its position, decides what "auto" picks.
const OutputDisplay primary {QStringLiteral("DP-0"), QRectF(0, 0, 1920, 1080), true, 0};
const OutputDisplay second {QStringLiteral("HDMI-1"), QRectF(1920, 0, 1920, 1080), false, 1};
const OutputDisplay third {QStringLiteral("HDMI-2"), QRectF(-1280, 0, 1280, 720), false, 2};

} // namespace

TEST(ProjectionController, ResolvesAnOutputToItsDisplay)
{
    struct Case {
        const char* name;
        OutputScreen output;
        std::vector<OutputDisplay> displays;
        std::optional<QString> expected;
    };
    // A chosen display that is absent gives no display at all rather than some other one, so a
    // projection does not jump to an unexpected monitor. "auto" never takes the primary display,
    // even when it is the only one.
    const std::vector<Case> cases = {
        {"a chosen display", screenOn("a", OutputKind::display, "HDMI-2"), {primary, second, third}, "HDMI-2"},
        {"a chosen display may be the primary one", screenOn("a", OutputKind::display, "DP-0"), {primary, second},
            "DP-0"},
        {"a chosen display that is unplugged", screenOn("a", OutputKind::display, "HDMI-9"), {primary, second},
            std::nullopt},
        {"auto takes the first display that is not the primary one", screenOn("a", OutputKind::display, "auto"),
            {primary, second, third}, "HDMI-1"},
        {"no choice counts as auto", screenOn("a", OutputKind::display, ""), {primary, third}, "HDMI-2"},
        {"auto with the primary display alone", screenOn("a", OutputKind::display, "auto"), {primary},
            std::nullopt},
        {"an NDI output has no display", screenOn("n", OutputKind::ndi, "HDMI-1"), {primary, second}, std::nullopt},
        {"an output of kind none has no display", screenOn("x", OutputKind::none, "HDMI-1"), {primary, second},
            std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<OutputDisplay> found = ProjectionController::resolveDisplay(c.output, c.displays);
        // Compares ids only, with an empty optional standing for no display.
        EXPECT_EQ(found ? std::optional<QString>(found->id) : std::nullopt, c.expected);
    }
}

TEST(ProjectionController, TheAudienceDisplayAndIdentification)
{
    struct Case {
        const char* name;
        std::vector<OutputScreen> outputs;
        bool audienceEnabled;
        std::optional<QString> expected;
    };
    // The first row passes over three outputs before finding one: a stage output although its
    // display is connected, an NDI output, and a display output whose monitor is absent.
    const std::vector<Case> cases = {
        {"the first audience output that has a display",
            {screenOn("s", OutputKind::display, "HDMI-1", ScreenRole::stage), screenOn("n", OutputKind::ndi, ""),
                screenOn("a", OutputKind::display, "HDMI-9"), screenOn("b", OutputKind::display, "HDMI-2")},
            true, "HDMI-2"},
        {"the audience group switched off", {screenOn("a", OutputKind::display, "HDMI-1")}, false, std::nullopt},
        {"stage outputs alone", {screenOn("s", OutputKind::display, "HDMI-1", ScreenRole::stage)}, true,
            std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(true, false);
        // The controller asks the outputs for their displays, so the list has to be in place
        // before target is called.
        f.outputs.monitors = {primary, second, third};
        ScreenSetup setup;
        setup.screens = c.outputs;
        setup.audienceEnabled = c.audienceEnabled;
        f.screens.setSetup(setup);
        const std::optional<OutputDisplay> found = f.controller.target();
        EXPECT_EQ(found ? std::optional<QString>(found->id) : std::nullopt, c.expected);
    }

    Fixture f(true, false);
    f.outputs.monitors = {primary, third};
    // Works without start: all connected displays are passed on in one call, the primary one
    // included, and projection stays off.
    f.controller.identifyDisplays();
    ASSERT_EQ(f.outputs.identified.size(), 1u);
    ASSERT_EQ(f.outputs.identified[0].size(), 2u);
    EXPECT_EQ(f.outputs.identified[0][1].id, "HDMI-2");
    EXPECT_EQ(f.state().live, false) << "identification is not projection";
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
    // The mode callback always answers projection mode, so start goes live and each settings
    // change is pushed.
    ProjectionController controller(store.settings(), outputs, [] { return true; }, &screens, &store);
    controller.start();
    std::vector<double> storedWhenPublished;
    // Connected after start, so it notes the store's size once for each of the two settings
    // changes, at the moment of publication.
    QObject::connect(&controller, &StateNotifierBase::stateChanged,
        [&] { storedWhenPublished.push_back(store.settings().size); });

    // Returns the function that updateSettings expects, changing the size in a copy and keeping
    // the other settings.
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
    // Each change is written out completely before the next, so the second one starts from a store
    // that has already been through a failed write.
    controller.updateSettings(sizeOf(60));
    writeOut();
    controller.updateSettings(sizeOf(84));
    writeOut();

    EXPECT_EQ(controller.state().settings.size, 84);
    EXPECT_EQ(store.settings().size, 84) << "the store keeps the unsaved value for the next write";
    // One push from start and one for each of the two changes.
    ASSERT_EQ(outputs.synced.size(), 3u);
    EXPECT_EQ(outputs.synced[2].settings.size, 84);
    // At the first publication the store still has the default size, and at the second it has 60
    // from the first change. Saving before publishing would give 60 and 84.
    EXPECT_EQ(storedWhenPublished, std::vector<double>({ProjectionSettings {}.size, 60}))
        << "published before the store is asked to save";
    // The folder still occupies the file's path, which confirms that neither write replaced it.
    EXPECT_TRUE(QFileInfo(store.filePath()).isDir());
}
