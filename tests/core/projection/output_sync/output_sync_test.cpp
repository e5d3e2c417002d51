/*
 * Runs the real screens and projection controllers against OutputSynchronizer, with scripted
 * windows that record the calls they get and return a chosen answer. A change in a controller
 * leads to a sync, which sends an output show, update, hide, ndi-start or ndi-stop with the keys
 * it still needs; the answer then decides whether the record of what that output holds is kept.
 * The tests clear the log, make a change, let the event loop run through settle and read the log,
 * so the order of clear, change and settle matters.
 */
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/services/projection/output_synchronizer.h"
#include "tests/core/projection/output_sync/scripted_windows.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>

#include "core/models/solfa/solfa_doc.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

using namespace sorel;
using sorel::test::Call;
using sorel::test::ScriptedWindows;

namespace {

// The name is derived from the id, as in Écran a, and comes back in the window title and the error
// texts checked below. The id and the display are separate, so two outputs can claim one display.
OutputScreen displayOutput(const char* id, const char* display, ScreenRole role = ScreenRole::audience)
{
    OutputScreen output;
    output.id = QString::fromUtf8(id);
    output.name = QStringLiteral("Écran ") + output.id;
    output.kind = OutputKind::display;
    output.displayId = QString::fromUtf8(display);
    output.role = role;
    return output;
}

// Size and rate stay at their defaults, which the ndi-start test expects to be 1920 by 1080 at 30
// over 1.
OutputScreen ndiOutput(const char* id, const char* name)
{
    OutputScreen output;
    output.id = QString::fromUtf8(id);
    output.name = QStringLiteral("NDI ") + output.id;
    output.kind = OutputKind::ndi;
    output.ndiName = QString::fromUtf8(name);
    return output;
}

ProjectedContent verse(const char* key, const char* text = "Au commencement")
{
    ProjectedContent content;
    content.layer = ProjectionLayer::bible;
    content.key = QString::fromUtf8(key);
    content.title = QStringLiteral("Genèse 1");
    ProjectedBand band;
    band.language = QStringLiteral("fr");
    band.text = QString::fromUtf8(text);
    content.bands = {band};
    return content;
}

// Handling one event may post another, as when a window's answer leads to a second payload, so a
// single turn is not enough. The number of turns is fixed and no time is waited for.
void settle()
{
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

// Members are built in declaration order: the displays and windows exist before the synchronizer
// that uses them, and the synchronizer before the controller that takes it.
struct Fixture {
    explicit Fixture(std::vector<OutputScreen> outputs, bool stageEnabled = false)
        : windows(std::make_shared<ScriptedWindows>())
        , screens(nullptr, QStringLiteral("auto"))
        , sync(windows, &screens, sources())
        , controller(ProjectionSettings{}, sync, [] { return true; }, &screens)
    {
        // The controller needs the synchronizer in its constructor and the synchronizer needs the
        // controller, so this second link can only be made here. The setup is applied last, once
        // both ends are connected.
        sync.attach(&controller);
        sync.setWebPage([this] { return controller.webPage(); });
        ScreenSetup setup;
        setup.screens = std::move(outputs);
        setup.stageEnabled = stageEnabled;
        screens.setSetup(setup);
    }

    OutputSynchronizer::Sources sources()
    {
        OutputSynchronizer::Sources s;
        // Returns the list as it stands at the time of the call, so a test can unplug a display by
        // erasing its entry and syncing again.
        s.displays = [this] { return displays; };
        return s;
    }

    // The content is set before the start, so the first payload of an output already carries it.
    // On return the windows have answered, and a test can clear the log without losing a later
    // reply.
    void goLive(const ProjectedContent& content = verse("gn1"))
    {
        controller.show(content);
        controller.start();
        settle();
    }
    void clear() { windows->calls.clear(); }
    const ProjectionState& state() const { return controller.state(); }

    // The displays lie side by side in one coordinate space: HDMI-1 starts at x 1920, where DP-0
    // ends, and HDMI-2 at 3840. The bounds of a show call are taken from here.
    std::vector<OutputDisplay> displays{{QStringLiteral("DP-0"), QRectF(0, 0, 1920, 1080), true, 1},
                                        {QStringLiteral("HDMI-1"), QRectF(1920, 0, 1920, 1080), false, 2},
                                        {QStringLiteral("HDMI-2"), QRectF(3840, 0, 1280, 720), false, 3}};
    std::shared_ptr<ScriptedWindows> windows;
    ScreensController screens;
    OutputSynchronizer sync;
    ProjectionController controller;
};

Json frameOf(const Call& call)
{
    // Throws when the call has no frame, so such a call fails the test and is not compared as
    // null.
    return call.arguments.at("frame");
}

} // namespace

TEST(OutputSync, DisplayOutputsShareNoDisplayAndFollowTheirDisplay)
{
    // a and b both claim HDMI-1. The first in the setup gets it and b stays closed, so three
    // outputs give two shows.
    Fixture f({displayOutput("a", "HDMI-1"), displayOutput("b", "HDMI-1"), displayOutput("c", "HDMI-2")});
    f.goLive();
    ASSERT_EQ(f.windows->of("show").size(), 2u);
    EXPECT_EQ(f.windows->of("show")[0].output, "a");
    EXPECT_EQ(f.windows->of("show")[0].arguments.at("bounds"), Json::array({1920.0, 0.0, 1920.0, 1080.0}));
    EXPECT_EQ(f.windows->of("show")[0].arguments.begin().key(), "bounds");
    EXPECT_EQ(f.windows->of("show")[1].output, "c");
    EXPECT_TRUE(f.windows->of("show", "b").empty());
    // One output alone plays the sound: a comes first and gets true, c gets false.
    EXPECT_EQ(f.windows->of("show")[0].arguments.at("sound"), true);
    EXPECT_EQ(f.windows->of("show")[1].arguments.at("sound"), false);

    // c moves onto a's display: it is hidden, a stays shown.
    f.clear();
    f.screens.updateScreen(displayOutput("c", "HDMI-1"));
    settle();
    ASSERT_EQ(f.windows->of("hide").size(), 1u);
    EXPECT_EQ(f.windows->of("hide")[0].output, "c");
    EXPECT_TRUE(f.windows->of("show").empty());
    EXPECT_TRUE(f.sync.isOpen(QStringLiteral("a")));
    EXPECT_FALSE(f.sync.isOpen(QStringLiteral("c")));

    // a's display is unplugged: a is hidden; when it comes back, a is new and gets a complete "show".
    f.clear();
    const OutputDisplay unplugged = f.displays[1];
    f.displays.erase(f.displays.begin() + 1);
    // Editing the fixture's list notifies nobody, so the sync has to be asked for by hand.
    f.sync.sync(f.state());
    settle();
    ASSERT_EQ(f.windows->calls.size(), 1u);
    EXPECT_EQ(f.windows->calls[0].method, "hide");
    EXPECT_EQ(f.windows->calls[0].output, "a");
    f.clear();
    f.displays.insert(f.displays.begin() + 1, unplugged);
    f.sync.sync(f.state());
    settle();
    // By now all three outputs name HDMI-1, and a wins again as the first, so there is one call.
    // Hiding a dropped the record of what it held, which is why settings and templates are sent in
    // full.
    ASSERT_EQ(f.windows->calls.size(), 1u);
    EXPECT_EQ(f.windows->calls[0].method, "show");
    EXPECT_EQ(f.windows->calls[0].output, "a");
    EXPECT_TRUE(f.windows->calls[0].arguments.contains("settings"));
    EXPECT_TRUE(f.windows->calls[0].arguments.contains("templates"));
}

TEST(OutputSync, SendsOnlyWhatChanged)
{
    Fixture f({displayOutput("a", "HDMI-1"), displayOutput("b", "HDMI-2")});
    f.goLive();
    for (const Call& call : f.windows->of("show"))
        EXPECT_TRUE(call.arguments.contains("settings")) << call.output.toStdString();

    // A new content: "update" with the new frame, without settings or templates.
    f.clear();
    f.controller.show(verse("gn2", "La terre était informe"));
    settle();
    ASSERT_EQ(f.windows->of("update").size(), 2u);
    for (const Call& call : f.windows->of("update")) {
        EXPECT_FALSE(call.arguments.contains("settings"));
        EXPECT_FALSE(call.arguments.contains("templates"));
        EXPECT_EQ(frameOf(call).at("content").at("key"), "gn2");
        // staged is left out altogether for an audience output, not sent as null.
        EXPECT_FALSE(call.arguments.contains("staged")) << "audience outputs never get the staged content";
    }

    // The same state again: nothing is sent.
    f.clear();
    f.sync.sync(f.state());
    settle();
    EXPECT_TRUE(f.windows->calls.empty());

    // New settings reach each output once; the payload after them lacks "settings", so it is sent once more.
    ProjectionSettings changed = f.state().settings;
    changed.size = 90;
    f.controller.setState(f.state().copyWith(ProjectionState::Changes().settings(changed)));
    f.clear();
    const std::int64_t encodedBefore = f.sync.settingsEncodings();
    // Three syncs give two updates per output. The first carries settings with size 90; the second
    // differs from it by lacking them and goes out once; after that nothing differs any more. Had
    // the settings stayed in each payload, they would travel with every slide.
    f.sync.sync(f.state());
    f.sync.sync(f.state());
    f.sync.sync(f.state());
    settle();
    EXPECT_EQ(f.sync.settingsEncodings() - encodedBefore, 1) << "encoded once per value, not per output or sync";
    ASSERT_EQ(f.windows->of("update", "a").size(), 2u);
    EXPECT_EQ(f.windows->of("update", "a")[0].arguments.at("settings").at("size"), 90.0);
    EXPECT_FALSE(f.windows->of("update", "a")[1].arguments.contains("settings"));
    EXPECT_EQ(f.windows->of("update", "b").size(), 2u);

    // A changed template reaches the outputs that use it, with the other templates of the output.
    ASSERT_FALSE(f.screens.state().templates.empty());
    // The edited copy keeps its id, so saving it replaces the default template that both outputs
    // use for bible. No sync is called here: the change in the screens controller brings it about.
    SlideTemplate edited = *f.screens.state().defaultTemplate(ProjectionLayer::bible);
    edited.name = QStringLiteral("Versets modifiés");
    f.clear();
    f.screens.saveTemplate(edited);
    settle();
    ASSERT_EQ(f.windows->of("update").size(), 2u);
    for (const Call& call : f.windows->of("update")) {
        ASSERT_TRUE(call.arguments.contains("templates"));
        EXPECT_EQ(call.arguments.at("templates").at("bible").at("name"), "Versets modifiés");
    }
}

// A projected score of id s1, revision 3, at its first beat.
ProjectedScore sampleScore()
{
    return *ProjectedScore::fromJson(
        Json{{"id", "s1"}, {"rev", 3}, {"doc", {{"title", "Gloire"}}}, {"beat", {0, 0, 0}}}, nullptr);
}

TEST(OutputSync, ScoreDocumentGoesOncePerOutputAndAgainWhenMissing)
{
    Fixture f({displayOutput("a", "HDMI-1"), displayOutput("b", "HDMI-2")});
    f.goLive();
    const ProjectedScore score = sampleScore();
    f.clear();
    f.controller.setState(f.state().copyWith(ProjectionState::Changes().score(score)));
    f.sync.sync(f.state());
    settle();
    ASSERT_EQ(f.windows->of("update").size(), 2u);
    for (const Call& call : f.windows->of("update"))
        EXPECT_TRUE(frameOf(call).at("score").contains("doc"));

    // The next beat travels without the document; a answers that it lacks it and alone receives it again.
    f.windows->answer = [](const Call& call) {
        return call.output == "a" && !call.arguments.at("frame").at("score").contains("doc") ? Json("score-missing")
                                                                                            : Json(true);
    };
    // The new value still holds its document. It is the synchronizer that leaves it out, because
    // it remembers that both outputs received this one.
    const ProjectedScore next = score.withBeat(ScoreBeat{0, 1, 0});
    f.clear();
    f.controller.setState(f.state().copyWith(ProjectionState::Changes().score(next)));
    f.sync.sync(f.state());
    settle();
    // a gets the beat without the document, then the same frame with it. The scripted answer is
    // true once the document is there, so the exchange ends after one repeat, and b is not drawn
    // into it.
    ASSERT_EQ(f.windows->of("update", "a").size(), 2u);
    EXPECT_FALSE(frameOf(f.windows->of("update", "a")[0]).at("score").contains("doc"));
    EXPECT_EQ(frameOf(f.windows->of("update", "a")[1]).at("score").at("doc"), score.doc->toJson());
    ASSERT_EQ(f.windows->of("update", "b").size(), 1u);
    EXPECT_FALSE(frameOf(f.windows->of("update", "b")[0]).at("score").contains("doc"));
}

// A new revision of the score an output holds goes as the systems that changed; an output that lacks the base
// answers so and receives the whole document.
TEST(OutputSync, ANewRevisionGoesAsItsChangedSystemsAndWholeWhenTheBaseIsMissing)
{
    Fixture f({displayOutput("a", "HDMI-1"), displayOutput("b", "HDMI-2")});
    f.goLive();
    ProjectedScore score = sampleScore();
    auto doc = score.doc->copy();
    // The decoded document has a system although the JSON gives only a title. It is doubled under
    // another id so that the next revision can change one system out of two.
    doc->systems.push_back(doc->systems.front());
    doc->systems.back().id = QStringLiteral("second");
    score.doc = doc;
    f.controller.setState(f.state().copyWith(ProjectionState::Changes().score(score)));
    f.sync.sync(f.state());
    settle();

    // The edit goes into a copy because doc is now held by the state. Changed in place, the old
    // and new revisions would be the same object and no difference could be found.
    auto edited = doc->copy();
    edited->systems[1].measures[0].beats[0][0] = QStringLiteral("d");
    ProjectedScore next = score;
    next.rev = score.rev + 1;
    next.doc = edited;
    f.windows->answer = [](const Call& call) {
        // The function is asked about calls of every method, also ones that may lack a frame or a
        // score, so it reads with defaults and does not throw.
        const Json frame = call.arguments.value("frame", Json::object());
        const bool patch = frame.is_object() && frame.value("score", Json::object()).contains("docPatch");
        return call.output == "a" && patch ? Json("score-missing") : Json(true);
    };
    f.clear();
    f.controller.setState(f.state().copyWith(ProjectionState::Changes().score(next)));
    f.sync.sync(f.state());
    settle();
    ASSERT_GE(f.windows->of("update", "b").size(), 1u);
    // Revision 4 travels as a patch on base 3. Its systems list has one entry, which begins with
    // 1, the index of the edited system; the untouched system 0 is not sent.
    const Json patched = frameOf(f.windows->of("update", "b")[0]).at("score");
    EXPECT_FALSE(patched.contains("doc"));
    EXPECT_EQ(patched.at("docPatch").at("base"), score.rev);
    ASSERT_EQ(patched.at("docPatch").at("systems").size(), 1u);
    EXPECT_EQ(patched.at("docPatch").at("systems")[0][0], 1);
    ASSERT_EQ(f.windows->of("update", "a").size(), 2u);
    // The second update to a holds the document as edited, not the base it lacked, so no patch has
    // to follow.
    EXPECT_EQ(frameOf(f.windows->of("update", "a")[1]).at("score").at("doc"), edited->toJson());
}

// A slide change sends each output its new frame; a change of one output's screen or look reaches that output
// alone, with the value as it now stands, also when it returns to an earlier one.
TEST(OutputSync, AnOutputsOwnChangeReachesItAloneAsItNowStands)
{
    Fixture f({displayOutput("a", "HDMI-1"), displayOutput("c", "HDMI-2")});
    f.goLive();
    // Kept for the last step, which returns to this exact value.
    const OutputScreen original = f.screens.state().setup.screens[0];
    f.clear();
    f.controller.show(verse("gn2", "La terre était informe"));
    settle();
    for (const char* id : {"a", "c"}) {
        ASSERT_EQ(f.windows->of("update", QString::fromUtf8(id)).size(), 1u) << id;
        EXPECT_EQ(frameOf(f.windows->of("update", QString::fromUtf8(id))[0]).at("content").at("key"), "gn2");
    }

    OutputScreen brighter = original;
    brighter.color.brightness = 0.25;
    f.clear();
    f.screens.updateScreen(brighter);
    settle();
    EXPECT_TRUE(f.windows->of("update", QStringLiteral("c")).empty());
    ASSERT_EQ(f.windows->of("update", QStringLiteral("a")).size(), 1u);
    EXPECT_EQ(f.windows->of("update", QStringLiteral("a"))[0].arguments.at("screen"), brighter.toJson());

    // withLayer and withScreen return changed values and leave look as it was; the end of the test
    // relies on that to restore it.
    Look look = f.screens.state().setup.look();
    const LookScreen withoutBible =
        look.of(QStringLiteral("c")).withLayer(ProjectionLayer::bible, LayerChoice{.on = false});
    f.clear();
    f.screens.updateLook(look.withScreen(QStringLiteral("c"), withoutBible));
    settle();
    EXPECT_TRUE(f.windows->of("update", QStringLiteral("a")).empty());
    ASSERT_EQ(f.windows->of("update", QStringLiteral("c")).size(), 1u);
    EXPECT_EQ(f.windows->of("update", QStringLiteral("c"))[0].arguments.at("look"), withoutBible.toJson());

    f.clear();
    f.screens.updateScreen(original);
    f.screens.updateLook(look);
    settle();
    // Two changes are made before one settle, so an output may receive more than one update. The
    // last one must show the restored value: what counts is the difference from what was last
    // sent, not whether the value was ever sent before.
    ASSERT_FALSE(f.windows->of("update", QStringLiteral("a")).empty());
    EXPECT_EQ(f.windows->of("update", QStringLiteral("a")).back().arguments.at("screen"), original.toJson());
    ASSERT_FALSE(f.windows->of("update", QStringLiteral("c")).empty());
    EXPECT_EQ(f.windows->of("update", QStringLiteral("c")).back().arguments.at("look"),
              look.of(QStringLiteral("c")).toJson());
}

TEST(OutputSync, MaskedOutputsGetTheBareFrame)
{
    Fixture f({displayOutput("a", "HDMI-1"), displayOutput("s", "HDMI-2", ScreenRole::stage)}, true);
    f.goLive();
    // The window reads the payload key by key, in this order.
    ASSERT_EQ(f.windows->of("show", "s").size(), 1u);
    const Call shown = f.windows->of("show", "s")[0];
    // The JSON object keeps its keys in insertion order, so this comparison checks the order as
    // well as the set. Sorted keys would put frame before settings and fail.
    std::vector<std::string> keys;
    for (const auto& item : shown.arguments.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, std::vector<std::string>({"bounds", "title", "settings", "frame", "replay", "screen", "look",
                                              "templates", "staged", "stageMessage", "test", "identify", "web",
                                              "sound", "remote"}));
    // A task list tells the windows apart by the output they show.
    EXPECT_EQ(shown.arguments.at("title"), "La Sorel – sortie « Écran s »");
    f.controller.stage(verse("gn3", "Que la lumière soit"));
    f.controller.setStageMessage(QStringLiteral("Deux minutes"));
    f.controller.toggleBlack();
    // The three changes above are not settled before the log is cleared, so their updates may
    // still appear in it. The checks below therefore read the last update of each output.
    f.clear();
    f.screens.setMasked(QStringLiteral("a"), true);
    f.screens.setMasked(QStringLiteral("s"), true);
    settle();

    ASSERT_FALSE(f.windows->of("update", "a").empty());
    ASSERT_FALSE(f.windows->of("update", "s").empty());
    for (const Call& call : {f.windows->of("update", "a").back(), f.windows->of("update", "s").back()}) {
        const Json frame = frameOf(call);
        // A missing key and a null both count as no content, and contents may likewise be absent
        // or empty.
        EXPECT_FALSE(frame.contains("content") && !frame.at("content").is_null()) << call.output.toStdString();
        EXPECT_TRUE(!frame.contains("contents") || frame.at("contents").empty());
        EXPECT_EQ(frame.at("black"), true) << "the bare frame keeps the black flag";
    }
    // Every output masked: the first one plays the sound. The stage output keeps its staged content and message.
    const Call stage = f.windows->of("update", "s").back();
    EXPECT_EQ(f.windows->of("update", "a").back().arguments.at("sound"), true);
    EXPECT_EQ(stage.arguments.at("sound"), false);
    EXPECT_EQ(stage.arguments.at("stageMessage"), "Deux minutes");
    EXPECT_EQ(stage.arguments.at("staged").at("key"), "gn3");

    // Masked outputs get no light messages.
    f.clear();
    // The audio clock is a light message: it goes straight to the windows without a payload, so
    // masking has to be respected here separately.
    f.sync.sendAudioClock(Json{{"positionMs", 10}});
    settle();
    EXPECT_TRUE(f.windows->calls.empty());
}

TEST(OutputSync, NdiOutputsStartStopAndRestartOnANewName)
{
    Fixture f({ndiOutput("n", "Sorel 1")});
    f.goLive();
    ASSERT_EQ(f.windows->of("ndi-start").size(), 1u);
    EXPECT_EQ(f.windows->of("ndi-start")[0].arguments.at("ndi"),
              Json({{"name", "Sorel 1"}, {"width", 1920}, {"height", 1080}, {"rateN", 30}, {"rateD", 1}}));

    f.clear();
    f.controller.show(verse("gn2"));
    settle();
    ASSERT_EQ(f.windows->calls.size(), 1u);
    EXPECT_EQ(f.windows->calls[0].method, "update");
    EXPECT_EQ(f.windows->calls[0].kind, OutputWindowType::ndi);

    f.clear();
    // Same id, new NDI name. The name is given when the sender starts, so an update cannot change
    // it: the output is stopped, then started. The order matters, and the start is complete
    // because stopping dropped the record.
    f.screens.updateScreen(ndiOutput("n", "Sorel 2"));
    settle();
    ASSERT_EQ(f.windows->calls.size(), 2u);
    EXPECT_EQ(f.windows->calls[0].method, "ndi-stop");
    EXPECT_EQ(f.windows->calls[1].method, "ndi-start");
    EXPECT_EQ(f.windows->calls[1].arguments.at("ndi").at("name"), "Sorel 2");
    EXPECT_TRUE(f.windows->calls[1].arguments.contains("settings"));

    f.clear();
    // An NDI output is ended with ndi-stop; it gets no hide, which is for display windows.
    f.controller.stop();
    settle();
    ASSERT_EQ(f.windows->calls.size(), 1u);
    EXPECT_EQ(f.windows->calls[0].method, "ndi-stop");
}

TEST(OutputSync, AnswersAndFailuresOfTheWindows)
{
    // Each case makes one call of failingMethod fail, then checks the error shown and how the next
    // change reaches the output. complete tells whether the output's record was dropped: a dropped
    // record means settings are sent again.
    struct Case {
        const char* name;
        std::vector<OutputScreen> outputs;
        const char* failingMethod;
        std::function<Json()> answer; // may throw
        std::optional<QString> error;
        // The method that brings the next change to the output, and whether its payload is complete again.
        const char* then;
        bool complete;
        // Shown again at once, before any new change.
        bool shownAgain = false;
    };
    // An answer starting with error: reports the rest of the text under the output's name, leaves
    // the window open and drops the record. A show that throws leaves the output closed, so the
    // next call is a show. False at update means that the window is gone: no error, a full show at
    // once, then a partial update. For ndi-start a text answer is the error itself and drops the
    // record, while a throw keeps it, hence the update without settings.
    const std::vector<Case> cases = {
        {"a first show answered error", {displayOutput("a", "HDMI-1")}, "show",
         [] { return Json("error:image introuvable"); }, QStringLiteral("Écran « Écran a » : image introuvable"), "update", true},
        {"an update answered error", {displayOutput("a", "HDMI-1")}, "update",
         [] { return Json("error:police absente"); }, QStringLiteral("Écran « Écran a » : police absente"), "update", true},
        {"a show that throws", {displayOutput("a", "HDMI-1")}, "show",
         []() -> Json { throw SorelError(QStringLiteral("la fenêtre de sortie ne répond pas")); },
         QStringLiteral("Écran « Écran a » indisponible : la fenêtre de sortie ne répond pas"), "show", true},
        {"a window gone at update is shown again at once", {displayOutput("a", "HDMI-1")}, "update",
         [] { return Json(false); }, std::nullopt, "update", false, true},
        {"an NDI start answered with a text", {ndiOutput("n", "Sorel")}, "ndi-start",
         [] { return Json("NDI : bibliothèque absente"); }, QStringLiteral("NDI : bibliothèque absente"), "update", true},
        {"an NDI start that throws", {ndiOutput("n", "Sorel")}, "ndi-start",
         []() -> Json { throw SorelError(QStringLiteral("moteur arrêté")); },
         QStringLiteral("Sortie NDI « Sorel » indisponible : moteur arrêté"), "update", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.outputs);
        bool failed = false;
        // Fails once, at the first call of the chosen method, then gives the answers of a working
        // window: null for ndi-start, true for the rest. Otherwise the recovery could not be
        // observed.
        f.windows->answer = [&](const Call& call) -> Json {
            if (!failed && call.method == QLatin1String(c.failingMethod)) {
                failed = true;
                return c.answer();
            }
            return call.method == QLatin1String("ndi-start") ? Json(nullptr) : Json(true);
        };
        f.goLive();
        // Going live sends only a show, so the update cases need a second content to reach the
        // failing call.
        if (QLatin1String(c.failingMethod) == QLatin1String("update")) {
            f.controller.show(verse("gn2"));
            settle();
        }
        ASSERT_TRUE(failed);
        EXPECT_EQ(f.state().error, c.error);

        const bool isNdi = c.outputs[0].kind == OutputKind::ndi;
        // One opening call is the normal count. Two means the output was reopened during the
        // settle, before the next content was shown.
        EXPECT_EQ(f.windows->of(isNdi ? "ndi-start" : "show").size(), c.shownAgain ? 2u : 1u);

        // The next change reaches the output again; after forgotten records, with a complete payload.
        f.clear();
        f.controller.show(verse("gn9", "Et Dieu vit"));
        settle();
        ASSERT_EQ(f.windows->calls.size(), 1u);
        EXPECT_EQ(f.windows->calls[0].method, c.then);
        EXPECT_EQ(f.windows->calls[0].arguments.contains("settings"), c.complete);

        // start clears the error.
        f.controller.stop();
        f.controller.start();
        EXPECT_FALSE(f.state().error);
    }
}

TEST(OutputSync, AWindowClosedByTheUser)
{
    Fixture f({displayOutput("a", "HDMI-1"), displayOutput("b", "HDMI-2")});
    f.goLive();
    ASSERT_TRUE(f.windows->onClosed);
    // Calls the handler that the synchronizer installed, as a window would when closed by hand. b
    // is still open, so projection goes on; a is made invisible in the look, which keeps a later
    // sync from opening it again.
    f.windows->onClosed(QStringLiteral("a"));
    settle();
    EXPECT_TRUE(f.state().live);
    EXPECT_FALSE(f.screens.state().setup.look().of(QStringLiteral("a")).visible) << "switched off in the look";

    // b is now the last open output, so closing it ends the projection.
    f.windows->onClosed(QStringLiteral("b"));
    settle();
    EXPECT_FALSE(f.state().live) << "the last open output closed stops projection";
}

TEST(OutputSync, PreparedWindowsArePreloadedAndStillShownInFull)
{
    Fixture f({displayOutput("a", "HDMI-1"), displayOutput("x", "absent"), ndiOutput("n", "Sorel")});
    // A display window is known by its output's id, an NDI one by the id with ndi/ in front. x is
    // not listed and its display is not connected, so two preloads are expected out of three
    // outputs.
    f.windows->known = {QStringLiteral("a"), QStringLiteral("ndi/n")};
    test::await(f.sync.prepareOutputs());
    ASSERT_EQ(f.windows->of("preload").size(), 2u);
    EXPECT_EQ(f.windows->of("preload")[0].output, "a");
    EXPECT_EQ(f.windows->of("preload")[1].kind, OutputWindowType::ndi);
    EXPECT_TRUE(f.windows->of("preload")[0].arguments.contains("settings"));
    // Preloading hands over a complete payload but does not count as opening; only going live
    // does.
    EXPECT_FALSE(f.sync.isOpen(QStringLiteral("a")));

    f.clear();
    f.goLive();
    ASSERT_EQ(f.windows->of("show").size(), 1u);
    EXPECT_TRUE(f.windows->of("show")[0].arguments.contains("settings")) << "a preload records nothing";
    EXPECT_TRUE(f.windows->of("show")[0].arguments.contains("templates"));
    EXPECT_EQ(f.windows->of("ndi-start").size(), 1u);
}

TEST(OutputSync, ScoreBeatsAndPageEventsReachOpenUnmaskedOutputsOnly)
{
    Fixture f({displayOutput("a", "HDMI-1"), displayOutput("s", "HDMI-2", ScreenRole::stage), ndiOutput("n", "Sorel"),
               displayOutput("x", "absent")},
              true);
    f.goLive();
    const ProjectedScore score = sampleScore();
    const Json page = {{"url", "https://exemple.org/chants"}};
    // Setting the score and clearing the log come before the page, so that each output is left
    // with one update to check after the settle.
    f.controller.showScore(score);
    f.clear();
    f.controller.setWeb(page);
    settle();
    // The page goes to the outputs that show the web layer: not to stage outputs.
    for (const auto& [output, expected] : std::vector<std::pair<QString, Json>>{
             {QStringLiteral("a"), page}, {QStringLiteral("s"), Json(nullptr)}, {QStringLiteral("n"), page}}) {
        ASSERT_EQ(f.windows->of("update", output).size(), 1u) << output.toStdString();
        EXPECT_EQ(f.windows->of("update", output)[0].arguments.at("web"), expected) << output.toStdString();
    }
    // Masking takes the page away from n with a null. It also excludes n from the beats and page
    // events sent below.
    f.screens.setMasked(QStringLiteral("n"), true);
    settle();
    EXPECT_EQ(f.windows->of("update", QStringLiteral("n")).back().arguments.at("web"), Json(nullptr));

    f.clear();
    f.controller.setScoreBeat(ScoreBeat{1, 2, 0});
    f.controller.webEvent(Json{{"type", "scroll"}, {"y", 40}});
    settle();
    std::set<QString> beaten;
    for (const Call& call : f.windows->of("score-beat")) {
        beaten.insert(call.output);
        EXPECT_EQ(call.arguments, Json({{"id", "s1"}, {"rev", 3}, {"beat", {1, 2, 0}}}));
    }
    // n is masked and x has no display, which leaves a and s. The stage output follows the beat
    // although it gets no page, so the page event below goes to a alone.
    EXPECT_EQ(beaten, std::set<QString>({QStringLiteral("a"), QStringLiteral("s")}));
    ASSERT_EQ(f.windows->of("web-event").size(), 1u);
    EXPECT_EQ(f.windows->of("web-event")[0].output, "a");
    EXPECT_EQ(f.windows->of("web-event")[0].arguments.at("y"), 40);
    EXPECT_TRUE(f.windows->of("update").empty()) << "light messages rebuild no payload";

    // A window that lacks the score document gets it again in a full payload; the other keeps going without.
    f.windows->answer = [](const Call& call) {
        return call.method == QLatin1String("score-beat") && call.output == "a" ? Json("score-missing") : Json(true);
    };
    f.clear();
    f.controller.setScoreBeat(ScoreBeat{2, 0, 0});
    settle();
    // The answer to a beat is met with an update, not with another beat: only a payload can carry
    // the document.
    ASSERT_EQ(f.windows->of("update", QStringLiteral("a")).size(), 1u);
    EXPECT_EQ(frameOf(f.windows->of("update", QStringLiteral("a"))[0]).at("score").at("doc"), score.doc->toJson());
    // The loop may find nothing, since s need not be updated at all. If it is, the document must
    // not travel again.
    for (const Call& call : f.windows->of("update", QStringLiteral("s")))
        EXPECT_FALSE(frameOf(call).at("score").contains("doc"));

    // Frozen outputs get neither beats nor page events.
    f.windows->answer = nullptr;
    // The freeze is settled and the log cleared before the beat, so updates caused by the freeze
    // itself are not taken for leaked messages.
    f.controller.toggleFreeze();
    settle();
    f.clear();
    f.controller.setScoreBeat(ScoreBeat{3, 0, 0});
    f.controller.webEvent(Json{{"type", "scroll"}});
    settle();
    EXPECT_TRUE(f.windows->calls.empty());

    // Clearing the web layer takes the page off the outputs, through the freeze.
    f.controller.clearLayer(ProjectionLayer::web);
    settle();
    ASSERT_FALSE(f.windows->of("update", QStringLiteral("a")).empty());
    EXPECT_EQ(f.windows->of("update", QStringLiteral("a")).back().arguments.at("web"), Json(nullptr));
}

TEST(OutputSync, DisplaysAreIdentifiedAndTheAudienceDisplayFound)
{
    Fixture f({displayOutput("s", "HDMI-2", ScreenRole::stage), displayOutput("a", "auto")});
    // Works without going live. A single call carries the whole display list, in the order of the
    // fixture.
    f.controller.identifyDisplays();
    ASSERT_EQ(f.windows->identified.size(), 1u);
    ASSERT_EQ(f.windows->identified[0].size(), f.displays.size());
    EXPECT_EQ(f.windows->identified[0][2].id, "HDMI-2");
    ASSERT_TRUE(f.controller.target());
    // The stage output comes first in the setup but is passed over. auto resolves to HDMI-1,
    // neither DP-0, the first display in the list, nor HDMI-2, which the stage output names.
    EXPECT_EQ(f.controller.target()->id, "HDMI-1");
}
