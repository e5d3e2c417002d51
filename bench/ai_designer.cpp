// The AI designer's own work around a model's answer, which the user waits on after the service answered: reading
// a 500 KB answer of 60 elements (long texts, every kind of number and colour to clamp, prose and a fence around
// it), and writing the system prompt from the live tables. Each run is timed alone; median and worst of 50.
#include "bench/core_main.h"
#include "core/json/json.h"
#include "core/services/ai/ai_designer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace sorel {
namespace {

QString answerOf500Kb()
{
    const char* kinds[] = {"text", "rect", "star", "icon", "effect", "spectrum"};
    Json elements = Json::array();
    for (int i = 0; i < 60; ++i) {
        Json e{{"id", "e" + std::to_string(i)},
               {"type", kinds[i % 6]},
               {"rect", {i * 10, "120", 800.5, 3000}},
               {"fill", "#abc"},
               {"fill2", "0x80102030"},
               {"opacity", 1.4},
               {"glass", 14},
               {"sides", 40.7},
               {"icon", "licorne"},
               {"enter", {{"kind", "fade"}, {"durationMs", "1200"}, {"delayMs", i * 80}, {"ease", "easeOut"}}},
               {"loop", {{"kind", "float"}}}};
        e["text"] = std::string(8'300, char('a' + i % 26));
        elements.push_back(std::move(e));
    }
    const Json root{{"template", {{"name", "Verset"}, {"background", false}, {"elements", elements}}}};
    return QStringLiteral("Voici le modèle :\n```json\n") + QString::fromUtf8(json::dump(root))
           + QStringLiteral("\n```\nBonne célébration.");
}

template <typename Step>
void timed(benchmark::State& state, Step&& step)
{
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        step();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    state.counters["medianMs"] = ms[ms.size() / 2];
    state.counters["worstMs"] = ms.back();
}

void BM_parseAnAnswerOf500Kb(benchmark::State& state)
{
    const QString answer = answerOf500Kb();
    state.counters["answerKb"] = double(answer.toUtf8().size()) / 1024;
    AiRequest request;
    request.category = ProjectionLayer::bible;
    timed(state, [&] { benchmark::DoNotOptimize(AiDesigner::parseTemplate(answer, request)); });
}
BENCHMARK(BM_parseAnAnswerOf500Kb)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_systemPrompt(benchmark::State& state)
{
    const AiDesigner designer(AiSettings(), {}, {});
    timed(state, [&] { benchmark::DoNotOptimize(designer.systemPrompt()); });
}
BENCHMARK(BM_systemPrompt)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
} // namespace sorel

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
