// Keystroke to frame while cells are typed in place: the editor's grid of the last four systems of a score, each
// with its editing layer, in a real window, and 200 characters typed into the note cells of the last system (a
// note letter, an octave mark, then a colon that moves to the next beat and opens a new cell editor). Each
// repetition is one key event, from its delivery until the next frame is swapped (the write through the
// controller, the repaint of the one system typed in, the editor moved and the frame drawn). Two scores: a hymn of
// 4 voices and 64 measures, and an anthem of 300 measures (75 systems of 4, SATB, 3 verses); the anthem's median
// should stay within 1.3 times the hymn's. Run it by hand, in the GUI thread's render loop, without the idle time
// the platform waits between frames:
//   QSG_RENDER_LOOP=basic QT_QPA_UPDATE_IDLE_TIME=0 LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_solfa_cell_editing
// (one command line).
#include "bench/bench_support.h"
#include "bench/score_editor_bench.h"
#include "bench/solfa_scores.h"
#include "bench/wait_for.h"
#include "bench/window_main.h"
#include "app/services/scores/solfa_system_grid.h"
#include "core/controllers/scores/score_editor_controller.h"
#include "core/models/scores/score_entry.h"
#include "ui/theme.h"

#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

using namespace sorel;

namespace {

using Clock = std::chrono::steady_clock;

class EditingWindow {
public:
    explicit EditingWindow(std::shared_ptr<SolfaDoc> doc)
    {
        entry_->id = QStringLiteral("bench");
        entry_->doc = std::move(doc);
        controller_ = std::make_unique<ScoreEditorController>(entry_, ScoreEditorController::Saving{},
                                                              std::make_unique<SilentPlayback>(),
                                                              std::make_unique<HeldTimer>(), [this] { return now_; });
    }

    bool show()
    {
        const int systems = int(controller_->doc().systems.size());
        engine_ = std::make_unique<QQmlEngine>();
        engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view_ = std::make_unique<QQuickView>(engine_.get(), nullptr);
        view_->setResizeMode(QQuickView::SizeRootObjectToView);
        QQmlComponent component(engine_.get());
        component.setData(R"(import QtQuick
            import LaSorel
            Rectangle {
                property QtObject editor
                property int first: 0
                color: "white"
                Column {
                    Repeater {
                        model: 4
                        Item {
                            width: 1100
                            height: grid.height
                            SolfaSystemGrid { id: grid; controller: editor; system: first + index; width: 1100; height: implicitHeight }
                            SolfaEditingLayer { grid: grid; anchors.fill: grid }
                        }
                    }
                }
            })",
                          QUrl(QStringLiteral("file:///bench.qml")));
        if (!component.isReady()) {
            fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return false;
        }
        auto* root = qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{QStringLiteral("editor"), QVariant::fromValue<QObject*>(controller_.get())},
             {QStringLiteral("first"), systems - 4}}));
        if (!root)
            return false;
        view_->setContent(QUrl(), &component, root);
        view_->resize(1100, 1000);
        QObject::connect(view_.get(), &QQuickWindow::frameSwapped, [this] {
            lastSwap_ = Clock::now();
            ++swaps_;
        });
        view_->show();
        view_->requestActivate();
        if (!bench::waitFor([&] { return view_->isExposed() && view_->isActive() && swaps_ > 0; }, 20000))
            return false;
        controller_->select(SolfaCursor{systems - 1, 0, 0, 0, std::nullopt}, true);
        controller_->startEditing();
        return bench::waitFor([&] { return editorFocused(); }, 5000);
    }

    // The time from one key event to the next frame on screen; none when no frame came.
    std::optional<Clock::duration> keystroke(QChar c)
    {
        // A colon moves on: the next key waits for the new cell's editor, as a typist's next key follows it.
        if (!bench::waitFor([&] { return editorFocused(); }, 5000))
            return std::nullopt;
        const int seen = swaps_;
        const Clock::time_point from = Clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(view_.get(), &press);
        QCoreApplication::sendEvent(view_.get(), &release);
        // Successive keystrokes are steps of their own, as a user moving from cell to cell.
        now_ += 3'000'000;
        if (!bench::waitFor([&] { return swaps_ > seen; }, 5000))
            return std::nullopt;
        return lastSwap_ - from;
    }

    // From the last beat of the score, back to the first cell of the last system on the next voice.
    void rewind()
    {
        const std::optional<SolfaCursor> cursor = controller_->state().cursor;
        if (!cursor || cursor->measure < 3 || cursor->beat < 3)
            return;
        const int last = int(controller_->doc().systems.size()) - 1;
        controller_->select(SolfaCursor{last, 0, (cursor->voice + 1) % 4, 0, std::nullopt}, true);
        controller_->startEditing();
    }

    ~EditingWindow()
    {
        view_.reset();
        engine_.reset();
        controller_->dispose();
    }

private:
    bool editorFocused() const
    {
        QQuickItem* focused = view_->activeFocusItem();
        return focused && focused->objectName() == QStringLiteral("cellEditor")
            && focused->property("started").toBool();
    }

    std::shared_ptr<ScoreEntry> entry_ = std::make_shared<ScoreEntry>();
    std::unique_ptr<ScoreEditorController> controller_;
    std::int64_t now_ = 0;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickView> view_;
    Clock::time_point lastSwap_;
    int swaps_ = 0;
};

// Released before the application goes.
std::unique_ptr<EditingWindow> current;
int currentScore = -1;

EditingWindow* shown(bool anthem)
{
    if (currentScore != int(anthem)) {
        current.reset();
        current = std::make_unique<EditingWindow>(anthem ? benchSolfaScore(75, 4, 4, 3) : benchSolfaScore(16, 4, 4, 3));
        currentScore = int(anthem);
        if (!current->show())
            current.reset();
    }
    return current.get();
}

void BM_KeystrokeToFrame(benchmark::State& state)
{
    EditingWindow* window = shown(state.range(0) != 0);
    if (!window) {
        state.SkipWithError("the editing window did not come up");
        return;
    }
    static const QString typed = QStringLiteral("d':r,:m:s:");
    static int i = 0;
    for (auto _ : state) {
        window->rewind();
        const auto took = window->keystroke(typed.at(i++ % typed.size()));
        if (!took) {
            state.SkipWithError("no frame within 5 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*took).count());
    }
}
BENCHMARK(BM_KeystrokeToFrame)->ArgName("anthem")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(1)->Repetitions(200)->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)
    ->DisplayAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    return bench::runWindowBenchmarks(argc, argv,
                                      {[] {
                                           ui::registerThemeFonts();
                                           // Links the application module, whose loading registers its QML types.
                                           const app::SolfaSystemGrid unused;
                                           return true;
                                       },
                                       [] { current.reset(); }});
}
