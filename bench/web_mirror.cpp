// An operator's scroll reaching an output's copy of the projected page: the operator page scrolls (as a wheel
// would), its script reports it, the browser forwards it through projection control, and the output's own view
// of the page runs its scroll script until it stands at the same offset. Both views are real web views of one
// process on a local page; the hop between processes is left out.
#include "app/services/web/qt_web_engine.h"
#include "app/services/web/web_engine_module.h"
#include "app/services/web/web_view_host.h"
#include "bench/wait_for.h"
#include "bench/window_main.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/controllers/web/web_browser_controller.h"
#include "core/controllers/web/web_projection_mirror.h"
#include "core/models/web/projected_web.h"

#include "tests/core/web/web/web_fakes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace sorel;

// The outputs as the output window sees them: page descriptions go to the mirror, page events to the stream.
class MirrorOutputs : public OutputSync {
public:
    void sync(const ProjectionState&) override
    {
        if (!projection || !mirror || !projection->webPage())
            return;
        if (std::optional<ProjectedWeb> page = ProjectedWeb::fromJson(*projection->webPage()))
            mirror->setPage(*page);
    }
    void prepare() override {}
    void hideAll() override {}
    void sendWebEvent(const Json& event) override { WebMirror::instance().add(event); }
    const ProjectionController* projection = nullptr;
    WebProjectionMirror* mirror = nullptr;
};

struct Mirroring {
    QTemporaryDir folder;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickView> window;
    MirrorOutputs outputs;
    std::unique_ptr<ScreensController> screens;
    std::unique_ptr<ProjectionController> projection;
    std::shared_ptr<app::QtWebEngine> web;
    test::VirtualTime time;
    std::unique_ptr<WebBrowserController> controller;
    std::unique_ptr<WebProjectionMirror> mirror;
    QString page;
};
std::unique_ptr<Mirroring> mirroring;

// The view's value of `script`, waited for.
std::optional<Json> evaluate(WebView& view, const QString& script)
{
    std::optional<Json> value;
    bool answered = false;
    view.runScript(script, [&](std::optional<Json> result) {
        value = std::move(result);
        answered = true;
    });
    bench::waitFor([&] { return answered; }, 10'000);
    return value;
}

bool start()
{
    mirroring = std::make_unique<Mirroring>();
    Mirroring& m = *mirroring;
    QFile file(QDir(m.folder.path()).filePath(QStringLiteral("page.html")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray body = "<html><head><title>Page longue</title></head><body>";
    for (int i = 0; i < 600; ++i)
        body += "<p>Paragraphe " + QByteArray::number(i) + " d'une page locale, avec un peu de texte.</p>";
    file.write(body + "</body></html>");
    file.close();
    m.page = QUrl::fromLocalFile(file.fileName()).toString();

    m.engine = std::make_unique<QQmlEngine>();
    m.engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    m.window = std::make_unique<QQuickView>(m.engine.get(), nullptr);
    m.window->setResizeMode(QQuickView::SizeRootObjectToView);
    QQmlComponent component(m.engine.get());
    component.setData("import LaSorel\nWebViewHost { }", QUrl(QStringLiteral("file:///bench.qml")));
    auto* host = qobject_cast<app::WebViewHost*>(component.create());
    if (!host)
        return false;
    m.window->setContent(QUrl(), &component, host);
    m.window->resize(1280, 800);
    m.window->show();

    m.screens = std::make_unique<ScreensController>(nullptr, QStringLiteral("auto"));
    m.projection = std::make_unique<ProjectionController>(ProjectionSettings{}, m.outputs, [] { return true; },
                                                          m.screens.get());
    m.outputs.projection = m.projection.get();
    m.web = std::make_shared<app::QtWebEngine>(QDir(m.folder.path()).filePath(QStringLiteral("profil")), host);

    WebBrowserController::Dependencies dependencies;
    dependencies.engine = m.web;
    dependencies.projection = m.projection.get();
    dependencies.folder = m.folder.path();
    dependencies.connectivityHost = [] { return QStringLiteral("localhost"); };
    dependencies.makeTimer = m.time.factory();
    dependencies.now = m.time.clock();
    m.controller = std::make_unique<WebBrowserController>(std::move(dependencies));
    const QString page = m.page;
    m.controller->setOptions([page](WebBrowserOptions options) {
        options.home = page;
        options.muted = true;
        return options;
    });
    m.controller->attach();
    if (!bench::waitFor([] { return mirroring->controller->state().ready() && !mirroring->controller->state().loading()
                                    && mirroring->controller->state().title() == QStringLiteral("Page longue"); },
                        60'000))
        return false;
    m.controller->startProjection();

    // The output's view, shown beside the operator's in the same window.
    std::unique_ptr<WebView> made;
    bool done = false;
    m.web->createView([&](std::unique_ptr<WebView> view, WebViewFailure) {
        made = std::move(view);
        done = true;
    });
    if (!bench::waitFor([&] { return done; }, 60'000) || !made)
        return false;
    made->setVisible(true);
    m.mirror = std::make_unique<WebProjectionMirror>(*ProjectedWeb::fromJson(*m.projection->webPage()));
    m.outputs.mirror = m.mirror.get();
    m.mirror->setViewWidth(1280);
    m.mirror->attach(std::move(made));
    return bench::waitFor([] { return evaluate(*mirroring->mirror->view(), QStringLiteral("document.title"))
                                      == Json("Page longue"); },
                          60'000);
}

void counterPercentiles(benchmark::State& state, std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    if (samples.empty())
        return;
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["p90_ms"] = samples[std::min(samples.size() - 1, samples.size() * 9 / 10)];
    state.counters["worst_ms"] = samples.back();
}

void BM_OperatorScrollToOutputScroll(benchmark::State& state)
{
    WebView* operatorView = mirroring->controller->view();
    WebView* outputView = mirroring->mirror->view();
    if (!operatorView || !outputView) {
        state.SkipWithError("no views");
        return;
    }
    std::vector<double> samples;
    int step = 0;
    for (auto _ : state) {
        const int y = 40 * (1 + step++ % 150);
        QElapsedTimer clock;
        clock.start();
        operatorView->runScript(QStringLiteral("window.scrollTo(0, %1);").arg(y), {});
        const bool reached = bench::waitFor(
            [&] { return evaluate(*outputView, QStringLiteral("window.scrollY")) == Json(y); }, 5'000);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (!reached) {
            state.SkipWithError("the output did not scroll");
            return;
        }
        state.SetIterationTime(ms / 1000);
        samples.push_back(ms);
    }
    counterPercentiles(state, samples);
}
BENCHMARK(BM_OperatorScrollToOutputScroll)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    sorel::app::prepareWebEngine();
    const auto startWithSharedContext = [] {
        sorel::app::startSharedOpenGlContext();
        sorel::app::waitForSharedOpenGlContext();
        return start();
    };
    return sorel::bench::runWindowBenchmarks(argc, argv, {startWithSharedContext, [] { mirroring.reset(); }});
}
