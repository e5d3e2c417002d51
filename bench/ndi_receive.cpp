// One received NDI frame in the runner while the remote feed is on: converted to R, G, B, 255 rows into a pooled
// frame, made the latest frame and relayed to one of the program's NDI sources that has a receiver, at 1920 × 1080
// and 3840 × 2160, from BGRA (composited over black) and BGRX (reordered). Each repetition is one frame; the
// statistics give its median, 90th percentile and worst time. Run by hand: build/bench/bench_ndi_receive
#include "bench/bench_support.h"
#include "runner/ndi_receive_module.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace sorel;
using namespace sorel::runner;

namespace {

// The relayed source: a receiver is connected, and the asynchronous send returns at once as the runtime's does.
void sendVideo(void*, const ndi::VideoFrameRecord*) {}
void sendVideoAsync(void*, const ndi::VideoFrameRecord* frame)
{
    benchmark::DoNotOptimize(frame);
}
int connections(void*, std::uint32_t)
{
    return 1;
}

void receivedFrame(benchmark::State& state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const std::uint32_t fourCC = state.range(2) ? ndi::fourCCBgra : ndi::fourCCBgrx;
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = std::uint8_t(i * 7 % 251);
    ndi::VideoFrameRecord frame;
    frame.width = width;
    frame.height = height;
    frame.fourCC = fourCC;
    frame.rateN = 30000;
    frame.rateD = 1001;
    frame.aspectRatio = float(width) / float(height);
    frame.frameFormat = ndi::progressiveFrame;
    frame.data = pixels.data();
    frame.lineStride = width * 4;

    NdiReceiveModule module;
    int source = 0;
    module.addSender(&source, reinterpret_cast<void*>(sendVideo), reinterpret_cast<void*>(sendVideoAsync),
        reinterpret_cast<void*>(connections));
    module.setRemote(1);
    // The pool's frames are made before the timing, as after the first second of a reception.
    for (int i = 0; i < NdiReceiveModule::poolSize; ++i)
        module.onVideoFrame(frame);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        module.onVideoFrame(frame);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    module.setRemote(0);
    module.removeSender(&source);
    state.SetLabel(fourCC == ndi::fourCCBgra ? "BGRA" : "BGRX");
}

double percentile90(const std::vector<double>& values)
{
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, std::size_t(double(sorted.size()) * 0.9))];
}

} // namespace

BENCHMARK(receivedFrame)
    ->ArgsProduct({{1920}, {1080}, {0, 1}})
    ->Args({3840, 2160, 0})
    ->Args({3840, 2160, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(120)
    ->ComputeStatistics("p90", percentile90)
    ->ComputeStatistics("max", benchMax)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
