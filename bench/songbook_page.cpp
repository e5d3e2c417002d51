// What the operator waits for on the songbook page:
// - openBookToList: a book of 3,000 songs read from disk, decoded, listed and labelled, from the page's controller
//   being made to the songs list holding every row;
// - thirtySlidePictures: the slide pictures of a 30-slide song, each one drawn by the output screen view laid out
//   on a 1920 x 1080 canvas, from the column being made to the first frame that shows all of them; the resident
//   memory the column adds is reported as "rss_mb" (median and 90th percentile over the repetitions).
// Run it by hand on a virtual display:
//   QSG_RENDER_LOOP=basic LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb QT_QUICK_CONTROLS_STYLE=Basic
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_songbook_page
// (one command line).
#include "app/app/multi_window.h"
#include "bench/bench_support.h"
#include "bench/wait_for.h"
#include "bench/window_main.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/songbooks/songbook_controller.h"
#include "core/controllers/songbooks/songbook_page_model.h"
#include "core/models/songbooks/video_psalm.h"
#include "core/services/songbooks/songbook_store.h"

#include <QCoroTask>
#include <QDebug>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace sorel;

namespace {

using Clock = std::chrono::steady_clock;
using bench::waitFor;

// `songs` songs of four four-line verses; the first song has `firstBlocks` blocks.
QByteArray benchBook(int songs, int firstBlocks)
{
    Json list = Json::array();
    for (int n = 1; n <= songs; ++n) {
        Json verses = Json::array();
        const int blocks = n == 1 ? firstBlocks : 4;
        for (int v = 1; v <= blocks; ++v) {
            QStringList lines;
            for (int l = 0; l < 4; ++l)
                lines << QStringLiteral("Que ta grâce éclaire mon chemin, ligne %1 du bloc %2").arg(l + 1).arg(v);
            verses.push_back(Json{{"ID", v}, {"Text", lines.join(u'\n').toStdString()}});
        }
        list.push_back(Json{{"ID", n}, {"Guid", QStringLiteral("chant-%1").arg(n).toStdString()},
                            {"Text", QStringLiteral("Cantique %1 de louange").arg(n).toStdString()},
                            {"Verses", std::move(verses)}});
    }
    return VideoPsalm::encodeBytes(Json{{"Text", "Grand recueil"}, {"Songs", std::move(list)}});
}

struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<SongbookStore> store = std::make_shared<SongbookStore>(dir.filePath(QStringLiteral("songbooks")));
    SilentOutputs outputs;
    std::shared_ptr<ProjectionController> projection =
        std::make_shared<ProjectionController>(ProjectionSettings{}, outputs, [] { return true; });

    bool install(int songs, int firstBlocks)
    {
        SongbookStore::InstallOptions options;
        options.category = QStringLiteral("cantiques");
        bool done = false;
        auto body = [&]() -> QCoro::Task<> {
            co_await store->install(QStringLiteral("grand"), benchBook(songs, firstBlocks), options);
            done = true;
        };
        QCoro::Task<> installing = body();
        return waitFor([&] { return done; }, 60000);
    }
    std::unique_ptr<SongbookPageModel> page(std::shared_ptr<SongbookController>& songbook, int rows)
    {
        songbook = std::make_shared<SongbookController>(QStringLiteral("cantiques"), store, nullptr);
        auto model = std::make_unique<SongbookPageModel>(songbook, projection);
        if (!waitFor([&] { return model->songs()->rowCount() == rows; }, 60000))
            return nullptr;
        return model;
    }
};

int picturesBelow(QQuickItem* item)
{
    int count = item->objectName() == QLatin1String("slidePicture") && item->property("drawn").toBool() ? 1 : 0;
    for (QQuickItem* child : item->childItems())
        count += picturesBelow(child);
    return count;
}

void openBookToList(benchmark::State& state)
{
    Fixture fixture;
    if (!fixture.install(3000, 4)) {
        state.SkipWithError("the book could not be installed");
        return;
    }
    for (auto _ : state) {
        const Clock::time_point from = Clock::now();
        std::shared_ptr<SongbookController> songbook;
        std::unique_ptr<SongbookPageModel> model = fixture.page(songbook, 3000);
        if (!model) {
            state.SkipWithError("the list was not filled within 60 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - from).count());
    }
}

const char* const slidesColumnQml = R"(
import QtQuick
import LaSorel
Item {
    property var page
    SlidesColumn {
        anchors.fill: parent
        page: parent.page
        app: QtObject { property int textRevision: 0; function tr(text) { return text } }
    }
})";

void thirtySlidePictures(benchmark::State& state)
{
    Fixture fixture;
    if (!fixture.install(1, 30)) {
        state.SkipWithError("the book could not be installed");
        return;
    }
    std::shared_ptr<SongbookController> songbook;
    std::unique_ptr<SongbookPageModel> model = fixture.page(songbook, 1);
    if (!model || model->slideCount() != 30) {
        state.SkipWithError("the song does not have 30 slides");
        return;
    }
    // The views come with the application library, loaded once one of its symbols is used.
    app::MultiWindow::instance();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQuickView view(&engine, nullptr);
    view.resize(260, 30 * 150);
    view.show();
    if (!waitFor([&] { return view.isExposed(); }, 20000)) {
        state.SkipWithError("the window was not shown");
        return;
    }
    int swaps = 0;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] { ++swaps; });
    for (auto _ : state) {
        const double before = residentMb();
        const Clock::time_point from = Clock::now();
        QQmlComponent component(&engine);
        component.setData(slidesColumnQml, QUrl(QStringLiteral("file:///slides.qml")));
        waitFor([&] { return !component.isLoading(); }, 20000);
        // A component with errors is not ready, and creating it then would crash.
        auto* root = component.isReady() ? qobject_cast<QQuickItem*>(component.createWithInitialProperties(
                                               {{QStringLiteral("page"), QVariant::fromValue<QObject*>(model.get())}}))
                                         : nullptr;
        if (!root) {
            qWarning().noquote() << component.errorString();
            state.SkipWithError("the slides column could not be made");
            break;
        }
        root->setSize(view.size());
        root->setParentItem(view.contentItem());
        int seen = -1;
        // Every picture taken, then the frame that shows them.
        const bool drawn = waitFor([&] {
            if (seen < 0 && picturesBelow(root) == 30)
                seen = swaps;
            return seen >= 0 && swaps > seen;
        }, 20000);
        if (!drawn) {
            state.SkipWithError("the pictures were not drawn within 20 s");
            delete root;
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - from).count());
        state.counters[QStringLiteral("rss_mb").toStdString()] = residentMb() - before;
        delete root;
        waitFor([] { return false; }, 50);
    }
}

BENCHMARK(openBookToList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(thirtySlidePictures)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10)
    ->ComputeStatistics("p90", benchP90)->DisplayAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runWindowBenchmarks(argc, argv);
}
