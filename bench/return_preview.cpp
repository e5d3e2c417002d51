// What the return preview costs the main window: frames of a main window whose page moves by one pixel per frame,
// without the preview and with the docked preview of a live projection whose verse changes (with a 400 ms fade)
// every 20 frames. Each repetition is one frame, from the change to the frame on screen (polish, scene graph
// synchronisation, rendering and the swap, all on the user-interface thread); the preview's own clock is capped
// at 20 frames a second. The difference of the two cases is what the preview adds per main-window frame. Run it
// by hand, in the GUI thread's render loop, without the idle time the platform waits between frames:
//   QSG_RENDER_LOOP=basic QT_QPA_UPDATE_IDLE_TIME=0 LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_return_preview
// (one command line).
#include "app/controllers/projection/return_preview_model.h"
#include "bench/bench_support.h"
#include "bench/wait_for.h"
#include "bench/window_main.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/services/interface_state/interface_state.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

using namespace sorel;

namespace {

using Clock = std::chrono::steady_clock;

// The main window alone is measured: nothing reaches an output window.
class NoOutputs : public OutputSync {
public:
    void sync(const ProjectionState&) override {}
    void prepare() override {}
    void hideAll() override {}
};

const QByteArray kScene = R"(
import QtQuick
import LaSorel
Rectangle {
    id: root
    color: "#1F2428"
    property var preview
    property bool withPreview: false
    property real shift: 0
    // The page: a column of text rows that moves by one pixel per frame.
    Column {
        objectName: "page"
        x: 24 + root.shift % 40
        y: 24
        spacing: 6
        Repeater {
            model: 30
            Text { text: "Ligne de la page " + index + " : et la parole dit lumière au peuple"; color: "white"; font.pixelSize: 16 }
        }
    }
    QtObject {
        id: appStandIn
        property int textRevision: 0
        function tr(text, revision, values) { return text }
    }
    Loader {
        active: root.withPreview
        x: root.width - 16 - 480
        y: root.height - 16 - 270 - 94
        width: 480
        height: 270 + 94
        sourceComponent: ReturnWindow { model: root.preview; app: appStandIn }
    }
}
)";

ProjectedContent verse(int n)
{
    ProjectedContent c;
    c.layer = ProjectionLayer::bible;
    c.key = QStringLiteral("verset-") + QString::number(n);
    c.title = QStringLiteral("Jean 3:") + QString::number(n);
    c.bands.push_back(ProjectedBand{QStringLiteral("fr"),
        n % 2 ? QStringLiteral("Car Dieu a tant aimé le monde qu'il a donné son Fils unique")
              : QStringLiteral("Dieu n'a pas envoyé son Fils dans le monde pour juger le monde"),
        false, {}, false});
    return c;
}

class MainWindow {
public:
    bool show(bool withPreview)
    {
        ProjectionSettings settings;
        settings.animation = ProjectionAnimation::fade;
        settings.durationSec = 0.4;
        screens_ = std::make_unique<ScreensController>(nullptr, QStringLiteral("auto"));
        projection_ = std::make_unique<ProjectionController>(settings, outputs_, [] { return true; }, screens_.get());
        returnWindow_ = std::make_unique<ReturnWindowController>();
        preview_ = std::make_unique<app::ReturnPreviewModel>(projection_.get(), screens_.get(), returnWindow_.get());
        projection_->show(verse(0));
        projection_->start();

        engine_ = std::make_unique<QQmlEngine>();
        engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view_ = std::make_unique<QQuickView>(engine_.get(), nullptr);
        view_->setResizeMode(QQuickView::SizeRootObjectToView);
        QQmlComponent component(engine_.get());
        component.setData(kScene, QUrl());
        root_ = qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{"preview", QVariant::fromValue<QObject*>(preview_.get())}, {"withPreview", withPreview}}));
        if (!root_)
            return false;
        view_->setContent(QUrl(), &component, root_);
        view_->resize(1280, 800);
        QObject::connect(view_.get(), &QQuickWindow::frameSwapped, [this] {
            lastSwap_ = Clock::now();
            ++swaps_;
        });
        view_->show();
        // Nothing moves by itself here: each look asks for another frame.
        return bench::waitFor([&] {
            view_->update();
            return view_->isExposed() && swaps_ > 2;
        }, 20000);
    }

    std::optional<Clock::duration> nextFrame()
    {
        if (++frames_ % 20 == 0)
            projection_->show(verse(frames_ / 20));
        const int seen = swaps_;
        const Clock::time_point from = Clock::now();
        root_->setProperty("shift", frames_);
        view_->update();
        if (!bench::waitFor([&] { return swaps_ > seen; }, 5000))
            return std::nullopt;
        return lastSwap_ - from;
    }

    ~MainWindow()
    {
        view_.reset();
        engine_.reset();
        preview_.reset();
    }

private:
    NoOutputs outputs_;
    std::unique_ptr<ScreensController> screens_;
    std::unique_ptr<ProjectionController> projection_;
    std::unique_ptr<ReturnWindowController> returnWindow_;
    std::unique_ptr<app::ReturnPreviewModel> preview_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickView> view_;
    QQuickItem* root_ = nullptr;
    Clock::time_point lastSwap_;
    int swaps_ = 0;
    int frames_ = 0;
};

std::unique_ptr<MainWindow> current;
std::optional<bool> currentWithPreview;

void mainWindowFrame(benchmark::State& state)
{
    const bool withPreview = state.range(0) != 0;
    if (currentWithPreview != withPreview || !current) {
        current.reset();
        current = std::make_unique<MainWindow>();
        currentWithPreview = withPreview;
        if (!current->show(withPreview))
            current.reset();
    }
    if (!current) {
        state.SkipWithError("the main window did not come up");
        return;
    }
    for (auto _ : state) {
        const auto took = current->nextFrame();
        if (!took) {
            state.SkipWithError("no frame within 5 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*took).count());
    }
    state.SetLabel(withPreview ? "with the docked preview" : "without the preview");
}

BENCHMARK(mainWindowFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)
    ->Repetitions(400)->ComputeStatistics("p90", benchP90)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    return bench::runWindowBenchmarks(argc, argv, {.start = {}, .beforeExit = [] { current.reset(); }});
}
