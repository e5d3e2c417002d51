// The browser's tabs on the real web engine: waking a sleeping tab on a local page until its first frame is
// drawn, and the memory of fifteen tabs of which twelve sleep (this process and the engine's processes).
#include "app/services/web/qt_web_engine.h"
#include "app/services/web/web_engine_module.h"
#include "app/services/web/web_view_host.h"
#include "bench/wait_for.h"
#include "bench/window_main.h"
#include "core/controllers/web/web_browser_controller.h"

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

struct Browser {
    QTemporaryDir folder;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickView> window;
    test::VirtualTime time;
    std::unique_ptr<WebBrowserController> controller;
    QString page;
};
std::unique_ptr<Browser> browser;

bool start()
{
    browser = std::make_unique<Browser>();
    Browser& b = *browser;
    QFile file(QDir(b.folder.path()).filePath(QStringLiteral("page.html")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray body = "<html><head><title>Page locale</title></head><body>";
    for (int i = 0; i < 200; ++i)
        body += "<p>Paragraphe " + QByteArray::number(i) + " d'une page locale, avec un peu de texte.</p>";
    file.write(body + "</body></html>");
    file.close();
    b.page = QUrl::fromLocalFile(file.fileName()).toString();

    b.engine = std::make_unique<QQmlEngine>();
    b.engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    b.window = std::make_unique<QQuickView>(b.engine.get(), nullptr);
    b.window->setResizeMode(QQuickView::SizeRootObjectToView);
    QQmlComponent component(b.engine.get());
    component.setData("import LaSorel\nWebViewHost { }", QUrl(QStringLiteral("file:///bench.qml")));
    auto* host = qobject_cast<app::WebViewHost*>(component.create());
    if (!host)
        return false;
    b.window->setContent(QUrl(), &component, host);
    b.window->resize(1280, 800);
    b.window->show();

    WebBrowserController::Dependencies dependencies;
    dependencies.engine = std::make_shared<app::QtWebEngine>(QDir(b.folder.path()).filePath(QStringLiteral("profil")), host);
    dependencies.folder = b.folder.path();
    dependencies.connectivityHost = [] { return QStringLiteral("localhost"); };
    dependencies.makeTimer = b.time.factory();
    dependencies.now = b.time.clock();
    b.controller = std::make_unique<WebBrowserController>(std::move(dependencies));
    const QString page = b.page;
    // Tabs fall asleep after the shortest idle time, so that each run waits two minutes of virtual time.
    b.controller->setOptions([page](WebBrowserOptions options) {
        options.home = page;
        options.sleepMinutes = 1;
        return options;
    });
    b.controller->attach();
    return bench::waitFor([] { return browser->controller->state().ready() && !browser->controller->state().loading(); },
                          60'000);
}

bool loaded(const WebTabInfo* tab)
{
    return tab && tab->ready && !tab->loading && tab->title == QStringLiteral("Page locale");
}

// Puts tabs to sleep a minute of virtual time at a go until `asleep` of them sleep.
bool sleepUntil(int asleep)
{
    WebBrowserController& controller = *browser->controller;
    const auto sleeping = [&controller] {
        return int(std::count_if(controller.state().tabs.begin(), controller.state().tabs.end(),
                                 [](const WebTabInfo& tab) { return tab.sleeping; }));
    };
    for (int minute = 0; minute < 120 && sleeping() < asleep; ++minute) {
        browser->time.advance(60'000);
        const int goal = sleeping() + 1;
        bench::waitFor([&] { return sleeping() >= goal; }, 3'000);
    }
    return sleeping() >= asleep;
}

// The resident memory of this process and of every process it started, in MiB.
double residentMiB()
{
    std::vector<qint64> pids{QCoreApplication::applicationPid()};
    double kib = 0;
    for (std::size_t i = 0; i < pids.size(); ++i) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pids[i]));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmRSS:"))
                    kib += line.mid(6).trimmed().split(' ').value(0).toDouble();
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pids[i]));
        if (children.open(QIODevice::ReadOnly))
            for (const QByteArray& child : children.readAll().split(' '))
                if (!child.trimmed().isEmpty())
                    pids.push_back(child.trimmed().toLongLong());
    }
    return kib / 1024;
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

void BM_WakeSleepingTab(benchmark::State& state)
{
    WebBrowserController& controller = *browser->controller;
    if (controller.state().tabs.size() < 2) {
        controller.newTab();
        bench::waitFor([&] { return loaded(controller.state().active()); }, 60'000);
    }
    std::vector<double> samples;
    for (auto _ : state) {
        // The other tab goes to the panel; this one falls asleep.
        const int sleeper = controller.state().activeId.value_or(0);
        const int other = controller.state().tabs.at(0).id == sleeper ? controller.state().tabs.at(1).id
                                                                       : controller.state().tabs.at(0).id;
        controller.selectTab(other);
        bench::waitFor([&] { return loaded(controller.state().active()); }, 60'000);
        if (!sleepUntil(1)) {
            state.SkipWithError("the tab did not fall asleep");
            return;
        }
        bool swapped = false;
        const auto connection = QObject::connect(browser->window.get(), &QQuickWindow::frameSwapped, [&] {
            swapped = loaded(controller.state().tab(sleeper));
        });
        QElapsedTimer clock;
        clock.start();
        controller.selectTab(sleeper);
        const bool woke = bench::waitFor([&] { return swapped; }, 10'000);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        QObject::disconnect(connection);
        if (!woke) {
            state.SkipWithError("the tab did not draw its page");
            return;
        }
        state.SetIterationTime(ms / 1000);
        samples.push_back(ms);
    }
    counterPercentiles(state, samples);
}
BENCHMARK(BM_WakeSleepingTab)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_FifteenTabsTwelveAsleep(benchmark::State& state)
{
    WebBrowserController& controller = *browser->controller;
    for (auto _ : state) {
        while (controller.state().tabs.size() < 15) {
            controller.newTab();
            bench::waitFor([&] { return loaded(controller.state().active()); }, 60'000);
            browser->time.advance(1);
        }
        state.counters["awake_mib"] = residentMiB();
        if (!sleepUntil(12)) {
            state.SkipWithError("twelve tabs did not fall asleep");
            return;
        }
        state.counters["asleep_mib"] = residentMiB();
    }
}
BENCHMARK(BM_FifteenTabsTwelveAsleep)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    sorel::app::prepareWebEngine();
    const auto startWithSharedContext = [] {
        sorel::app::startSharedOpenGlContext();
        sorel::app::waitForSharedOpenGlContext();
        return start();
    };
    return sorel::bench::runWindowBenchmarks(argc, argv, {startWithSharedContext, [] { browser.reset(); }});
}
