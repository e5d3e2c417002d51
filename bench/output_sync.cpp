// One synchronisation of the outputs: 4 display and 2 NDI outputs, 6 templates of 40 elements, a verse in three
// languages; payloads unchanged (nothing is sent), changed (a new verse each time) and with new settings.
#include "bench/core_main.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/services/projection/output_synchronizer.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace sorel;

namespace {

// Windows that answer at once and count what they receive.
class CountingWindows : public OutputWindows {
public:
    // None of these coroutines awaits anything, so each task is finished when the call returns and
    // the timings hold no wait for a real window.
    QCoro::Task<Json> show(QString, Json) override
    {
        ++sent;
        co_return Json(true);
    }
    QCoro::Task<Json> startNdi(QString, Json, Json) override
    {
        ++sent;
        co_return Json(nullptr);
    }
    QCoro::Task<Json> send(OutputWindowType, QString, QString, Json) override
    {
        ++sent;
        co_return Json(true);
    }
    // As the application's windows do: the payload is read where it is.
    QCoro::Task<Json> sendShared(OutputWindowType, QString, QString, std::shared_ptr<const Json>) override
    {
        // Counts the same as a payload that comes through send(), so the total does not depend on
        // which of the two carries it.
        ++sent;
        co_return Json(true);
    }
    // Preparing and hiding leave `sent` alone: it counts shows, NDI starts and payloads.
    QCoro::Task<void> prepare(QString) override { co_return; }
    QCoro::Task<void> prepareNdi(QString) override { co_return; }
    QCoro::Task<void> hideAll() override { co_return; }
    void identify(std::vector<OutputDisplay>) override { }
    void setOnClosed(std::function<void(const QString&)>) override { }

    // Runs from construction and is not reset, so it includes anything sent during set-up;
    // unchangedPayloads takes a baseline for that reason.
    std::int64_t sent = 0;
};

// The layer's name is both the category and the end of the id, so each layer gets its own template
// and element ids: "bible" gives "t-bible" with elements "t-bible-0" to "t-bible-39".
SlideTemplate busyTemplate(const char* layer)
{
    SlideTemplate t;
    t.id = QStringLiteral("t-") + QString::fromUtf8(layer);
    t.name = QStringLiteral("Modèle ") + QString::fromUtf8(layer);
    t.category = QString::fromUtf8(layer);
    for (int i = 0; i < 40; ++i) {
        TemplateElement e;
        e.id = QStringLiteral("%1-%2").arg(t.id).arg(i);
        // Every third element from 0 to 39 is text, which makes 14 texts with the placeholder and
        // 26 rectangles without text.
        e.type = i % 3 == 0 ? ElementType::text : ElementType::rect;
        e.rect = QRectF(i * 40, i * 20, 400, 120);
        e.text = i % 3 == 0 ? QStringLiteral("{texte}") : QString();
        e.fill = 0x80FFFFFF;
        t.elements.push_back(e);
    }
    return t;
}

// The number changes the key and the title only; the three bands are the same for every verse.
// verse(16) and verse(17) thus differ by "jn3:16" and "jn3:17" and the title, while their payloads
// keep the same length.
ProjectedContent verse(int number)
{
    ProjectedContent content;
    content.layer = ProjectionLayer::bible;
    content.key = QStringLiteral("jn3:%1").arg(number);
    content.title = QStringLiteral("Jean 3.%1").arg(number);
    content.bands = {
        {QStringLiteral("fr"), QStringLiteral("Car Dieu a tant aimé le monde qu'il a donné son Fils unique, afin que quiconque croit en lui ne périsse point, mais qu'il ait la vie éternelle."), false, {}, false},
        {QStringLiteral("en"), QStringLiteral("For God so loved the world, that he gave his only begotten Son, that whosoever believeth in him should not perish, but have everlasting life."), false, {}, false},
        {QStringLiteral("mg"), QStringLiteral("Fa toy izao no nitiavan'Andriamanitra izao tontolo izao: nomeny ny Zanani-lahitokana mba tsy ho very izay rehetra mino Azy, fa hanana fiainana mandrakizay."), false, {}, false},
    };
    return content;
}

// A whole projection set-up around counting windows. The members refer to one another, so their
// declaration order is their construction order: the windows and screens come before the
// synchroniser that takes them, and the controller, which takes the synchroniser, comes last and
// is destroyed first.
struct Bench {
    Bench()
        : windows(std::make_shared<CountingWindows>())
        , screens(nullptr, QStringLiteral("auto"))
        , sync(windows, &screens, sources())
        , controller(ProjectionSettings{}, sync, [] { return true; }, &screens)
    {
        // The controller needs the synchroniser to be built and the synchroniser needs the
        // controller to work, so this half of the link waits for the constructor's body.
        sync.attach(&controller);
        ScreenSetup setup;
        for (int i = 1; i <= 6; ++i) {
            OutputScreen output;
            output.id = QStringLiteral("s%1").arg(i);
            // Outputs 1 to 4 are displays on HDMI-1 to HDMI-4, and 5 and 6 are NDI outputs. The
            // display ids must match those that sources() lists.
            if (i <= 4) {
                output.kind = OutputKind::display;
                output.displayId = QStringLiteral("HDMI-%1").arg(i);
            } else {
                output.kind = OutputKind::ndi;
                output.ndiName = QStringLiteral("Sorel %1").arg(i);
            }
            setup.screens.push_back(output);
        }
        screens.setSetup(setup);
        std::vector<SlideTemplate> templates;
        // One template for each of six layers, though only the bible layer is given content below.
        for (const char* layer : {"audio", "agenda", "cantiques", "bible", "citations", "annonces"})
            templates.push_back(busyTemplate(layer));
        screens.replaceTemplates(templates);
        controller.show(verse(16));
        controller.start();
        // Lets the events queued by the set-up run before a benchmark starts to measure.
        QCoreApplication::processEvents();
    }

    // Called from the initialiser list before `sync` and `controller` exist, so it must not touch
    // them; its lambda captures nothing.
    OutputSynchronizer::Sources sources()
    {
        OutputSynchronizer::Sources s;
        s.displays = [] {
            // DP-0 is an additional display that no output uses. The HDMI displays stand to its
            // right, edge to edge: HDMI-1 starts at x = 1920 and HDMI-4 at x = 7680.
            std::vector<OutputDisplay> displays{{QStringLiteral("DP-0"), QRectF(0, 0, 1920, 1080), true, 1}};
            for (int i = 1; i <= 4; ++i)
                displays.push_back({QStringLiteral("HDMI-%1").arg(i), QRectF(1920 * i, 0, 1920, 1080), false, i + 1});
            return displays;
        };
        return s;
    }

    std::shared_ptr<CountingWindows> windows;
    ScreensController screens;
    OutputSynchronizer sync;
    ProjectionController controller;
};

void unchangedPayloads(benchmark::State& state)
{
    Bench bench;
    const ProjectionState projection = bench.controller.state();
    // A first sync of this very state, with its events processed, puts any initial sending before
    // the baseline; the loop then repeats a state already handed over.
    bench.sync.sync(projection);
    QCoreApplication::processEvents();
    const std::int64_t before = bench.windows->sent;
    for (auto _ : state) {
        bench.sync.sync(projection);
        QCoreApplication::processEvents();
    }
    state.counters["sent"] = double(bench.windows->sent - before);
}
BENCHMARK(unchangedPayloads);

void changedPayloads(benchmark::State& state)
{
    Bench bench;
    // The state from the set-up shows verse 16; `b` is a copy of it with verse 17 in the bible
    // layer, so settings are equal in both.
    const ProjectionState a = bench.controller.state();
    const ProjectionState b = a.copyWith(ProjectionState::Changes()
                                             .contents({{ProjectionLayer::bible, verse(17)}})
                                             .lastLayer(ProjectionLayer::bible));
    bool flip = false;
    for (auto _ : state) {
        // `flip` starts false, so the order is b, a, b, a: the first sync already departs from the
        // verse shown at set-up, and no two in a row get the same state.
        bench.sync.sync(flip ? a : b);
        flip = !flip;
        QCoreApplication::processEvents();
    }
    // kAvgIterations divides the total by the number of iterations: 600 sends over 100 syncs read
    // as 6.
    state.counters["sentPerSync"] = benchmark::Counter(double(bench.windows->sent), benchmark::Counter::kAvgIterations);
    state.counters["settingsEncodingsPerSync"] =
        benchmark::Counter(double(bench.sync.settingsEncodings()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(changedPayloads);

void newSettings(benchmark::State& state)
{
    Bench bench;
    ProjectionState projection = bench.controller.state();
    double size = 60;
    for (auto _ : state) {
        ProjectionSettings settings = projection.settings;
        // Grows at each turn, 61 then 62 and so on, so no sync gets settings equal to the previous
        // ones; alternating two sizes could let a cache of both answer.
        settings.size = (size += 1);
        projection = projection.copyWith(ProjectionState::Changes().settings(settings));
        bench.sync.sync(projection);
        QCoreApplication::processEvents();
    }
    // Once per sync, however many outputs receive the settings.
    state.counters["settingsEncodingsPerSync"] =
        benchmark::Counter(double(bench.sync.settingsEncodings()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(newSettings);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
