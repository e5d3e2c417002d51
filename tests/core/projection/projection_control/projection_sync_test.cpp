/*
 * Drives the projection controller through its commands and compares the state it keeps with what
 * reaches the recording outputs. In the big table the first function of a case prepares the
 * fixture, then the counts of publications, syncs, beats and page events go back to zero, so these
 * count the second function alone. Full syncs, small messages and publications are counted apart,
 * because a command may cause one without the others, and a freeze holds back some commands but
 * not all. The later tests check that outputs are fed before observers, and how an output is
 * matched to a display.
 */
#include "tests/core/projection/projection_control/projection_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace sorel;
using namespace sorel::test;

namespace {

// The beat starts at 0, 0, 0, so a case that wants a new beat has to send other numbers.
const ProjectedScore score =
    *ProjectedScore::fromJson(Json{{"id", "s1"}, {"rev", 2}, {"doc", Json::object()}, {"zoom", 1.0}, {"beat", {0, 0, 0}}}, nullptr);
const Json page = {{"url", "https://exemple.org/chants"}, {"zoom", 1.0}};

} // namespace

TEST(ProjectionController, ClocksScoresPagesAndOutputsAndTheStatesTheyLeave)
{
    const std::vector<Case> cases = {
        {"an audio clock of the same track while live moves only the clock", true, false,
            [](Fixture& f) {
                // Going live comes first, and this first clock counts as a new track, which goes
                // out as a full sync. That matters because the fixture's reset does not empty the
                // recorded clocks: a clock message sent here would be counted below.
                live(f, songA);
                f.controller.setAudio(Json {{"spectrum", "piste1.spec"}, {"positionMs", 0}, {"playing", true}});
            },
            [](Fixture& f) {
                f.controller.setAudio(Json {{"spectrum", "piste1.spec"}, {"positionMs", 5000}, {"playing", true}});
                // Equal to the clock just stored, so it must neither publish nor send; both counts
                // below stay at 1.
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
                f.controller.setAudio(Json {{"spectrum", "piste2.spec"}, {"positionMs", 0}});
                // Taking the audio away counts as a change of track too, hence the second full
                // sync.
                f.controller.setAudio(std::nullopt);
            },
            [](const Fixture& f) {
                EXPECT_TRUE(f.outputs.clocks.empty());
                ASSERT_EQ(f.outputs.synced.size(), 2u);
                // The new track shows in the frozen screen because screen() takes the audio from
                // the state and not from the kept frame.
                EXPECT_EQ(f.outputs.synced[0].screen().audio, Json({{"spectrum", "piste2.spec"}, {"positionMs", 0}}));
                EXPECT_FALSE(f.outputs.synced[1].audio);
            }},
        {"an audio clock while the outputs are off reaches none", true, false, nullptr,
            [](Fixture& f) { f.controller.setAudio(Json {{"spectrum", "piste1.spec"}}); },
            [](const Fixture& f) {
                // Nothing is sent, yet the clock is stored and bit 2, the audio layer, is active
                // in the state.
                EXPECT_TRUE(f.outputs.synced.empty());
                EXPECT_TRUE(f.outputs.clocks.empty());
                ASSERT_TRUE(f.state().audio);
                EXPECT_EQ(f.state().activeLayers() & 2u, 2u);
            }},
        {"blank empties every content layer and pushes", true, false,
            [](Fixture& f) {
                live(f, songA);
                // With the stacked settings of the fixture, the verse joins the song instead of
                // replacing it, so blank has two layers to empty.
                f.controller.show(verseB);
            },
            [](Fixture& f) {
                f.controller.blank();
                // The second call finds nothing left to empty and must not publish or push again.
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
                EXPECT_TRUE(f.state().live);
                EXPECT_EQ(f.state().score->toJson(), score.toJson()) << "start keeps the score";
                EXPECT_EQ(layersOf(f.state()), std::vector<L>({L::cantiques})) << "start only switched live on";
                // Setting the score and going live are one command for the outputs: a single sync,
                // which already carries the score.
                ASSERT_EQ(f.outputs.synced.size(), 1u);
                EXPECT_EQ(f.outputs.synced[0].screen().score->toJson(), score.toJson());
            }},
        {"showScore in reading mode sets the score without going live", false, false, nullptr,
            [](Fixture& f) { f.controller.showScore(score); },
            [](const Fixture& f) {
                // The mode decides whether the score also starts the projection; the score itself
                // is stored either way.
                EXPECT_FALSE(f.state().live);
                EXPECT_EQ(f.state().score->toJson(), score.toJson());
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
                // Even a function that returns its argument unchanged must have no effect here,
                // since there is no score to hand to it.
                f.controller.updateScore([](const ProjectedScore& s) { return s; });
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
                f.controller.updateScore([](const ProjectedScore& s) {
                    ProjectedScore zoomed = s;
                    zoomed.zoom = 1.5;
                    return zoomed;
                });
                // Checked here and not in the last function, because clearScore below removes the
                // score whose zoom is read. The state follows the update at once, while the frozen
                // outputs get nothing.
                EXPECT_EQ(f.state().score->zoom, 1.5);
                EXPECT_TRUE(f.outputs.synced.empty());
                f.controller.clearScore();
            },
            [](const Fixture& f) {
                EXPECT_FALSE(f.state().score);
                // One publication for the new zoom and one for the removal, but only the removal
                // was pushed.
                EXPECT_EQ(f.published, 2);
                EXPECT_EQ(f.outputs.synced.size(), 1u);
            }},
        {"a new beat moves the score by beat messages alone; the same beat again sends nothing", true, false,
            [](Fixture& f) { f.controller.showScore(score); },
            [](Fixture& f) {
                f.controller.setScoreBeat(ScoreBeat {3, 1, 2});
                f.controller.setScoreBeat(ScoreBeat {3, 1, 2});
                // Removing the beat is a change like another: it is sent as a null beat, and the
                // score stays.
                f.controller.setScoreBeat(std::nullopt);
            },
            [](const Fixture& f) {
                EXPECT_TRUE(f.outputs.synced.empty());
                EXPECT_EQ(f.published, 2);
                ASSERT_EQ(f.outputs.beats.size(), 2u);
                // A beat message names the score by id and revision and leaves out the document,
                // which is why no full sync is needed as the beat moves.
                EXPECT_EQ(f.outputs.beats[0], Json({{"id", "s1"}, {"rev", 2}, {"beat", {3, 1, 2}}}));
                EXPECT_EQ(f.outputs.beats[1], Json({{"id", "s1"}, {"rev", 2}, {"beat", nullptr}}));
                EXPECT_FALSE(f.state().score->beat);
                EXPECT_EQ(f.state().score->doc, score.doc) << "id, revision and document are kept";
            }},
        {"a new beat while frozen or with the outputs off changes only the state", true, false,
            [](Fixture& f) {
                // The controller asks for the mode through a callback, so changing the field takes
                // effect at the next command.
                f.mode = false;
                f.controller.showScore(score); // reading mode: not live
            },
            [](Fixture& f) {
                // This beat falls while the outputs are off, the one after toggleFreeze while they
                // are frozen. Syncs are not checked in this case, since start pushes one of its
                // own.
                f.controller.setScoreBeat(ScoreBeat {1, 0, 0});
                f.mode = true;
                f.controller.start();
                f.controller.toggleFreeze();
                f.controller.setScoreBeat(ScoreBeat {2, 0, 0});
            },
            [](const Fixture& f) {
                EXPECT_TRUE(f.outputs.beats.empty());
                EXPECT_EQ(f.state().score->beat, ScoreBeat({2, 0, 0}));
            }},
        {"setWeb without push publishes the flag without pushing", true, false, [](Fixture& f) { live(f, songA); },
            [](Fixture& f) { f.controller.setWeb(page, false); },
            [](const Fixture& f) {
                // The state carries only the flag; the page itself is kept by the controller and
                // read through webPage().
                EXPECT_TRUE(f.state().web);
                EXPECT_EQ(f.controller.webPage(), page);
                EXPECT_EQ(f.published, 1);
                EXPECT_TRUE(f.outputs.synced.empty());
            }},
        {"setWeb with a page pushes the new flag", true, false, [](Fixture& f) { live(f, songA); },
            [](Fixture& f) { f.controller.setWeb(page); },
            [](const Fixture& f) {
                ASSERT_EQ(f.outputs.synced.size(), 1u);
                EXPECT_TRUE(f.outputs.synced[0].web);
                // Bit 4 of the mask is the web layer.
                EXPECT_EQ(f.state().activeLayers() & 4u, 4u);
            }},
        {"a changed page with the same flag pushes, without a new state", true, false,
            [](Fixture& f) {
                live(f, songA);
                f.controller.setWeb(page);
            },
            [](Fixture& f) {
                // A copy is changed, because page is shared by the other cases.
                Json other = page;
                other["url"] = "https://exemple.org/annonces";
                f.controller.setWeb(other);
                // Same page and no push asked for: this call adds nothing, so the single sync
                // below comes from the call before it.
                f.controller.setWeb(other, false);
            },
            [](const Fixture& f) {
                // The flag was already set and the state does not hold the address, so observers
                // have nothing new to hear, although the outputs do.
                EXPECT_EQ(f.published, 0);
                EXPECT_EQ(f.outputs.synced.size(), 1u);
                EXPECT_EQ(f.controller.webPage()->at("url"), "https://exemple.org/annonces");
            }},
        {"setWeb of no page when none is projected does nothing", true, false, [](Fixture& f) { live(f, songA); },
            [](Fixture& f) {
                f.controller.setWeb(std::nullopt);
                // The projection is live here, so it is the missing page alone that stops the
                // event.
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
                EXPECT_FALSE(f.state().web);
                EXPECT_FALSE(f.controller.webPage());
                // As with clearScore, removing something from the screen is not held back by the
                // freeze.
                EXPECT_EQ(f.outputs.synced.size(), 1u);
            }},
        {"clearing the web layer of a page set without push drops it too", true, false,
            [](Fixture& f) { f.controller.setWeb(page, false); },
            [](Fixture& f) { f.controller.clearLayer(L::web); },
            [](const Fixture& f) {
                // Neither a push nor a live projection is needed for the layer to count as set:
                // clearing it drops flag and page in one publication.
                EXPECT_FALSE(f.state().web);
                EXPECT_FALSE(f.controller.webPage());
                EXPECT_EQ(f.published, 1);
            }},
        {"page events reach the outputs only while a page is live and nothing is frozen", true, false,
            [](Fixture& f) { f.controller.setWeb(page); },
            [](Fixture& f) {
                f.controller.webEvent(Json {{"type", "scroll"}, {"y", 1}}); // not live
                // The page set while off is kept when the song goes live, so the event with y = 2
                // passes; 1 came too early and 3 falls in the freeze.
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
                // The function receives the current settings and returns the full new ones, so it
                // copies them and changes one field.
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
                // The controller listens to the screens and pushes again, but masks are no part of
                // its state, so nothing is published.
                EXPECT_EQ(f.outputs.synced.size(), 1u);
                EXPECT_EQ(f.published, 0);
            }},
        {"refreshOutputs reaches outputs still open while the outputs are off, and no others", true, false, nullptr,
            [](Fixture& f) {
                // The outputs are off throughout; the open flag alone makes the difference between
                // this call and the next.
                f.controller.refreshOutputs();
                f.outputs.open = true;
                f.controller.refreshOutputs();
            },
            [](const Fixture& f) { EXPECT_EQ(f.outputs.synced.size(), 1u); }},
        {"prepare creates the outputs in projection mode only", false, false, nullptr,
            [](Fixture& f) {
                // Ignored in reading mode; the second call, after the switch, is the one counted.
                f.controller.prepare();
                f.mode = true;
                f.controller.prepare();
            },
            [](const Fixture& f) { EXPECT_EQ(f.outputs.prepared, 1); }},
    };
    runCases(cases);
}

// Observers must find the outputs already fed: the sync sees the new state before it is published.
TEST(ProjectionController, FeedsTheOutputsBeforePublishing)
{
    Fixture f(true, false);
    f.controller.start();
    std::vector<std::size_t> syncsSeenByObservers;
    // Connected after start, so that only the publication of show is recorded.
    QObject::connect(&f.controller, &StateNotifierBase::stateChanged,
        [&] { syncsSeenByObservers.push_back(f.outputs.synced.size()); });
    f.controller.show(songA);
    // One sync from start and one from show. Publishing before feeding the outputs would have
    // recorded 1 here, and publishing twice would have left two entries.
    ASSERT_EQ(syncsSeenByObservers, std::vector<std::size_t>({2}));
    EXPECT_EQ(f.outputs.synced.back().contentOf(L::cantiques)->key, "a");
}

namespace {

// The role defaults to audience, so only stage outputs have to name theirs.
OutputScreen screenOn(const char* id, OutputKind kind, const char* display, ScreenRole role = ScreenRole::audience)
{
    OutputScreen output;
    output.id = QString::fromUtf8(id);
    output.kind = kind;
    output.displayId = QString::fromUtf8(display);
    output.role = role;
    return output;
}

// The rectangles lie side by side: the second begins at 1920, where the first ends, and the third
// runs from -1280 to 0. Only DP-0 is marked as primary.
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
        // Displays are compared by id, and no display at all becomes nullopt on both sides.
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
        // The controller learns the displays from its outputs, so they are set before the target
        // is asked for.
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
    f.controller.identifyDisplays();
    // A single call hands over all displays in their order, the primary one included, unlike the
    // automatic choice, which passes it over.
    ASSERT_EQ(f.outputs.identified.size(), 1u);
    ASSERT_EQ(f.outputs.identified[0].size(), 2u);
    EXPECT_EQ(f.outputs.identified[0][1].id, "HDMI-2");
    EXPECT_EQ(f.state().live, false) << "identification is not projection";
}
