// The template editor on a template of 60 elements, saving into a real templates store: a drag of 600 updates as
// at 60 Hz then its commit, 200 commits then 100 undos and 100 redos, the memory of a full undo history, and 600
// snapped drag steps (moves and resizes) against those elements and the densest grid (goal: 0.3 ms median, 1 ms
// worst per step).
// The properties panel over 20 chosen texts: each build reads the chosen elements again and every control of the
// shape and text tabs its value and its "—" state (goal: 5 ms median, 10 ms worst per build).
// Each operation is timed alone, so the median and the worst are those one update or step costs the user.
#include "bench/core_main.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/controllers/templates/element_panel.h"
#include "core/controllers/templates/new_element.h"
#include "core/controllers/templates/template_editor.h"
#include "core/io/atomic_file.h"
#include "core/models/templates/snapping.h"
#include "core/services/projection/output_store.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace sorel;

namespace {

const ElementType kinds[] = {ElementType::text, ElementType::rect, ElementType::ellipse, ElementType::star,
    ElementType::icon, ElementType::line};

SlideTemplate sixtyElements()
{
    SlideTemplate t;
    t.id = QStringLiteral("bench");
    for (int i = 0; i < 60; ++i) {
        TemplateElement e = newElement(kinds[i % 6], false, QStringLiteral("Texte numéro %1").arg(i));
        e.rect.translate(i * 3, i * 2);
        e.keys = {MotionKey{0, 0, 0, 1, 0, 1, MotionEase::easeInOut}, MotionKey{800, 40, 0, 1.2, 15, 1,
            MotionEase::easeInOut}};
        t.elements.push_back(std::move(e));
    }
    return t;
}

struct Fixture {
    Fixture()
        : store(folder.filePath(QStringLiteral("projection")))
        , screens(std::make_unique<ScreensController>(&store, QStringLiteral("auto")))
    {
        screens->saveTemplate(sixtyElements());
        editor = std::make_unique<TemplateEditor>(false, QStringLiteral("bench"),
                                                  TemplateEditorStores{screens.get(), nullptr, &store});
        editor->current();
    }
    // The editor and the controller write what they hold as they go; the folder outlives those writes.
    ~Fixture()
    {
        editor.reset();
        screens.reset();
        FileWriteChain::waitForAll();
    }
    QTemporaryDir folder;
    OutputStore store;
    std::unique_ptr<ScreensController> screens;
    std::unique_ptr<TemplateEditor> editor;
};

// Wall and thread CPU time of one operation, in milliseconds: on a loaded machine the wall time also holds the
// time the thread waited for a core.
struct Timing {
    double wall;
    double cpu;
};

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

template <typename Step>
Timing timeOf(Step&& step)
{
    const double cpu = threadCpuMs();
    const auto start = std::chrono::steady_clock::now();
    step();
    return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
            threadCpuMs() - cpu};
}

void report(benchmark::State& state, const std::vector<Timing>& times)
{
    std::vector<double> wall, cpu;
    for (const Timing& t : times) {
        wall.push_back(t.wall);
        cpu.push_back(t.cpu);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    state.counters["medianMs"] = wall[wall.size() / 2];
    state.counters["worstMs"] = wall.back();
    state.counters["cpuWorstMs"] = cpu.back();
}

void BM_dragOf600Updates(benchmark::State& state)
{
    Fixture f;
    f.editor->setSelected(f.editor->workingCopy()->elements[30].id);
    f.editor->setOthers({f.editor->workingCopy()->elements[10].id, f.editor->workingCopy()->elements[50].id});
    std::vector<Timing> times;
    double worstEnd = 0;
    for (auto _ : state) {
        f.editor->beginGesture();
        for (int i = 0; i < 600; ++i)
            times.push_back(timeOf([&] { f.editor->moveChosen(QPointF(1, 0.5), false); }));
        // The end is one commit and one store.
        worstEnd = std::max(worstEnd, timeOf([&] { f.editor->endGesture(); }).wall);
    }
    report(state, times);
    state.counters["endWorstMs"] = worstEnd;
}
BENCHMARK(BM_dragOf600Updates)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_600SnappedStepsOnTheDensestGrid(benchmark::State& state)
{
    Fixture f;
    const SlideTemplate& t = *f.editor->workingCopy();
    SnapInput in;
    in.grid.on = true;
    in.grid.spacing = EditorGrid::minSpacing;
    in.grid.subdivisions = EditorGrid::maxSubdivisions;
    in.scale = 0.5;
    for (const TemplateElement& e : t.elements)
        in.elements.push_back({e.id, e.rect, e.hidden});
    in.dragged = t.elements[30].id;
    in.chosen = {in.dragged};
    const QRectF start = t.elements[30].rect;
    std::vector<Timing> times;
    double sink = 0;
    for (auto _ : state) {
        for (int i = 0; i < 600; ++i) {
            // Every other step a resize of the bottom-right corner.
            in.move = i % 2 == 0;
            in.edges = in.move ? QString() : QStringLiteral("br");
            const QRectF proposed = start.translated(i * 0.7, i * 0.35);
            times.push_back(timeOf([&] { sink += snapRect(in, proposed).rect.left(); }));
        }
    }
    benchmark::DoNotOptimize(sink);
    report(state, times);
}
BENCHMARK(BM_600SnappedStepsOnTheDensestGrid)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_200CommitsThen100UndosAnd100Redos(benchmark::State& state)
{
    std::vector<Timing> times;
    for (auto _ : state) {
        Fixture f;
        f.editor->setSelected(f.editor->workingCopy()->elements[20].id);
        for (int i = 0; i < 200; ++i)
            times.push_back(timeOf([&] { f.editor->moveChosen(QPointF(1, 0)); }));
        for (const bool undo : {true, false})
            for (int i = 0; i < 100; ++i)
                times.push_back(timeOf([&] { f.editor->undoRedo(undo); }));
    }
    report(state, times);
}
BENCHMARK(BM_200CommitsThen100UndosAnd100Redos)->Unit(benchmark::kMillisecond)->Iterations(5);

// The heap the history takes once full: 100 snapshots, each after a nudge of one element.
void BM_memoryOfAFullHistory(benchmark::State& state)
{
    for (auto _ : state) {
        Fixture f;
        f.editor->setSelected(f.editor->workingCopy()->elements[40].id);
        // Stored once, so the store's own copy is not counted with the history.
        f.editor->moveChosen(QPointF(1, 0));
        const std::size_t before = mallinfo2().uordblks;
        for (int i = 0; i < 100; ++i)
            f.editor->moveChosen(QPointF(1, 0));
        const std::size_t after = mallinfo2().uordblks;
        state.counters["historyMB"] = double(after - before) / (1024.0 * 1024.0);
        state.counters["undoSteps"] = double(f.editor->undoCount());
    }
}
BENCHMARK(BM_memoryOfAFullHistory)->Unit(benchmark::kMillisecond)->Iterations(1);

// What the controls of the shape and text tabs read, by key, at each build of the panel.
const char* const panelKeys[] = {"rect.x", "rect.y", "rect.w", "rect.h", "flipH", "flipV", "rotation", "opacity",
    "fillMode", "fill", "fill2", "fillTransparency", "gradientAngle", "stroke", "strokeWidth", "radius", "shadow",
    "shadowOpacity", "shadowColor", "shadowAngle", "shadowDistance", "shadowBlur", "blur", "glass", "liquid",
    "hidden", "locked", "name", "font", "size", "color", "color2", "bold", "italic", "underline", "strike",
    "textCase", "align", "vAlign", "lineHeight", "letterSpacing", "textStroke", "textStrokeWidth", "fit", "padding",
    "scroll", "lineFill", "lineFillPadH", "lineFillPadV", "lineOpacity", "lineShadow", "lineShadowOpacity",
    "lineShadowAngle", "lineShadowDistance", "lineShadowBlur", "maxChars", "verseNumbers", "textFn"};

void BM_panelOverTwentyChosenTexts(benchmark::State& state)
{
    Fixture f;
    const SlideTemplate& t = *f.editor->workingCopy();
    QStringList texts;
    for (const TemplateElement& e : t.elements)
        if (e.type == ElementType::text && texts.size() < 20)
            texts << e.id;
    f.editor->setSelected(texts.first());
    f.editor->setOthers(texts.mid(1));
    ElementPanel panel(*f.editor);
    std::vector<Timing> times;
    std::size_t mixed = 0;
    for (auto _ : state) {
        for (int i = 0; i < 50; ++i) {
            times.push_back(timeOf([&] {
                panel.rebuild();
                for (const char* key : panelKeys) {
                    const QString k = QString::fromLatin1(key);
                    benchmark::DoNotOptimize(panel.value(k));
                    mixed += panel.mixed(k) ? 1 : 0;
                }
            }));
        }
    }
    benchmark::DoNotOptimize(mixed);
    report(state, times);
}
BENCHMARK(BM_panelOverTwentyChosenTexts)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
