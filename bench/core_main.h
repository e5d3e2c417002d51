// The main function of the benchmarks that need no window: a core application around the benchmark run.
#pragma once

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace sorel::bench {

inline int runCoreBenchmarks(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace sorel::bench
