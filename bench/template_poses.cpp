// Poses of a busy template: 500 elements, 60 frames a second for 10 seconds.
#include "core/models/templates/motion.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace sorel;

namespace {

struct BenchElement {
    ElementMotion enter;
    LoopMotion loop;
    std::vector<MotionKey> keys;
};

std::vector<BenchElement> elements()
{
    std::vector<BenchElement> list;
    for (int i = 0; i < 500; ++i) {
        BenchElement e;
        e.enter = ElementMotion{static_cast<MotionKind>(i % 27), 700 + i % 300, i % 5 * 100,
            static_cast<MotionEase>(i % 9), 1.0};
        e.loop = LoopMotion{static_cast<LoopKind>(i % 15), 2000 + i, 1.0, 0};
        for (int k = 0; k < i % 6; ++k)
            e.keys.push_back(MotionKey{k * 800, k * 10.0, 0, 1 + k * 0.1, k * 15.0, 1, MotionEase::easeInOut});
        list.push_back(std::move(e));
    }
    return list;
}

void posesOfTenSeconds(benchmark::State& state)
{
    const std::vector<BenchElement> list = elements();
    for (auto _ : state) {
        double sum = 0;
        for (int frame = 0; frame < 600; ++frame) {
            const double t = frame * 1000.0 / 60;
            for (const BenchElement& e : list) {
                const MotionPose pose = enterPose(e.enter, t) * loopPose(e.loop, t) * keyPose(e.keys, true, t);
                sum += pose.opacity + pose.dx;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 600 * 500);
}
BENCHMARK(posesOfTenSeconds)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
