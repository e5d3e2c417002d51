// The main function of the benchmarks that drive real windows (a GUI application drawing with OpenGL), and the
// look-up of a named item in them.
#pragma once

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <benchmark/benchmark.h>

#include <functional>

namespace sorel::bench {

// What a window benchmark does around its runs, once the application is there: `start` opens what every run
// needs (false when it could not, which ends the program with 1); `beforeExit` releases what the runs kept
// (windows, engines) while the application still lives.
struct WindowBenchmarkSteps {
    std::function<bool()> start;
    std::function<void()> beforeExit;
};

// The first item named `name` at or below `root`, depth first; none for a null root.
inline QQuickItem* findNamed(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findNamed(child, name))
            return found;
    return nullptr;
}

inline int runWindowBenchmarks(int argc, char** argv, const WindowBenchmarkSteps& steps = {})
{
    QGuiApplication application(argc, argv);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    benchmark::Initialize(&argc, argv);
    if (steps.start && !steps.start()) {
        qCritical("the benchmark's windows did not come up");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (steps.beforeExit)
        steps.beforeExit();
    return 0;
}

} // namespace sorel::bench
