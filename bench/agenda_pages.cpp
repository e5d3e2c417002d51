// What the operator waits for on the agenda and announcements pages:
// - formatKeystroke: one character typed into the verse format of the agenda settings with 300 agendas of 40
//   items, from the key press to the frame that shows the new example; the goal is 16 ms. "median_ms" and
//   "p90_ms" are that whole time; "key_median_ms" and "key_p90_ms" the handling of the key itself on the
//   interface thread (the settings published, the save asked for, the items' re-formatting handed to a worker);
//   the frame's share grows with the machine's load;
// - announcementsGrid: the announcements page with 300 announcements, from the page being made to the frame that
//   shows a picture in every tile on screen, with an empty thumbnail folder (cold) and then with the pictures
//   already made and kept in memory and on disk (warm); "page_ms" is the page's first frame, before the pictures.
// Run it by hand on a virtual display:
//   QSG_RENDER_LOOP=basic LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb QT_QUICK_CONTROLS_STYLE=Basic
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_agenda_pages
// (one command line).
#include "app/app/multi_window.h"
#include "app/controllers/agendas/agenda_settings_model.h"
#include "app/controllers/announcements/announcements_page_model.h"
#include "bench/bench_support.h"
#include "bench/wait_for.h"
#include "bench/window_main.h"
#include "core/controllers/agendas/agenda_controller.h"
#include "core/controllers/announcements/announcements_controller.h"
#include "core/controllers/announcements/announcements_page.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/services/agendas/agenda_store.h"
#include "core/services/projection/output_store.h"
#include "core/session/profile_session.h"
#include "core/session/projection_providers.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace sorel;

namespace {

using Clock = std::chrono::steady_clock;
using bench::findNamed;
using bench::waitFor;

// A window showing one page component whose `app` answers the page's model and passes texts through.
struct PageWindow {
    QQmlEngine engine;
    QQuickView view{&engine, nullptr};
    QQuickItem* root = nullptr;
    int swaps = 0;

    bool open()
    {
        app::MultiWindow::instance();
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.resize(1400, 1000);
        view.show();
        if (!waitFor([&] { return view.isExposed(); }, 20000))
            return false;
        QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [this] { ++swaps; });
        return true;
    }
    bool show(const QByteArray& qml, QObject* model)
    {
        delete root;
        root = nullptr;
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("file:///page.qml")));
        waitFor([&] { return !component.isLoading(); }, 20000);
        root = component.isReady() ? qobject_cast<QQuickItem*>(component.createWithInitialProperties(
                                         {{QStringLiteral("pageModel"), QVariant::fromValue(model)}}))
                                   : nullptr;
        if (!root) {
            qWarning().noquote() << component.errorString();
            return false;
        }
        root->setSize(view.size());
        root->setParentItem(view.contentItem());
        return true;
    }
    bool nextFrame()
    {
        const int seen = swaps;
        return waitFor([&] { return swaps > seen; }, 20000);
    }
    ~PageWindow() { delete root; }
};

const char* const settingsQml = R"(
import QtQuick
import LaSorel
Item {
    property var pageModel
    AgendaSettingsPage {
        width: parent.width
        app: QtObject {
            property int textRevision: 0
            function tr(text) { return text }
            function openPage(name) { return pageModel }
        }
    }
})";

void formatKeystroke(benchmark::State& state)
{
    QTemporaryDir folder;
    AgendaStore store(folder.filePath(QStringLiteral("agendas")));
    auto agendas = std::make_shared<AgendaController>(&store, nullptr);
    agendas->replaceAll(benchAgendas(), AgendaSettings());
    ProviderScope scope({agendaControllerProvider().overrideWithValue(agendas)});
    app::AgendaSettingsModel model(&scope);
    PageWindow window;
    if (!window.open() || !window.show(settingsQml, &model)) {
        state.SkipWithError("the settings page could not be shown");
        return;
    }
    QQuickItem* field = findNamed(window.root, QStringLiteral("format:verset"));
    QQuickItem* example = findNamed(window.root, QStringLiteral("example:verset"));
    if (!field || !example || !window.nextFrame()) {
        state.SkipWithError("the verse format field is missing");
        return;
    }
    field->forceActiveFocus();
    field->setProperty("cursorPosition", field->property("text").toString().size());
    int n = 0;
    std::vector<double> keystrokes;
    std::vector<double> handling;
    for (auto _ : state) {
        const QString before = example->property("text").toString();
        const Clock::time_point from = Clock::now();
        const bool typing = ++n % 2;
        QKeyEvent press(QEvent::KeyPress, typing ? Qt::Key_Period : Qt::Key_Backspace, Qt::NoModifier,
                        typing ? QStringLiteral(".") : QString());
        QKeyEvent release(QEvent::KeyRelease, typing ? Qt::Key_Period : Qt::Key_Backspace, Qt::NoModifier,
                          typing ? QStringLiteral(".") : QString());
        QCoreApplication::sendEvent(&window.view, &press);
        QCoreApplication::sendEvent(&window.view, &release);
        handling.push_back(std::chrono::duration<double, std::milli>(Clock::now() - from).count());
        const int seen = window.swaps;
        if (!waitFor([&] { return example->property("text").toString() != before && window.swaps > seen; }, 20000)) {
            state.SkipWithError("the example did not change");
            break;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - from).count();
        state.SetIterationTime(seconds);
        keystrokes.push_back(seconds * 1000);
        // The write runs on workers; it is let finish outside the measured time.
        waitFor([&] { return !store.writing(); }, 20000);
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    if (!keystrokes.empty()) {
        state.counters["median_ms"] = median(keystrokes);
        state.counters["p90_ms"] = benchP90(keystrokes);
        state.counters["key_median_ms"] = median(handling);
        state.counters["key_p90_ms"] = benchP90(handling);
    }
}

const char* const announcementsQml = R"(
import QtQuick
import LaSorel
Item {
    property var pageModel
    AnnouncementsView {
        anchors.fill: parent
        app: QtObject {
            property int textRevision: 0
            function tr(text) { return text }
            function openPage(name) { return pageModel }
        }
    }
})";

int picturedTiles(QQuickItem* item, int& shown)
{
    int pictured = 0;
    if (item->objectName().startsWith(QLatin1String("thumbnail:")) && item->isVisible()) {
        ++shown;
        pictured += item->property("hasPicture").toBool();
    }
    for (QQuickItem* child : item->childItems())
        pictured += picturedTiles(child, shown);
    return pictured;
}

void announcementsGrid(benchmark::State& state)
{
    static QTemporaryDir folder;
    auto outputs = std::make_shared<OutputStore>(folder.path());
    auto announcements = std::make_shared<AnnouncementsController>(nullptr);
    // Made once: a new announcement gets new element ids, so announcements made again for each run would be other
    // templates, whose pictures no cache holds.
    static const std::vector<SlideTemplate> items = [] {
        std::vector<SlideTemplate> made;
        for (int i = 0; i < 300; ++i) {
            SlideTemplate announcement = newAnnouncement(QString(), {QStringLiteral("Annonce %1").arg(i + 1),
                QStringLiteral("Fond"), QStringLiteral("Réunion %1 à 19 h").arg(i + 1)});
            announcement.id = QStringLiteral("annonce%1").arg(i);
            made.push_back(announcement);
        }
        return made;
    }();
    announcements->replaceAll(items, {});
    SilentOutputs sync;
    auto projection = std::make_shared<ProjectionController>(ProjectionSettings{}, sync, [] { return true; });
    ProviderScope scope({announcementsControllerProvider().overrideWithValue(announcements),
                         outputStoreProvider().overrideWithValue(outputs),
                         projectionControllerProvider().overrideWithValue(projection)});
    app::AnnouncementsPageMemory memory;
    // One window for every run, as the page is shown again in the same window.
    // Kept to the end of the process, like the main window.
    static PageWindow* shared = nullptr;
    if (!shared) {
        shared = new PageWindow;
        if (!shared->open()) {
            state.SkipWithError("the window was not shown");
            return;
        }
    }
    PageWindow& window = *shared;
    for (auto _ : state) {
        app::AnnouncementsPageModel model(&scope, nullptr, &memory);
        const Clock::time_point from = Clock::now();
        if (!window.show(announcementsQml, &model)) {
            state.SkipWithError("the announcements page could not be shown");
            break;
        }
        window.nextFrame();
        const double page = std::chrono::duration<double, std::milli>(Clock::now() - from).count();
        // How many of the tiles on screen already had their picture in that first frame.
        int shownAtFirst = 0;
        state.counters["pictured_at_first_frame"] = picturedTiles(window.root, shownAtFirst);
        state.counters["tiles"] = shownAtFirst;
        int seen = -1;
        const bool drawn = waitFor([&] {
            int shown = 0;
            if (seen < 0 && picturedTiles(window.root, shown) == shown && shown > 0)
                seen = window.swaps;
            return seen >= 0 && window.swaps > seen;
        }, 60000);
        if (!drawn) {
            state.SkipWithError("the thumbnails were not drawn within 60 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - from).count());
        // The page's first frame, before the pictures.
        state.counters["page_ms"] = page;
        delete window.root;
        window.root = nullptr;
    }
}

BENCHMARK(formatKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
// The first run finds no thumbnail; the next ones take them from the cache the first one filled.
BENCHMARK(announcementsGrid)->Name("announcementsGrid/cold")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(announcementsGrid)->Name("announcementsGrid/warm")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runWindowBenchmarks(argc, argv);
}
