// A projected score on a 1920 x 1080 display output, on a hymn of 4 voices and 64 measures and an anthem of 300
// measures (75 systems of 4, SATB, 3 verses each):
// - firstFrame: from the "update" that brings a new revision (the document with it) to the frame on screen;
// - rebreak: the score broken again into rows for a new width;
// - flatten: 1,000 measures laid on one line;
// - oneBeat: from a "score-beat" to the frame on screen (the following and the cursor's move);
// - lineFrames: frames of line mode while beats come at 240 bpm, light and dark;
// - idle: a frame that changes nothing, in page and line modes: the redraw floor the frames above stand on.
// Each repetition is one frame or one call, so the aggregates give the median, p95 and the worst. Run it by hand
// on a virtual display of that size, in the render loop of the GUI thread, without the platform's idle time:
//   QSG_RENDER_LOOP=basic QT_QPA_UPDATE_IDLE_TIME=0 LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_score_projection_view
// (one command line).
#include "bench/bench_support.h"
#include "bench/display_output.h"
#include "bench/solfa_scores.h"
#include "core/models/scores/projected_score.h"
#include "core/models/scores/score_projection_layout.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

using namespace sorel;
using namespace sorel::app;

namespace {

bench::DisplayOutput* running = nullptr;
std::int64_t revision = 1000;

std::shared_ptr<const SolfaDoc> score(bool anthem)
{
    static const std::shared_ptr<const SolfaDoc> hymn = benchSolfaScore(16, 4, 4, 3);
    static const std::shared_ptr<const SolfaDoc> large = benchSolfaScore(75, 4, 4, 3);
    return anthem ? large : hymn;
}

ProjectedScore projected(bool anthem, ScoreProjectionMode mode, bool dark)
{
    ProjectedScore s;
    s.id = anthem ? QStringLiteral("hymne") : QStringLiteral("cantique");
    s.rev = ++revision;
    s.doc = score(anthem);
    s.mode = mode;
    s.dark = dark;
    return s;
}

QVariant variantOf(const Json& json)
{
    return QJsonDocument::fromJson(json::dump(json)).toVariant();
}

QVariantMap payloadOf(const ProjectedScore& s)
{
    ScreenFrame frame;
    Json json = frame.toJson();
    json["score"] = s.toJson(true);
    return {{"bounds", QVariantList{0, 0, 1920, 1080}},
        {"screen", QVariantMap{{"id", "salle"}, {"name", "Salle"}, {"backdrop", "projection"}}},
        {"frame", variantOf(json)}};
}

// Calls the output and waits for its answer and the frame after it; the time from the call to that frame.
std::optional<bench::DisplayOutput::Clock::duration> callAndDraw(const QString& method, const QVariantMap& arguments)
{
    using Clock = bench::DisplayOutput::Clock;
    bool answered = false;
    const int seen = running->swaps;
    const Clock::time_point from = Clock::now();
    auto call = [&]() -> QCoro::Task<> {
        co_await running->main->invokeMethod(running->output->id(), method, arguments);
        answered = true;
    };
    auto task = call();
    running->output->window()->update();
    if (!bench::waitFor([&] { return answered && running->swaps > seen; }, 5000))
        return std::nullopt;
    return running->lastSwap - from;
}

// Sends a beat without waiting for the answer.
void sendBeat(const ProjectedScore& s)
{
    if (!running)
        return;
    [](QString id, QVariantMap arguments) -> QCoro::Task<> {
        co_await running->main->invokeMethod(id, QStringLiteral("score-beat"), arguments);
    }(running->output->id(), variantOf(s.beatJson()).toMap());
}

// Shows the score once for a run of repetitions.
bool showOnce(const ProjectedScore& s, int run)
{
    static int shownRun = -1;
    if (shownRun == run)
        return true;
    shownRun = run;
    return running->show(payloadOf(s), 2, 20000);
}

void firstFrame(benchmark::State& state)
{
    const bool anthem = state.range(0) != 0;
    if (!showOnce(projected(anthem, ScoreProjectionMode::page, false), anthem ? 1 : 0)) {
        state.SkipWithError("the output did not show the score");
        return;
    }
    for (auto _ : state) {
        const auto took = callAndDraw(QStringLiteral("update"), payloadOf(projected(anthem, ScoreProjectionMode::page, false)));
        if (!took) {
            state.SkipWithError("no frame within 5 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*took).count());
    }
}
BENCHMARK(firstFrame)->ArgName("anthem")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(1)->Repetitions(40)->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);

void rebreak(benchmark::State& state)
{
    const std::shared_ptr<const SolfaDoc> doc = score(state.range(0) != 0);
    int i = 0;
    for (auto _ : state) {
        const ScoreProjectionUnit unit = ScoreProjectionUnit::of(1920 - 10 * (i++ % 40), 1);
        benchmark::DoNotOptimize(rebreakScore(QStringLiteral("s"), 1, doc, unit.unit, unit.rowWidth));
    }
}
BENCHMARK(rebreak)->ArgName("anthem")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)
    ->Repetitions(100)->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);

void flatten(benchmark::State& state)
{
    static const std::shared_ptr<const SolfaDoc> thousand = benchSolfaScore(250, 4, 4, 3);
    for (auto _ : state)
        benchmark::DoNotOptimize(flattenScore(QStringLiteral("s"), 1, *thousand));
}
BENCHMARK(flatten)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(30)
    ->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);

void oneBeat(benchmark::State& state)
{
    const bool anthem = state.range(0) != 0;
    static const ProjectedScore hymnShown = projected(false, ScoreProjectionMode::page, false);
    static const ProjectedScore anthemShown = projected(true, ScoreProjectionMode::page, false);
    const ProjectedScore& shown = anthem ? anthemShown : hymnShown;
    if (!showOnce(shown, anthem ? 3 : 2)) {
        state.SkipWithError("the output did not show the score");
        return;
    }
    const SolfaDoc& doc = *shown.doc;
    int sys = 0;
    int meas = 0;
    int beat = 0;
    for (auto _ : state) {
        const auto took = callAndDraw(QStringLiteral("score-beat"),
            variantOf(shown.withBeat(ScoreBeat{sys, meas, beat}).beatJson()).toMap());
        if (!took) {
            state.SkipWithError("no frame within 5 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*took).count());
        if (++beat == 4) {
            beat = 0;
            if (++meas == int(doc.systems[std::size_t(sys)].measures.size())) {
                meas = 0;
                sys = (sys + 1) % int(doc.systems.size());
            }
        }
    }
}
BENCHMARK(oneBeat)->ArgName("anthem")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(1)->Repetitions(120)->ComputeStatistics("p95", benchP95)->ComputeStatistics("max", benchMax)
    ->ReportAggregatesOnly(true);

void idle(benchmark::State& state)
{
    const bool line = state.range(0) != 0;
    static const ProjectedScore pageShown = projected(true, ScoreProjectionMode::page, false);
    static const ProjectedScore lineShown = projected(true, ScoreProjectionMode::line, false);
    if (!showOnce(line ? lineShown : pageShown, line ? 7 : 6)) {
        state.SkipWithError("the output did not show the score");
        return;
    }
    for (auto _ : state) {
        const auto took = running->repaint();
        if (!took) {
            state.SkipWithError("no frame within 5 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*took).count());
    }
}
BENCHMARK(idle)->ArgName("line")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)
    ->Repetitions(100)->ComputeStatistics("p95", benchP95)->ComputeStatistics("max", benchMax)
    ->ReportAggregatesOnly(true);

void lineFrames(benchmark::State& state)
{
    const bool dark = state.range(0) != 0;
    static const ProjectedScore lightShown = projected(true, ScoreProjectionMode::line, false);
    static const ProjectedScore darkShown = projected(true, ScoreProjectionMode::line, true);
    const ProjectedScore& shown = dark ? darkShown : lightShown;
    if (!showOnce(shown, dark ? 5 : 4)) {
        state.SkipWithError("the output did not show the score");
        return;
    }
    // 240 bpm: a beat every 250 ms along the line, kept going across the repetitions of a run.
    static std::unique_ptr<QTimer> beats;
    static int beatsOf = -1;
    static int k = 0;
    if (beatsOf != int(dark)) {
        beatsOf = int(dark);
        k = 0;
        beats = std::make_unique<QTimer>();
        beats->setInterval(250);
        const ProjectedScore* played = &shown;
        QObject::connect(beats.get(), &QTimer::timeout, [played] {
            const int measure = k / 4;
            sendBeat(played->withBeat(ScoreBeat{measure / 4 % 75, measure % 4, k % 4}));
            ++k;
        });
        beats->start();
    }
    for (auto _ : state) {
        const auto took = running->nextFrame();
        if (!took) {
            state.SkipWithError("no frame within 5 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*took).count());
    }
}
BENCHMARK(lineFrames)->ArgName("dark")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(1)->Repetitions(300)->ComputeStatistics("p95", benchP95)->ComputeStatistics("max", benchMax)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    return bench::runOnDisplayOutput(argc, argv, running);
}
