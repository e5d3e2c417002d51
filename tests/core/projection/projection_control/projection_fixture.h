// What the projection controller's tests share: outputs that record what they are sent, a controller over them
// with its screens, and tables of commands with the state and the pushes they leave.
#pragma once

#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screens_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

namespace sorel {
// Layers print by name in failure messages.
inline void PrintTo(ProjectionLayer layer, std::ostream* out)
{
    *out << projectionLayerName(layer).toStdString();
}
} // namespace sorel

namespace sorel::test {

// Records every synchronisation with the state it was given.
class RecordingSync : public OutputSync {
public:
    void sync(const ProjectionState& state) override { synced.push_back(state); }
    void prepare() override { ++prepared; }
    void hideAll() override { }
    void sendAudioClock(const Json& clock) override { clocks.push_back(clock); }
    void sendScoreBeat(const Json& beat) override { beats.push_back(beat); }
    void sendWebEvent(const Json& event) override { webEvents.push_back(event); }
    std::vector<OutputDisplay> displays() const override { return monitors; }
    void identify(const std::vector<OutputDisplay>& shown) override { identified.push_back(shown); }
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

inline ProjectedContent item(ProjectionLayer layer, const char* key, const char* text = "Texte")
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

inline std::vector<L> layersOf(const ProjectionState& state)
{
    std::vector<L> result;
    for (const auto& entry : state.contents)
        result.push_back(entry.first);
    return result;
}

// The settings under which every text layer keeps its content until it is cleared: the command tables check the
// layers one by one.
inline ProjectionSettings stackedTexts()
{
    ProjectionSettings settings;
    settings.stackTextLayers = true;
    return settings;
}

struct Fixture {
    Fixture(bool projectionMode, bool stageEnabled, ProjectionSettings settings = stackedTexts())
        : mode(projectionMode)
        , screens(nullptr, QStringLiteral("auto"))
        , controller(
              std::move(settings), outputs, [this] { return mode; }, &screens)
    {
        screens.setGroupEnabled(ScreenRole::stage, stageEnabled);
        QObject::connect(&controller, &StateNotifierBase::stateChanged, [this] { ++published; });
    }
    const ProjectionState& state() const { return controller.state(); }
    void reset()
    {
        published = 0;
        outputs.synced.clear();
        outputs.beats.clear();
        outputs.webEvents.clear();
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

inline void live(Fixture& f, const ProjectedContent& content)
{
    f.controller.show(content);
    f.controller.start();
}

// Runs each case on a controller of its own: `given`, then `when` and `then` with the counts set back to zero.
inline void runCases(const std::vector<Case>& cases, const ProjectionSettings& settings = stackedTexts())
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fixture(c.projectionMode, c.stageEnabled, settings);
        if (c.given)
            c.given(fixture);
        fixture.reset();
        c.when(fixture);
        c.then(fixture);
    }
}

} // namespace sorel::test
