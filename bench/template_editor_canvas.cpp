// A drag on the template editor's canvas in the real main window: a template of 60 elements (10 shrinking texts,
// 2 glass boxes, 1 effect, 1 spectrum, 5 large JPEG pictures and 41 boxes and shapes) on a stage 1600 pixels wide,
// one element dragged by 600 updates delivered at 60 Hz, snapped to the elements and the densest grid. Each
// repetition is one update, timed from the pointer's move (the page model, the canvas rows) to the frame that
// shows it on screen (goal: 16 ms median, 33 ms worst on two cores with software OpenGL).
// The second case opens the photo picker five times: from its opening to its 39 tiles decoded 320 pixels wide
// (goal: 400 ms median). Only the first opening decodes the files; the later ones find the pictures in the
// engine's picture cache, as a second opening in the program does.
// The font picker, on every family the computer has (fonts-noto-core gives some 300): its opening, from the call
// to the first frame with its rows, five times (goal: 300 ms); then a fling through the whole list, 240 pixels a
// frame, each frame timed (goal: none over 50 ms), beside the window's redraw with nothing changed.
// The last plays the timeline on the canvas: every element given an entry and 5 keyframes, the timeline shown
// and 10 s of preview time played at 30 frames per second; each repetition is one frame, from the new time to
// the frame on screen (goal: 16 ms median, 33 ms worst); "untilQuiet_ms" runs to the last frame on screen before
// the next time, so it counts any frame the window asks for after it (a time is drawn in one), and "frames" counts
// the frames drawn per repetition; the CPU column is the window thread's time per played time. "idle" is a frame
// that changes nothing on the same page at each of those times, once drawn: the floor those frames stand on, with
// the same elements shown. "overFloor_ms" is each played frame less the same redraw of its own picture right after
// it (the goal's share that is ours where the floor alone is over it): its median and max are paired, not the
// difference of two runs a minute apart.
// Run it by hand on a virtual display, in the GUI thread's render loop:
//   QSG_RENDER_LOOP=basic QT_QPA_UPDATE_IDLE_TIME=0 LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
//   QT_QUICK_CONTROLS_STYLE=Basic xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_template_editor_canvas
// (one command line).
#include "app/app/la_sorel_app.h"
#include "app/controllers/templates/template_editor_page_model.h"
#include "bench/bench_support.h"
#include "bench/main_window_bench.h"
#include "bench/wait_for.h"
#include "bench/window_main.h"
#include "core/app/router.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/controllers/templates/new_element.h"
#include "core/controllers/templates/template_editor.h"
#include "core/session/profile_host.h"
#include "core/session/projection_providers.h"

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace sorel;

namespace {

using Clock = std::chrono::steady_clock;
using bench::findNamed;
using bench::waitFor;

// A 4000 x 3000 photograph-sized JPEG.
QString largePicture(const QString& folder, int n)
{
    QImage picture(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 4000, 3000);
    gradient.setColorAt(0, QColor::fromHsv(n * 60, 200, 220));
    gradient.setColorAt(1, QColor::fromHsv((n * 60 + 120) % 360, 160, 90));
    painter.fillRect(picture.rect(), gradient);
    for (int i = 0; i < 400; ++i)
        painter.fillRect(QRect((i * 733) % 4000, (i * 421) % 3000, 90, 60), QColor::fromHsv((i * 37) % 360, 180, 200));
    painter.end();
    const QString path = QDir(folder).filePath(QStringLiteral("photo%1.jpg").arg(n));
    picture.save(path, "JPG", 90);
    return path;
}

SlideTemplate sixtyElements(const QString& folder)
{
    SlideTemplate t;
    t.id = QStringLiteral("banc");
    t.name = QStringLiteral("Banc d'essai");
    t.elements.push_back(newEffect(QString::fromLatin1(effectKinds()[0].key)));
    for (int i = 0; i < 5; ++i) {
        TemplateElement picture = newElement(ElementType::image);
        picture.imagePath = largePicture(folder, i);
        picture.rect = QRectF(i * 380.0, 0, 360, 270);
        picture.cover = true;
        t.elements.push_back(picture);
    }
    const ElementType shapes[] = {ElementType::rect, ElementType::ellipse, ElementType::star, ElementType::polygon,
                                  ElementType::arrow, ElementType::triangle, ElementType::rhombus};
    for (int i = 0; i < 41; ++i) {
        TemplateElement shape = newElement(shapes[i % 7]);
        shape.rect = QRectF((i % 10) * 190.0, 300 + (i / 10) * 120.0, 170, 100);
        shape.radius = 12;
        t.elements.push_back(shape);
    }
    for (int i = 0; i < 2; ++i) {
        TemplateElement glass = newElement(ElementType::rect, true);
        glass.rect = QRectF(200 + i * 800.0, 560, 600, 260);
        glass.glass = 18;
        glass.liquid = 0.6;
        t.elements.push_back(glass);
    }
    TemplateElement spectrum = newElement(ElementType::spectrum);
    t.elements.push_back(spectrum);
    for (int i = 0; i < 10; ++i) {
        TemplateElement text = newElement(ElementType::text);
        text.text = QStringLiteral("Louez l'Éternel, car il est bon, car sa miséricorde dure à toujours %1").arg(i);
        text.rect = QRectF((i % 5) * 380.0, 850 + (i / 5) * 110.0, 360, 100);
        text.fit = TextFit::shrink;
        t.elements.push_back(text);
    }
    return t;
}

class CanvasWindow : public bench::MainWindowBench {
public:
    bool open()
    {
        if (!data_.isValid())
            return failed("no data folder");
        if (!startMainWindow())
            return false;
        const auto screens = application_->profileHost()->scope()->read(screensControllerProvider());
        screens->saveTemplate(sixtyElements(data_.path()));
        application_->shell()->router()->go(QStringLiteral("/modeles"));
        if (!waitFor([&] { return findNamed(window_->contentItem(), QStringLiteral("templateEditorView")); }, 60000))
            return failed("the editor did not come up");
        QQuickItem* view = findNamed(window_->contentItem(), QStringLiteral("templateEditorView"));
        page_ = qobject_cast<app::TemplateEditorPageModel*>(view->property("model").value<QObject*>());
        if (!page_)
            return failed("no editor page");
        page_->editor().open(QStringLiteral("banc"));
        if (!waitFor([&] { return findNamed(window_->contentItem(), QStringLiteral("element:") +
                                                                        page_->editor().workingCopy()->elements.back().id); },
                     30000))
            return failed("the canvas did not come up");
        // Zoomed so that the stage is 1600 pixels wide.
        const double fitted = page_->stage().value(QStringLiteral("width")).toDouble() / page_->editor().zoom();
        page_->editor().setZoom(1600 / fitted);
        // The pictures decoded and the first frames drawn before the drag.
        for (int i = 0; i < 30; ++i)
            frameAfter(window_);
        scale_ = page_->stage().value(QStringLiteral("scale")).toDouble();
        // Snapping (on when the page opens) against the elements and the densest grid, which is too dense to draw.
        page_->toggleGrid();
        page_->setGridSpacing(QStringLiteral("10"));
        page_->setGridSubdivisions(QStringLiteral("12"));
        // A press on the first box, which the drag moves.
        const QRectF box = page_->editor().workingCopy()->elements[6].rect;
        from_ = box.center() * scale_;
        page_->press(from_.x(), from_.y(), false);
        return true;
    }

    // The next drag update, 60 Hz after the last one; the time from the move to its frame.
    std::optional<Clock::duration> nextUpdate()
    {
        const auto due = last_ + std::chrono::microseconds(16667);
        while (Clock::now() < due)
            QThread::usleep(200);
        last_ = Clock::now();
        ++step_;
        // Back and forth over 300 pixels.
        const double along = (step_ / 300) % 2 ? 300 - step_ % 300 : step_ % 300;
        return frameAfter(window_, [&] { page_->drag(from_.x() + along, from_.y() + along / 3); });
    }

    void finish()
    {
        if (page_)
            page_->release();
    }

    // Every element with an entry, staggered, and 5 keys; the timeline shown at 0 ms. Once: each repetition of
    // the benchmark asks again.
    bool startPlayback()
    {
        if (playbackReady_)
            return true;
        page_->release();
        page_->editor().edit([](const SlideTemplate& t) {
            SlideTemplate out = t;
            int i = 0;
            for (TemplateElement& e : out.elements) {
                e.enter = ElementMotion().copyWith(MotionKind::slideUp, 600, (i++ % 20) * 100);
                e.keys.clear();
                for (int k = 0; k < 5; ++k)
                    e.keys.push_back(MotionKey().copyWith(1000 + k * 1500, (k % 2) * 40.0, 0, 1 + k * 0.05, k * 5.0));
            }
            return out;
        });
        if (!page_->timeline())
            page_->toggleTimeline();
        page_->editor().setPlayhead(0);
        for (int i = 0; i < 10; ++i)
            frameAfter(window_);
        playbackReady_ = bool(findNamed(window_->contentItem(), QStringLiteral("animationTimeline")));
        return playbackReady_;
    }

    // The next frame of 10 s played at 30 frames per second, around again after the end.
    std::optional<Clock::duration> nextPlaybackFrame()
    {
        return frameAfter(window_, [&] { page_->editor().setPlayhead(nextPlaybackTime()); });
    }

    // A redraw with nothing changed at the next time of the playback, once that time is drawn and nothing more is
    // asked for: the floor that time's frame stands on, with the same elements shown.
    std::optional<Clock::duration> idleFrame()
    {
        page_->editor().setPlayhead(nextPlaybackTime());
        return redrawUnchanged();
    }

    // The window drawn again with nothing changed, once what was last asked for is on screen.
    std::optional<Clock::duration> redrawUnchanged()
    {
        for (int i = 0; i < 3; ++i)
            if (!frameAfter(window_))
                return std::nullopt;
        return frameAfter(window_, [&] { window_->update(); });
    }

    using MainWindowBench::framesDrawn;
    using MainWindowBench::untilLastFrame;

    // The photo picker opened with every tile built (the grid builds what its cache reaches), until all are
    // decoded; then closed.
    std::optional<Clock::duration> openPhotoPicker()
    {
        page_->release();
        QQuickItem* toolbar = findNamed(window_->contentItem(), QStringLiteral("editorToolbar"));
        QObject* picker = toolbar ? toolbar->findChild<QObject*>(QStringLiteral("photoPicker")) : nullptr;
        if (!picker)
            return std::nullopt;
        const auto started = Clock::now();
        QMetaObject::invokeMethod(picker, "pick", Q_ARG(QVariant, QString()), Q_ARG(QVariant, QVariant()));
        QQuickItem* grid = nullptr;
        if (!waitFor([&] { return (grid = findNamed(window_->contentItem(), QStringLiteral("photoGrid"))); }, 5000))
            return std::nullopt;
        grid->setProperty("cacheBuffer", 4000);
        const bool decoded = waitFor([&] { return picker->property("decoded").toInt() == 39; }, 20000);
        const auto took = Clock::now() - started;
        QMetaObject::invokeMethod(picker, "close");
        waitFor([&] { return picker->property("decoded").toInt() == 0; }, 5000);
        if (!decoded)
            return std::nullopt;
        return took;
    }

    // The font picker opened on a family this computer lacks, until its rows are on screen; left open.
    std::optional<Clock::duration> openFontPicker()
    {
        page_->release();
        QQuickItem* view = findNamed(window_->contentItem(), QStringLiteral("elementProperties"));
        QObject* picker = view ? view->findChild<QObject*>(QStringLiteral("fontPicker")) : nullptr;
        if (!picker)
            return std::nullopt;
        QMetaObject::invokeMethod(picker, "close");
        for (int i = 0; i < 3; ++i)
            frameAfter(window_);
        const auto started = Clock::now();
        QMetaObject::invokeMethod(view, "pickFont", Q_ARG(QVariant, QStringLiteral("Police Absente")),
                                  Q_ARG(QVariant, QVariant()));
        if (!waitFor([&] { return (families_ = findNamed(window_->contentItem(), QStringLiteral("fontFamilies")))
                                  && families_->property("count").toInt() > 1
                                  && findNamed(families_, QStringLiteral("fontRow:Police Absente")); }, 5000))
            return std::nullopt;
        if (!frameAfter(window_))
            return std::nullopt;
        return Clock::now() - started;
    }

    // One frame of a fling down the open picker's list, or a redraw with nothing changed; none at the list's end.
    std::optional<Clock::duration> flingFrame(bool idle)
    {
        if (!families_)
            return std::nullopt;
        if (idle)
            return frameAfter(window_, [&] { window_->update(); });
        const double end = families_->property("contentHeight").toDouble() - families_->height();
        const double y = families_->property("contentY").toDouble();
        if (y >= end)
            families_->setProperty("contentY", 0.0);
        return frameAfter(window_, [&] { families_->setProperty("contentY", std::min(end, y + 240)); });
    }

    int familyCount() const { return families_ ? families_->property("count").toInt() : 0; }

private:
    double nextPlaybackTime()
    {
        frame_ = (frame_ + 1) % 300;
        return frame_ * 1000.0 / 30;
    }

    QQuickItem* families_ = nullptr;
    app::TemplateEditorPageModel* page_ = nullptr;
    double scale_ = 1;
    QPointF from_;
    int step_ = 0;
    int frame_ = 0;
    bool playbackReady_ = false;
    Clock::time_point last_ = Clock::now();
};

bench::SharedWindow<CanvasWindow> current;

void dragUpdate(benchmark::State& state)
{
    CanvasWindow* window = current.get();
    if (!window) {
        state.SkipWithError("the editor did not come up");
        return;
    }
    for (auto _ : state) {
        const auto took = window->nextUpdate();
        if (!took) {
            state.SkipWithError("the update was not drawn within 5 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*took).count());
    }
}

BENCHMARK(dragUpdate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(600)
    ->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);

void photoPickerOpening(benchmark::State& state)
{
    CanvasWindow* window = current.get();
    if (!window) {
        state.SkipWithError("the editor did not come up");
        return;
    }
    for (auto _ : state) {
        const auto took = window->openPhotoPicker();
        if (!took) {
            state.SkipWithError("the 39 photos were not decoded within 20 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*took).count());
    }
}

BENCHMARK(photoPickerOpening)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)
    ->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);

void fontPickerOpening(benchmark::State& state)
{
    CanvasWindow* window = current.get();
    if (!window) {
        state.SkipWithError("the editor did not come up");
        return;
    }
    for (auto _ : state) {
        const auto took = window->openFontPicker();
        if (!took) {
            state.SkipWithError("the font picker did not show its rows within 5 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*took).count());
    }
    state.counters["families"] = window->familyCount();
}

BENCHMARK(fontPickerOpening)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)
    ->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);

// Argument 1: the redraw with nothing changed, the floor of the fling's frames.
void fontPickerFling(benchmark::State& state)
{
    CanvasWindow* window = current.get();
    if (!window) {
        state.SkipWithError("the editor did not come up");
        return;
    }
    for (auto _ : state) {
        const auto took = window->flingFrame(state.range(0) == 1);
        if (!took) {
            state.SkipWithError("the frame was not drawn within 5 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*took).count());
    }
}

// About 36 px a row and 240 px a frame: 50 frames pass some 330 rows, the whole list of a Linux desktop with
// fonts-noto-core.
BENCHMARK(fontPickerFling)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)
    ->Repetitions(50)->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);

void timelinePlayback(benchmark::State& state)
{
    CanvasWindow* window = current.get();
    if (!window || !window->startPlayback()) {
        state.SkipWithError("the timeline did not come up");
        return;
    }
    for (auto _ : state) {
        const int drawn = window->framesDrawn();
        const auto took = state.range(0) ? window->nextPlaybackFrame() : window->idleFrame();
        if (!took) {
            state.SkipWithError("the frame was not drawn within 5 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*took).count());
        // With the frame the window asks for after it, when nothing follows (see frameAfter).
        state.counters["untilQuiet_ms"] = std::chrono::duration<double, std::milli>(window->untilLastFrame()).count();
        // The frames put on screen since the last repetition's own (one per played time when nothing asks for more).
        state.counters["frames"] = window->framesDrawn() - drawn;
        // What the played frame costs over the redraw of that same picture just after it: a floor measured beside
        // each frame, which a machine whose speed drifts during the run (the idle case comes a minute later) moves
        // with the frame.
        if (state.range(0)) {
            state.PauseTiming(); // the CPU column stays the played frame's
            const auto floor = window->redrawUnchanged();
            state.ResumeTiming();
            if (!floor) {
                state.SkipWithError("the redraw was not drawn within 5 s");
                break;
            }
            state.counters["overFloor_ms"] = std::chrono::duration<double, std::milli>(*took - *floor).count();
        }
    }
}

BENCHMARK(timelinePlayback)->ArgName("playing")->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(1)->Repetitions(300)->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    // The program finds its "asset:" photos in the data folder beside it, here the build's.
    QDir::setCurrent(QStringLiteral(SOREL_BENCH_BINARY_DIR "/bin/data"));
    return sorel::bench::runWindowBenchmarks(argc, argv, {.start = {}, .beforeExit = [] {
        if (CanvasWindow* window = current.get())
            window->finish();
        current.release();
    }});
}
