// The template list of the editor in the real main window: 300 templates in 25 folders of 12, each template a
// title, a text and two shapes. Timed to the frame that shows the result: the list built on opening the page with
// an empty thumbnail cache (first) and again with the cache filled (warm), one keystroke in the search field, and
// the frames drawn while a theme of 200 MB of videos is exported (each repetition is one frame; the work runs on
// a worker). "idle" is a frame of the same window that changes nothing: the redraw floor the keystroke and the
// export's frames stand on. Goals: warm build 200 ms, keystroke 16 ms, no frame over 50 ms during the export.
// Run it by hand on a virtual display:
//   QT_QPA_UPDATE_IDLE_TIME=0 LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb QT_QUICK_CONTROLS_STYLE=Basic
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_template_list
// (one command line).
#include "app/app/la_sorel_app.h"
#include "app/controllers/templates/template_list_page_model.h"
#include "bench/bench_support.h"
#include "bench/main_window_bench.h"
#include "bench/wait_for.h"
#include "bench/window_main.h"
#include "core/app/router.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/controllers/templates/new_element.h"
#include "core/session/profile_host.h"
#include "core/session/projection_providers.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

using namespace sorel;

namespace {

using Clock = std::chrono::steady_clock;
using bench::findNamed;
using bench::waitFor;

SlideTemplate listed(int n)
{
    SlideTemplate t;
    t.id = QStringLiteral("t%1").arg(n, 3, 10, QLatin1Char('0'));
    t.name = QStringLiteral("Modèle %1 de l'Église").arg(n);
    t.folder = QStringLiteral("Dossier %1").arg(n / 12 + 1);
    TemplateElement box = newElement(ElementType::rect, true);
    box.rect = QRectF(100, 700, 1720, 300);
    t.elements.push_back(box);
    TemplateElement circle = newElement(ElementType::ellipse);
    circle.rect = QRectF(120, 720, 200, 200);
    t.elements.push_back(circle);
    TemplateElement title = newElement(ElementType::text);
    title.text = QStringLiteral("{titre}");
    title.rect = QRectF(360, 720, 1400, 100);
    t.elements.push_back(title);
    TemplateElement text = newElement(ElementType::text);
    text.text = QStringLiteral("Louez l'Éternel %1").arg(n);
    text.rect = QRectF(360, 840, 1400, 120);
    t.elements.push_back(text);
    return t;
}

class ListWindow : public bench::MainWindowBench {
public:
    bool open()
    {
        if (!data_.isValid())
            return failed("no data folder");
        if (!startMainWindow())
            return false;
        const auto screens = application_->profileHost()->scope()->read(screensControllerProvider());
        std::vector<SlideTemplate> all = screens->state().templates;
        for (int n = 0; n < 300; ++n)
            all.push_back(listed(n));
        screens->replaceTemplates(all);
        return true;
    }

    // The editor page opened from another page, to the frame that shows its list; the list model once there.
    std::optional<Clock::duration> openList()
    {
        Router* router = application_->shell()->router();
        router->go(QStringLiteral("/annonces"));
        if (!waitFor([&] { return !findNamed(window_->contentItem(), QStringLiteral("templateList")); }, 30000))
            return std::nullopt;
        frameAfter(window_);
        const Clock::time_point from = Clock::now();
        router->go(QStringLiteral("/modeles"));
        // The rows are there once the view holds all 300 templates' folders (the tiles below the fold are not made).
        if (!waitFor([&] {
                QQuickItem* rows = findNamed(window_->contentItem(), QStringLiteral("templateRows"));
                return list() && rows && rows->property("count").toInt() > 25;
            }, 30000))
            return std::nullopt;
        const auto frame = frameAfter(window_);
        if (!frame)
            return std::nullopt;
        return Clock::now() - from;
    }

    app::TemplateListPageModel* list() const
    {
        QQuickItem* view = findNamed(window_->contentItem(), QStringLiteral("templateList"));
        return view ? qobject_cast<app::TemplateListPageModel*>(view->property("model").value<QObject*>()) : nullptr;
    }

    void dropThumbnails()
    {
        if (app::TemplateListPageModel* model = list())
            QDir(model->thumbnails()).removeRecursively();
    }

    // One more letter typed, or the search emptied after eight.
    std::optional<Clock::duration> keystroke()
    {
        // Run alone, the case opens the page first.
        if (!list() && !openList())
            return std::nullopt;
        app::TemplateListPageModel* model = list();
        if (!model)
            return std::nullopt;
        const QString typed = model->search().size() >= 8 ? QString() : model->search() + QStringLiteral("eglise 1 ").at(model->search().size());
        return frameAfter(window_, [&] { model->setSearch(typed); });
    }

    // Four 50 MB videos in the first folder's templates, exported as one theme.
    bool startExport()
    {
        app::TemplateListPageModel* model = list();
        if (!model)
            return false;
        const auto screens = application_->profileHost()->scope()->read(screensControllerProvider());
        for (int n = 0; n < 4; ++n) {
            const QString path = QDir(data_.path()).filePath(QStringLiteral("clip%1.mp4").arg(n));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return false;
            QByteArray chunk(1 << 20, Qt::Uninitialized);
            for (int mb = 0; mb < 50; ++mb) {
                QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
                file.write(chunk);
            }
            SlideTemplate t = listed(n);
            TemplateElement video = newElement(ElementType::video);
            video.imagePath = path;
            t.elements.push_back(video);
            screens->saveTemplate(t);
        }
        // The saves are stored and drawn before the export starts, so that its frames time the export alone.
        settle();
        QObject::connect(model, &app::TemplateListPageModel::saveAsked, model,
                         [this, model] { model->writeTheme(QDir(data_.path()).filePath(QStringLiteral("theme"))); });
        exported_ = false;
        QObject::connect(model, &app::TemplateListPageModel::exported, model, [this] { exported_ = true; });
        model->exportFolder(QStringLiteral("Dossier 1"));
        return model->exporting();
    }
    bool exported() const { return exported_; }

    // Frames until five in a row cost the main thread under 2 ms each (at most 200 frames).
    void settle()
    {
        const auto threadMs = [] {
            timespec now{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
            return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
        };
        for (int frames = 0, quiet = 0; frames < 200 && quiet < 5; ++frames) {
            const double before = threadMs();
            if (!frameAfter(window_))
                return;
            quiet = threadMs() - before < 2 ? quiet + 1 : 0;
        }
    }
    std::optional<Clock::duration> frame() { return frameAfter(window_); }

private:
    bool exported_ = false;
};

bench::SharedWindow<ListWindow> current;

void timeOnce(benchmark::State& state, const std::function<std::optional<Clock::duration>(ListWindow&)>& run)
{
    bench::timeSteps(state, current, run, "the window did not come up", "not drawn in time");
}

void firstBuild(benchmark::State& state)
{
    timeOnce(state, [](ListWindow& w) {
        w.dropThumbnails();
        return w.openList();
    });
}
void warmBuild(benchmark::State& state)
{
    timeOnce(state, [](ListWindow& w) { return w.openList(); });
}
void searchKeystroke(benchmark::State& state)
{
    timeOnce(state, [](ListWindow& w) { return w.keystroke(); });
}
void idleFrame(benchmark::State& state)
{
    timeOnce(state, [](ListWindow& w) { return w.frame(); });
}
// Each repetition is one frame drawn while the export runs; the last ones may come after it ended.
void frameDuringExport(benchmark::State& state)
{
    ListWindow* window = current.get();
    static bool started = false;
    if (window && !started) {
        started = true;
        if (!window->list())
            window->openList();
        if (!window->startExport()) {
            state.SkipWithError("the export did not start");
            return;
        }
    }
    timeOnce(state, [](ListWindow& w) { return w.frame(); });
    if (window && window->exported() && state.thread_index() == 0)
        state.counters["export_ended"] = 1;
}

BENCHMARK(firstBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)
    ->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);
BENCHMARK(warmBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10)
    ->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);
BENCHMARK(searchKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(60)
    ->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);
BENCHMARK(idleFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(60)
    ->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);
BENCHMARK(frameDuringExport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(200)
    ->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runWindowBenchmarks(argc, argv, {.start = {}, .beforeExit = [] { current.release(); }});
}
