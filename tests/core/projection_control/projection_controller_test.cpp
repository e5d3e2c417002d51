#include "core/controllers/projection_controller.h"
#include "core/controllers/screens_controller.h"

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
    void sync(const ProjectionState& state) override { synced.push_back(state); }
    void prepare() override { ++prepared; }
    void hideAll() override { }
    void sendAudioClock(const Json& clock) override { clocks.push_back(clock); }

    std::vector<ProjectionState> synced;
    std::vector<Json> clocks;
    int prepared = 0;
};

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

std::vector<L> layersOf(const ProjectionState& state)
{
    std::vector<L> result;
    for (const auto& entry : state.contents)
        result.push_back(entry.first);
    return result;
}

struct Fixture {
    Fixture(bool projectionMode, bool stageEnabled)
        : mode(projectionMode)
        , screens(nullptr, QStringLiteral("auto"))
        , controller(
              ProjectionSettings {}, outputs, [this] { return mode; }, &screens)
    {
        screens.setGroupEnabled(ScreenRole::stage, stageEnabled);
        QObject::connect(&controller, &StateNotifierBase::stateChanged, [this] { ++published; });
    }
    const ProjectionState& state() const { return controller.state(); }
    void reset()
    {
        published = 0;
        outputs.synced.clear();
    }

    bool mode;
    RecordingSync outputs;
    ScreensController screens;
    ProjectionController controller;
    int published = 0;
};

struct Case {
    const char* name;
    bool projectionMode;
    bool stageEnabled;
    std::function<void(Fixture&)> given; // publications and syncs are counted after this
    std::function<void(Fixture&)> when;
    std::function<void(const Fixture&)> then;
};

void live(Fixture& f, const ProjectedContent& content)
{
    f.controller.show(content);
    f.controller.start();
}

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
                EXPECT_TRUE(f.state().contents.empty());
                ASSERT_TRUE(f.state().staged);
                EXPECT_EQ(f.state().staged->key, "a");
                EXPECT_FALSE(f.state().live);
                EXPECT_TRUE(f.outputs.synced.empty());
            }},
        {"stop then start with nothing shown in between brings back what was live", true, false,
            [](Fixture& f) {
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
                f.controller.refresh(item(L::cantiques, "a", "Autre texte"));
                f.controller.start();
            },
            [](const Fixture& f) { EXPECT_EQ(layersOf(f.state()), std::vector<L>({L::bible})); }},
        {"clearing the last layer moves lastLayer to the last remaining key in insertion order", true, false,
            [](Fixture& f) {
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
                EXPECT_FALSE(f.state().frozenFrame);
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
                EXPECT_EQ(f.state().lastLayer, L::bible);
                EXPECT_EQ(f.state().staged->key, "b");
                EXPECT_EQ(f.outputs.synced.size(), 1u);
            }},
        {"replaceShown sees changed placeholder fields", true, false, [](Fixture& f) { live(f, songA); },
            [](Fixture& f) {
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
                EXPECT_TRUE(f.state().live);
                EXPECT_EQ(f.outputs.synced.size(), 1u);
            }},
        {"remote feed change while live resynchronises even frozen outputs", true, false,
            [](Fixture& f) {
                live(f, songA);
                f.controller.toggleFreeze();
            },
            [](Fixture& f) {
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
        {"an audio clock of the same track while live moves only the clock", true, false,
            [](Fixture& f) {
                live(f, songA);
                f.controller.setAudio(Json {{"spectrum", "piste1.spec"}, {"positionMs", 0}, {"playing", true}});
            },
            [](Fixture& f) {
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
                f.controller.setAudio(Json {{"spectrum", "piste2.spec"}, {"positionMs", 0}});
                f.controller.setAudio(std::nullopt);
            },
            [](const Fixture& f) {
                EXPECT_TRUE(f.outputs.clocks.empty());
                ASSERT_EQ(f.outputs.synced.size(), 2u);
                EXPECT_EQ(f.outputs.synced[0].screen().audio, Json({{"spectrum", "piste2.spec"}, {"positionMs", 0}}));
                EXPECT_FALSE(f.outputs.synced[1].audio);
            }},
        {"an audio clock while the outputs are off reaches none", true, false, nullptr,
            [](Fixture& f) { f.controller.setAudio(Json {{"spectrum", "piste1.spec"}}); },
            [](const Fixture& f) {
                EXPECT_TRUE(f.outputs.synced.empty());
                EXPECT_TRUE(f.outputs.clocks.empty());
                ASSERT_TRUE(f.state().audio);
                EXPECT_EQ(f.state().activeLayers() & 2u, 2u);
            }},
        {"blank empties every content layer and pushes", true, false,
            [](Fixture& f) {
                live(f, songA);
                f.controller.show(verseB);
            },
            [](Fixture& f) {
                f.controller.blank();
                f.controller.blank();
            },
            [](const Fixture& f) {
                EXPECT_TRUE(f.state().contents.empty());
                EXPECT_FALSE(f.state().lastLayer);
                EXPECT_EQ(f.published, 1);
                EXPECT_EQ(f.outputs.synced.size(), 1u);
            }},
        {"prepare creates the outputs in projection mode only", false, false, nullptr,
            [](Fixture& f) {
                f.controller.prepare();
                f.mode = true;
                f.controller.prepare();
            },
            [](const Fixture& f) { EXPECT_EQ(f.outputs.prepared, 1); }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fixture(c.projectionMode, c.stageEnabled);
        if (c.given)
            c.given(fixture);
        fixture.reset();
        c.when(fixture);
        c.then(fixture);
    }
}

// Observers must find the outputs already fed: the sync sees the new state before it is published.
TEST(ProjectionController, FeedsTheOutputsBeforePublishing)
{
    Fixture f(true, false);
    f.controller.start();
    std::vector<std::size_t> syncsSeenByObservers;
    QObject::connect(&f.controller, &StateNotifierBase::stateChanged,
        [&] { syncsSeenByObservers.push_back(f.outputs.synced.size()); });
    f.controller.show(songA);
    ASSERT_EQ(syncsSeenByObservers, std::vector<std::size_t>({2}));
    EXPECT_EQ(f.outputs.synced.back().contentOf(L::cantiques)->key, "a");
}
