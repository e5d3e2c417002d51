// The received NDI feed where the operator sees it: a 1920 × 1080 picture arriving 60 times a second in an output
// window's remote view (one new picture uploaded to a texture and drawn per repetition: the time from its arrival
// to the swapped frame; aim: median ≤ 10 ms, worst ≤ 20 ms), the same window redrawn with no new picture (the
// floor the feed's frames stand on: what drawing and showing the window costs whatever the feed does), and one poll of the "Réception NDI" section with 200
// sources on the network (the user-interface thread's time, the names changed or not; aim ≤ 2 ms). Run by hand
// under a virtual display:
//   QT_QPA_PLATFORM=xcb QSG_RHI_BACKEND=opengl xvfb-run -a build/bench/bench_ndi_feed
#include "bench/bench_support.h"
#include "app/controllers/ndi/ndi_receive_section_model.h"
#include "app/services/ndi/ndi_feed_registry.h"
#include "app/services/ndi/ndi_receive_texture.h"
#include "bench/wait_for.h"
#include "bench/window_main.h"
#include "core/app/delay_timer.h"
#include "core/app/method_channel.h"
#include "core/controllers/ndi/ndi_receive_controller.h"
#include "core/services/ndi/ndi_receive.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSurfaceFormat>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace sorel;
using namespace sorel::app;

namespace {

// A feed whose picture changes colour at every frame, as a camera's does.
class ChangingFeed : public NdiFeedSource {
public:
    ChangingFeed()
    {
        for (QImage& picture : pictures_) {
            picture = QImage(1920, 1080, QImage::Format_RGBA8888_Premultiplied);
            picture.fill(QColor::fromHsv(int(&picture - pictures_) * 60, 200, 220));
        }
    }
    QImage latest() override { return pictures_[next_++ % 4]; }

private:
    QImage pictures_[4];
    int next_ = 0;
};

struct FeedWindow {
    ChangingFeed feed;
    int id = ndi_feeds::add(&feed);
    MethodChannelPair channel = makeMethodChannel(QStringLiteral("sorel/ndi-receive"));
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickView> view;
    int swaps = 0;

    bool open()
    {
        channel.first->setHandler([this](QString, QVariant) -> QCoro::Task<QVariant> { co_return QVariant(id); });
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        NdiReceiveTexture::install(engine.get(), channel.second);
        view = std::make_unique<QQuickView>(engine.get(), nullptr);
        QSurfaceFormat format = view->format();
        format.setSwapInterval(0);
        view->setFormat(format);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport LaSorel\nNdiRemoteView { }", QUrl(QStringLiteral("file:///feed.qml")));
        auto* root = qobject_cast<QQuickItem*>(component.create());
        if (!root)
            return false;
        view->setContent(QUrl(), &component, root);
        view->resize(1920, 1080);
        QObject::connect(view.get(), &QQuickWindow::frameSwapped, [this] { ++swaps; });
        view->show();
        auto* item = root->findChild<QQuickItem*>(QStringLiteral("ndiRemoteFeed"));
        return item && bench::waitFor([&] { return view->isExposed() && item->property("textureId").toInt() == id; }, 10000);
    }
    void close()
    {
        view.reset();
        engine.reset();
        ndi_feeds::remove(id);
    }
};

FeedWindow* window = nullptr;

// One frame of the window from `redraw` to its swap, then the wait for the next sixtieth of a second.
template <typename Redraw>
void windowFrame(benchmark::State& state, Redraw redraw)
{
    for (auto _ : state) {
        const int seen = window->swaps;
        const auto start = std::chrono::steady_clock::now();
        redraw();
        if (!bench::waitFor([&] { return window->swaps > seen; }, 5000)) {
            state.SkipWithError("no frame drawn");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // The next picture arrives a sixtieth of a second after this one did.
        bench::waitFor([&] { return std::chrono::steady_clock::now() - start >= std::chrono::microseconds(16667); }, 20);
    }
}

void feedFrame(benchmark::State& state)
{
    windowFrame(state, [] { emit window->feed.frameAvailable(); });
}

void idleFrame(benchmark::State& state)
{
    windowFrame(state, [] { window->view->update(); });
}

// The discovery the section polls: 200 names, one of them renamed at each poll when `moving`.
class ManySources : public NdiSourceList {
public:
    explicit ManySources(const bool* moving)
        : moving_(moving)
    {
    }
    QStringList sources() override
    {
        QStringList names;
        for (int i = 0; i < 200; ++i)
            names.append(QStringLiteral("MACHINE-%1 (Sortie %2)").arg(i % 40).arg(i));
        if (*moving_)
            names[0] = QStringLiteral("MACHINE-0 (Sortie %1)").arg(++polls_);
        return names;
    }
    void close() override {}

private:
    const bool* moving_;
    int polls_ = 0;
};

class NoTimer : public DelayTimer {
public:
    void start(int, std::function<void()>) override {}
    void stop() override {}
    bool active() const override { return false; }
};

void sectionPoll(benchmark::State& state)
{
    bool moving = state.range(0) != 0;
    NdiReceive runner{ndi::ExportLookup()};
    auto receive = std::make_shared<NdiReceiveController>(runner, nullptr, nullptr, [] { return std::optional<QString>(); });
    receive->setEnabled(true);
    receive->select(QStringLiteral("MACHINE-3 (Sortie 43)"));
    NdiReceiveSectionModel section(
        receive, [](const QString&) { return false; },
        [&moving] { return std::unique_ptr<NdiSourceList>(std::make_unique<ManySources>(&moving)); },
        [] { return NdiReceiveStatus{}; }, std::make_unique<NoTimer>());
    section.setShown(true);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        section.refresh();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetLabel(moving ? "names changed" : "unchanged");
}

// Four seconds of frames at 60 a second.
void fourSecondsOfFrames(benchmark::internal::Benchmark* frames)
{
    frames->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(240)
        ->ComputeStatistics("max", benchMax)
        ->ReportAggregatesOnly(true);
}

} // namespace

BENCHMARK(feedFrame)->Apply(fourSecondsOfFrames);
BENCHMARK(idleFrame)->Apply(fourSecondsOfFrames);
BENCHMARK(sectionPoll)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(100)
    ->ComputeStatistics("max", benchMax)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    std::unique_ptr<FeedWindow> feed;
    return bench::runWindowBenchmarks(argc, argv,
        {[&feed] {
             feed = std::make_unique<FeedWindow>();
             window = feed.get();
             return feed->open();
         },
            [&feed] {
                feed->close();
                feed.reset();
            }});
}
