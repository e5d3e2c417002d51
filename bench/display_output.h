// One display output driven by a benchmark: a main window adopted by the multi-window layer and one 1920 x 1080
// projection window created from it, shown payloads; frame swaps are timed on the window's thread.
#pragma once

#include "app/app/multi_window.h"
#include "bench/wait_for.h"
#include "bench/window_main.h"
#include "core/json/json.h"
#include "core/models/projection/projected_content.h"
#include "core/models/projection/projection_settings.h"
#include "core/models/templates/slide_template.h"

#include <QCoroTask>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>

namespace sorel::bench {

// The "show" payload of a full-screen display whose Bible layer shows `bible`.
inline QVariantMap displayPayload(const ProjectionSettings& settings, const ScreenFrame& frame, const SlideTemplate& bible)
{
    auto variantOf = [](const Json& json) { return QJsonDocument::fromJson(json::dump(json)).toVariant(); };
    return {{"bounds", QVariantList{0, 0, 1920, 1080}},
        {"screen", QVariantMap{{"id", "salle"}, {"name", "Salle"}, {"backdrop", "projection"}}},
        {"settings", variantOf(settings.toJson())}, {"frame", variantOf(frame.toJson())},
        {"templates", variantOf(Json{{"bible", bible.toJson()}})}};
}

struct DisplayOutput {
    using Clock = std::chrono::steady_clock;

    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> mainWindow;
    app::WindowController* main = nullptr;
    app::WindowController* output = nullptr;
    Clock::time_point lastSwap;
    int swaps = 0;

    bool start()
    {
        engine = std::make_unique<QQmlEngine>();
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nWindow { width: 200; height: 100 }", QUrl());
        mainWindow.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (!mainWindow)
            return false;
        main = app::MultiWindow::instance().adoptWindow(engine.get(), mainWindow.get());
        output = app::MultiWindow::instance().createWindow(
            QStringLiteral(R"({"type":"projection","main":"%1"})").arg(main->id()));
        if (!output || !output->window())
            return false;
        QObject::connect(output->window(), &QQuickWindow::frameSwapped, output->window(), [this] {
            lastSwap = Clock::now();
            ++swaps;
        }, Qt::DirectConnection);
        return true;
    }

    // Shows the payload and waits until `settleFrames` frames were drawn after it, before anything is timed.
    bool show(const QVariantMap& payload, int settleFrames, int settleMs = 5000)
    {
        bool answered = false;
        auto call = [&]() -> QCoro::Task<> {
            co_await main->invokeMethod(output->id(), QStringLiteral("show"), payload);
            answered = true;
        };
        auto task = call();
        QQuickWindow* window = output->window();
        if (!waitFor([&] { return answered && window->isExposed(); }, 20000))
            return false;
        const int seen = swaps;
        window->update();
        return waitFor([&] { return swaps >= seen + settleFrames; }, settleMs);
    }

    // The next frame of a running clock.
    std::optional<Clock::duration> nextFrame()
    {
        const Clock::time_point from = lastSwap;
        const int seen = swaps;
        if (!waitFor([&] { return swaps > seen; }, 5000))
            return std::nullopt;
        return lastSwap - from;
    }

    // A frame asked for by hand.
    std::optional<Clock::duration> repaint()
    {
        const int seen = swaps;
        const Clock::time_point from = Clock::now();
        output->window()->update();
        if (!waitFor([&] { return swaps > seen; }, 5000))
            return std::nullopt;
        return lastSwap - from;
    }
};

// The main function of the benchmarks on one display output, which `running` points at while they run.
inline int runOnDisplayOutput(int argc, char** argv, DisplayOutput*& running)
{
    std::unique_ptr<DisplayOutput> output;
    return runWindowBenchmarks(argc, argv,
        {.start =
                [&] {
                    output = std::make_unique<DisplayOutput>();
                    if (!output->start()) {
                        output.reset();
                        return false;
                    }
                    running = output.get();
                    return true;
                },
            .beforeExit =
                [&] {
                    running = nullptr;
                    output->output->close();
                    waitFor([] { return app::MultiWindow::instance().windows().size() <= 1; }, 2000);
                    output.reset();
                }});
}

} // namespace sorel::bench
