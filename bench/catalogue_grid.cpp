// What the catalogue grid costs with a long list: 1,000 image items on our own server (in this process but on a
// thread of its own, as the program's server is another process; on a free loopback port), each with a small
// preview, paged 40 at a time, previews fetched four at a time. "first page" is the time from showing the grid of
// a new profile (no cached list, no previews on disk) to the first frame that draws its tiles; "scroll" is one
// frame of a scroll by 60 pixels, from the move to the frame on screen, while later pages and previews arrive;
// "idle" is a frame that changes nothing, the floor the scroll frames stand on. Budgets: first page median
// 300 ms, worst 800 ms; scrolling median 16 ms, worst 50 ms. The window has drawn no picture before the grid, as
// in a program whose library holds none: the worst scroll frame is then the one that draws the first previews,
// where the software renderer prepares its way of drawing an opaque picture, once per window (its own shader cache
// on disk makes that shorter from the second run on). Run it by hand:
//   QSG_RENDER_LOOP=basic QT_QPA_UPDATE_IDLE_TIME=0 LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_catalogue_grid
// (one command line).
#include "app/controllers/catalogue/catalogue_model.h"
#include "app/controllers/media/media_page_model.h"
#include "bench/bench_support.h"
#include "bench/wait_for.h"
#include "bench/window_main.h"
#include "core/controllers/catalogue/catalogue_controller.h"
#include "core/services/api/api_client.h"
#include "core/services/catalogue/catalogue_store.h"
#include "server/api_server.h"

#include <QBuffer>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace sorel;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kItems = 1000;

const QByteArray kScene = R"(
import QtQuick
import LaSorel
Rectangle {
    id: root
    color: "#1F2428"
    property var catalogue: null
    QtObject {
        id: appStandIn
        property int textRevision: 0
        function tr(text, revision, values) { return text }
    }
    Loader {
        anchors.fill: parent
        active: root.catalogue !== null
        sourceComponent: CatalogueGrid { app: appStandIn; catalogue: root.catalogue }
    }
}
)";

QByteArray previewPng(int n)
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((n * 37) % 360, 160, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class CatalogueBench {
public:
    bool open()
    {
        if (!folder_.isValid())
            return false;
        // The server is built, filled and started on its own thread: its work never delays the grid's frames.
        serverThread_.start();
        auto context = std::make_unique<QObject>();
        context->moveToThread(&serverThread_);
        bool started = false;
        QMetaObject::invokeMethod(
            context.get(),
            [&] {
                server::ServerOptions options;
                options.dataFolder = folder_.filePath(QStringLiteral("serveur"));
                options.port = 0;
                server_ = std::make_unique<server::ApiServer>(options);
                for (int n = 0; n < kItems; ++n) {
                    Json item = Json::object();
                    item["kind"] = "image";
                    item["title"] = json::utf8(QStringLiteral("Photo %1").arg(n));
                    item["mime"] = "image/png";
                    server_->addContentItem(item, "image " + QByteArray::number(n), previewPng(n));
                }
                started = server_->start();
                origin_ = server_->origin();
            },
            Qt::BlockingQueuedConnection);
        if (!started)
            return false;
        engine_ = std::make_unique<QQmlEngine>();
        engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view_ = std::make_unique<QQuickView>(engine_.get(), nullptr);
        view_->setResizeMode(QQuickView::SizeRootObjectToView);
        QQmlComponent component(engine_.get());
        component.setData(kScene, QUrl());
        root_ = qobject_cast<QQuickItem*>(component.create());
        if (!root_) {
            qCritical("%s", qPrintable(component.errorString()));
            return false;
        }
        view_->setContent(QUrl(), &component, root_);
        view_->resize(1280, 800);
        QObject::connect(view_.get(), &QQuickWindow::frameSwapped, [this] {
            lastSwap_ = Clock::now();
            ++swaps_;
        });
        view_->show();
        return bench::waitFor([&] {
            view_->update();
            return view_->isExposed() && swaps_ > 2;
        }, 20000);
    }

    // A new profile's catalogue, shown: the time to the first frame with tiles.
    std::optional<Clock::duration> showFresh()
    {
        root_->setProperty("catalogue", QVariant::fromValue<QObject*>(nullptr));
        model_.reset();
        scope_.reset();
        ++profile_;
        CatalogueSources sources;
        sources.store = std::make_shared<CatalogueStore>(folder_.filePath(QStringLiteral("profil-%1").arg(profile_)));
        sources.api = std::make_shared<ApiClient>(origin_, std::make_shared<SessionTokenStore>());
        auto controller = std::make_shared<CatalogueController>(std::move(sources));
        scope_ = std::make_unique<ProviderScope>(
            std::vector<ProviderOverride>{catalogueProvider().overrideWithValue(controller)});
        model_ = std::make_unique<app::CatalogueModel>(scope_.get(), QStringLiteral("image"));
        const Clock::time_point from = Clock::now();
        root_->setProperty("catalogue", QVariant::fromValue<QObject*>(model_.get()));
        int seenWithTiles = -1;
        if (!bench::waitFor([&] {
                if (seenWithTiles < 0 && tileCount() > 0)
                    seenWithTiles = swaps_;
                return seenWithTiles >= 0 && swaps_ > seenWithTiles;
            }, 10000))
            return std::nullopt;
        return lastSwap_ - from;
    }

    std::optional<Clock::duration> scroll()
    {
        // Scrolled without a first page timed before: a catalogue is shown first.
        if (!model_ && !showFresh())
            return std::nullopt;
        QQuickItem* grid = find(root_, QStringLiteral("catalogueTiles"));
        if (!grid)
            return std::nullopt;
        const double most = grid->property("contentHeight").toDouble() - grid->height();
        scrolled_ = scrolled_ + 60 > most ? 0 : scrolled_ + 60;
        const int seen = swaps_;
        const Clock::time_point from = Clock::now();
        grid->setProperty("contentY", scrolled_);
        if (!bench::waitFor([&] { return swaps_ > seen; }, 5000))
            return std::nullopt;
        return lastSwap_ - from;
    }

    // A frame that changes nothing: what this machine's drawing and display cost alone, to read the scroll
    // frames against.
    std::optional<Clock::duration> idle()
    {
        const int seen = swaps_;
        const Clock::time_point from = Clock::now();
        view_->update();
        if (!bench::waitFor([&] { return swaps_ > seen; }, 5000))
            return std::nullopt;
        return lastSwap_ - from;
    }
    ~CatalogueBench()
    {
        view_.reset();
        engine_.reset();
        model_.reset();
        scope_.reset();
        // The server goes on its own thread, which then ends.
        if (serverThread_.isRunning()) {
            auto context = std::make_unique<QObject>();
            context->moveToThread(&serverThread_);
            QMetaObject::invokeMethod(context.get(), [this] { server_.reset(); }, Qt::BlockingQueuedConnection);
            serverThread_.quit();
            serverThread_.wait();
        }
    }

private:
    static QQuickItem* find(QQuickItem* item, const QString& name)
    {
        if (item->objectName() == name)
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = find(child, name))
                return found;
        return nullptr;
    }
    int tileCount() const
    {
        QQuickItem* grid = find(root_, QStringLiteral("catalogueTiles"));
        return grid && grid->isVisible() ? grid->property("count").toInt() : 0;
    }

    QTemporaryDir folder_;
    QThread serverThread_;
    std::unique_ptr<server::ApiServer> server_;
    QString origin_;
    std::unique_ptr<ProviderScope> scope_;
    std::unique_ptr<app::CatalogueModel> model_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickView> view_;
    QQuickItem* root_ = nullptr;
    Clock::time_point lastSwap_;
    int swaps_ = 0;
    int profile_ = 0;
    double scrolled_ = 0;
};

std::unique_ptr<CatalogueBench> catalogueBench;

bool startBench()
{
    // The views' module is registered by the application library, which is loaded only when used.
    volatile auto keepTheViews = &app::openMediaPage;
    (void)keepTheViews;
    catalogueBench = std::make_unique<CatalogueBench>();
    return catalogueBench->open();
}

void firstPage(benchmark::State& state)
{
    for (auto _ : state) {
        const auto took = catalogueBench->showFresh();
        if (!took) {
            state.SkipWithError("the first page did not show within its wait");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*took).count());
    }
}

void scrollFrame(benchmark::State& state)
{
    for (auto _ : state) {
        const auto took = catalogueBench->scroll();
        if (!took) {
            state.SkipWithError("no frame within 5 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*took).count());
    }
}

void idleFrame(benchmark::State& state)
{
    for (auto _ : state) {
        const auto took = catalogueBench->idle();
        if (!took) {
            state.SkipWithError("no frame within 5 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*took).count());
    }
}
BENCHMARK(firstPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(20)
    ->ComputeStatistics("max", benchMax)
    ->ReportAggregatesOnly(true);
BENCHMARK(scrollFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(400)
    ->ComputeStatistics("max", benchMax)
    ->ComputeStatistics("p90", benchP90)->ReportAggregatesOnly(true);
BENCHMARK(idleFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(200)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    return bench::runWindowBenchmarks(argc, argv, {.start = startBench, .beforeExit = [] { catalogueBench.reset(); }});
}
