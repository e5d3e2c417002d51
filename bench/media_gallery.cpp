// What the image gallery of the media page costs with a large library: 2,000 photographs of 4000 × 3000 pixels
// (generated once into a folder kept between runs). "first frame" is the time from showing the gallery to its
// first frame on screen (the tiles laid out, their pictures decoding on the image reader's thread); the label
// also tells how long the visible pictures took to arrive. "scroll" is one frame of a scroll by 60 pixels, from
// the move to the frame on screen; "idle" a frame that changes nothing, the window's redraw floor the scroll frames
// stand on. "memory" goes three times through the whole grid, a page at a time with its pictures decoded, and
// counts the resident memory after the first frame and after each pass: it must stay under 400 MB, however often
// the grid is gone through. Budgets: first frame median 300 ms, worst 600 ms; scrolling median 16 ms, worst 50 ms.
// Run it by hand:
//   QSG_RENDER_LOOP=basic QT_QPA_UPDATE_IDLE_TIME=0 LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_media_gallery
// (one command line). SOREL_GALLERY_PICTURES names the folder of the generated pictures (default: in the
// temporary folder).
#include "app/controllers/media/media_page_model.h"
#include "bench/bench_support.h"
#include "bench/wait_for.h"
#include "bench/window_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QUrl>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <numeric>
#include <optional>

using namespace sorel;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPictures = 2000;

QString pictureFolder()
{
    const QString named = qEnvironmentVariable("SOREL_GALLERY_PICTURES");
    return named.isEmpty() ? QDir::temp().filePath(QStringLiteral("sorel-bench-gallery")) : named;
}

// A smooth picture with a few shapes, so that it compresses like a photograph rather than like a flat colour.
void makePicture(const QString& path, int n)
{
    if (QFileInfo(path).size() > 0)
        return;
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 4000, 3000);
    gradient.setColorAt(0, QColor::fromHsv((n * 37) % 360, 180, 200));
    gradient.setColorAt(1, QColor::fromHsv((n * 37 + 120) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 12; ++i) {
        painter.setBrush(QColor::fromHsv((n * 11 + i * 29) % 360, 150, 230, 140));
        painter.drawEllipse(QPoint((n * 131 + i * 577) % 4000, (n * 71 + i * 389) % 3000), 300 + i * 40, 220 + i * 30);
    }
    painter.end();
    image.save(path + QStringLiteral(".part"), "JPG", 85);
    QFile::rename(path + QStringLiteral(".part"), path);
}

QVariantList galleryRows()
{
    QDir().mkpath(pictureFolder());
    QList<int> numbers(kPictures);
    std::iota(numbers.begin(), numbers.end(), 0);
    const QDir folder(pictureFolder());
    // Two makers at a time: the machine is shared, and the pictures are made only once.
    QThreadPool makers;
    makers.setMaxThreadCount(2);
    QtConcurrent::blockingMap(&makers, numbers, [&folder](int n) {
        makePicture(folder.filePath(QStringLiteral("photo-%1.jpg").arg(n, 4, 10, QLatin1Char('0'))), n);
    });
    QVariantList rows;
    for (const int n : numbers) {
        const QString path = folder.filePath(QStringLiteral("photo-%1.jpg").arg(n, 4, 10, QLatin1Char('0')));
        QUrl url = QUrl::fromLocalFile(path);
        url.setQuery(QStringLiteral("v=1"));
        rows.append(QVariantMap{{QStringLiteral("path"), path},
                                {QStringLiteral("name"), QFileInfo(path).completeBaseName()},
                                {QStringLiteral("source"), url.toString()}});
    }
    return rows;
}

// The gallery over a stand-in of the page's state with the same properties.
const QByteArray kScene = R"(
import QtQuick
import LaSorel
Rectangle {
    id: root
    color: "#1F2428"
    property var rows: []
    property bool shown: false
    QtObject {
        id: appStandIn
        property int textRevision: 0
        function tr(text, revision, values) { return text }
    }
    QtObject {
        id: pageStandIn
        property var images: root.rows
        property int imageCount: root.rows.length
        property bool busy: false
        property string currentPath: ""
        property string imageFormats: "Formats : JPG."
        function useAsBackground(path) {}
    }
    Loader {
        anchors.fill: parent
        active: root.shown
        sourceComponent: MediaGallery { objectName: "gallery"; app: appStandIn; model: pageStandIn }
    }
}
)";

class Gallery {
public:
    bool open(const QVariantList& rows)
    {
        engine_ = std::make_unique<QQmlEngine>();
        engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view_ = std::make_unique<QQuickView>(engine_.get(), nullptr);
        view_->setResizeMode(QQuickView::SizeRootObjectToView);
        QQmlComponent component(engine_.get());
        component.setData(kScene, QUrl());
        if (!component.isReady()) {
            qCritical("%s", qPrintable(component.errorString()));
            return false;
        }
        root_ = qobject_cast<QQuickItem*>(component.createWithInitialProperties({{"rows", rows}}));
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

    // Shows the gallery: the time to its first frame, and to the visible pictures all decoded.
    std::optional<std::pair<Clock::duration, Clock::duration>> show()
    {
        root_->setProperty("shown", false);
        const int seen = swaps_;
        const Clock::time_point from = Clock::now();
        root_->setProperty("shown", true);
        if (!bench::waitFor([&] { return swaps_ > seen; }, 5000))
            return std::nullopt;
        const Clock::duration first = lastSwap_ - from;
        if (!bench::waitFor([&] { return visibleLoaded(); }, 30000))
            return std::nullopt;
        return std::pair{first, Clock::now() - from};
    }

    // A frame that changes nothing.
    std::optional<Clock::duration> idle()
    {
        const int seen = swaps_;
        const Clock::time_point from = Clock::now();
        view_->update();
        if (!bench::waitFor([&] { return swaps_ > seen; }, 5000))
            return std::nullopt;
        return lastSwap_ - from;
    }

    // From the top to the bottom of the grid a page at a time, each page's pictures decoded and drawn.
    bool pass()
    {
        QQuickItem* grid = gridItem();
        if (!grid)
            return false;
        const double most = grid->property("contentHeight").toDouble() - grid->height();
        for (double y = 0;; y = std::min(most, y + grid->height())) {
            grid->setProperty("contentY", y);
            const int seen = swaps_;
            // A page already in place draws no frame of its own.
            if (!bench::waitFor([&] { view_->update(); return visibleLoaded() && swaps_ > seen; }, 30000))
                return false;
            if (y >= most)
                break;
        }
        grid->setProperty("contentY", 0);
        scrolled_ = 0;
        return bench::waitFor([&] { return visibleLoaded(); }, 30000);
    }

    std::optional<Clock::duration> scroll()
    {
        QQuickItem* grid = gridItem();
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

    ~Gallery()
    {
        view_.reset();
        engine_.reset();
    }

private:
    // Delegates are items of the view's content, not its QObject children: walk the item tree.
    static void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found)
    {
        if (item->objectName() == name)
            found.append(item);
        for (QQuickItem* child : item->childItems())
            collect(child, name, found);
    }
    QQuickItem* gridItem() const
    {
        QList<QQuickItem*> found;
        collect(root_, QStringLiteral("galleryGrid"), found);
        return found.isEmpty() ? nullptr : found.front();
    }
    bool visibleLoaded() const
    {
        QQuickItem* grid = gridItem();
        if (!grid)
            return false;
        QList<QQuickItem*> pictures;
        collect(grid, QStringLiteral("picture"), pictures);
        const auto loading = [](QQuickItem* picture) { return picture->property("status").toInt() == 2; };
        return !pictures.isEmpty() && std::none_of(pictures.begin(), pictures.end(), loading);
    }

    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickView> view_;
    QQuickItem* root_ = nullptr;
    Clock::time_point lastSwap_;
    int swaps_ = 0;
    double scrolled_ = 0;
};

std::unique_ptr<Gallery> gallery;

bool startGallery()
{
    // The views' module is registered by the application library, which is loaded only when used.
    volatile auto keepTheViews = &app::openMediaPage;
    (void)keepTheViews;
    gallery = std::make_unique<Gallery>();
    return gallery->open(galleryRows());
}

void firstFrame(benchmark::State& state)
{
    double pictures = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto took = gallery->show();
        if (!took) {
            state.SkipWithError("the gallery did not show within its wait");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(took->first).count());
        pictures += std::chrono::duration<double, std::milli>(took->second).count();
        ++runs;
    }
    state.counters["visible_pictures_ms"] = runs > 0 ? pictures / runs : 0;
}

void idleFrame(benchmark::State& state)
{
    for (auto _ : state) {
        const auto took = gallery->idle();
        if (!took) {
            state.SkipWithError("no frame within 5 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*took).count());
    }
}

// The bound the gallery's process stays under, whatever the number of passes.
constexpr double kMemoryBoundMb = 400;

void memory(benchmark::State& state)
{
    for (auto _ : state) {
        const auto shown = gallery->show();
        if (!shown) {
            state.SkipWithError("the gallery did not show within its wait");
            break;
        }
        state.counters["rss_first_frame_mb"] = residentMb();
        const Clock::time_point from = Clock::now();
        for (int pass = 1; pass <= 3; ++pass) {
            if (!gallery->pass()) {
                state.SkipWithError("a page of the grid did not decode within its wait");
                return;
            }
            const double resident = residentMb();
            state.counters["rss_pass" + std::to_string(pass) + "_mb"] = resident;
            if (resident > kMemoryBoundMb)
                state.SetLabel("over the bound of 400 MB");
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - from).count());
    }
}

void scrollFrame(benchmark::State& state)
{
    for (auto _ : state) {
        const auto took = gallery->scroll();
        if (!took) {
            state.SkipWithError("no frame within 5 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*took).count());
    }
}

BENCHMARK(firstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(20)
    ->ComputeStatistics("max", benchMax)
    ->ReportAggregatesOnly(true);
BENCHMARK(scrollFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(400)
    ->ComputeStatistics("max", benchMax)
    ->ComputeStatistics("p90", benchP90)->ReportAggregatesOnly(true);
BENCHMARK(idleFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(200)
    ->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);
BENCHMARK(memory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return bench::runWindowBenchmarks(argc, argv, {.start = startGallery, .beforeExit = [] { gallery.reset(); }});
}
