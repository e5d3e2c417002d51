// One frame of an NDI output: the off-screen render of a slide-like scene (gradient backdrop, three paragraphs of
// text, a moving shape so that every frame differs) and its read-back to RGBA bytes, at 1920 × 1080 and
// 3840 × 2160. The time is the wall time of one capture; "ui_ms" is the user-interface thread's own CPU time in it
// (the rest is the rasteriser, which the thread does not wait on). Run by hand under a virtual display:
//   QT_QPA_PLATFORM=xcb QSG_RHI_BACKEND=opengl xvfb-run -a build/bench/bench_ndi_capture
#include "app/services/ndi/offscreen_renderer.h"
#include "bench/window_main.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <optional>

using namespace sorel::app;

namespace {

const QByteArray slide = R"(
import QtQuick
Item {
    property real phase: 0
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "#203080" }
            GradientStop { position: 1; color: "#101830" }
        }
    }
    Rectangle {
        x: parent.width * (0.1 + 0.8 * phase); y: parent.height * 0.05
        width: parent.width * 0.05; height: width; radius: width / 2; color: "#60ffffff"
    }
    Column {
        anchors.centerIn: parent
        width: parent.width * 0.9
        spacing: parent.height * 0.04
        Repeater {
            model: ["Car Dieu a tant aimé le monde qu'il a donné son Fils unique, afin que quiconque croit en lui ne périsse point",
                    "For God so loved the world that he gave his only Son, that whoever believes in him should not perish",
                    "Also hat Gott die Welt geliebt, dass er seinen eingeborenen Sohn gab, damit alle, die an ihn glauben"]
            Text {
                width: parent.width; wrapMode: Text.WordWrap; horizontalAlignment: Text.AlignHCenter
                color: "white"; font.pixelSize: parent.width / 28; text: modelData
            }
        }
    }
})";

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void captureFrame(benchmark::State& state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(slide, QUrl());
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(component.create()));
    if (!item) {
        state.SkipWithError("the scene did not build");
        return;
    }
    QQuickItem* scene = item.get();
    OffscreenRenderer renderer(std::move(item), size);
    double uiMs = 0;
    int frame = 0;
    for (auto _ : state) {
        scene->setProperty("phase", double(++frame % 60) / 60.0);
        std::optional<std::optional<QByteArray>> result;
        const auto start = std::chrono::steady_clock::now();
        const double cpu = threadCpuMs();
        auto run = [&]() -> QCoro::Task<> { result = co_await renderer.capture(false); };
        auto task = run();
        while (!result)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        uiMs += threadCpuMs() - cpu;
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!*result || (*result)->size() != qsizetype(size.width()) * size.height() * 4) {
            state.SkipWithError("the frame was not read back");
            break;
        }
    }
    state.counters["ui_ms"] = benchmark::Counter(uiMs / double(state.iterations()));
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(captureFrame)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runWindowBenchmarks(argc, argv);
}
