// The main function of the benchmarks that drive real windows: a GUI application drawing with OpenGL.
#pragma once

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <benchmark/benchmark.h>

namespace sorel::bench {

inline int runWindowBenchmarks(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace sorel::bench
