// Frames of the selectable reading view over a long text, with the return preview's area floating over its
// bottom right corner so that the paragraphs under it flow around it. Each repetition is one frame, from the
// change to the frame on screen (polish, text layout, scene graph synchronisation, rendering and the swap):
// - scrolling: the text moves by 30 px, as a fast wheel or the following of the playing sentence does;
// - restyling: the next sentence becomes the playing one (the old one loses its style, the new one takes it).
// The argument is the paragraph length in UTF-16 units: about 190 (a 50,000-word text of 1,500 paragraphs)
// and about 1,570 (the longest paragraphs of the sermons). Run it by hand, in the GUI thread's render loop,
// without the idle time the platform waits between frames:
//   QSG_RENDER_LOOP=basic QT_QPA_UPDATE_IDLE_TIME=0 LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_reading_view
// (one command line).
#include "bench/bench_support.h"
#include "bench/wait_for.h"
#include "bench/window_main.h"
#include "ui/exclusion_area.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

using namespace sorel;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kParagraphs = 1500;
constexpr int kWordsPerSentence = 9;

struct Sentence {
    int paragraph;
    int start;
    int end;
};

struct Text {
    QStringList paragraphs;
    QList<Sentence> sentences;
    int words = 0;
};

// Sentences of nine words from the benchmark's word list, until each paragraph holds `length` units or more.
Text longText(int length)
{
    Text text;
    int w = 0;
    for (int p = 0; p < kParagraphs; ++p) {
        QString paragraph;
        while (paragraph.size() < length) {
            if (!paragraph.isEmpty())
                paragraph += u' ';
            const int start = int(paragraph.size());
            for (int i = 0; i < kWordsPerSentence; ++i) {
                QString word = QString::fromUtf8(benchWords[w++ % std::size(benchWords)]);
                if (i == 0)
                    word[0] = word[0].toUpper();
                paragraph += (i ? QStringLiteral(" ") : QString()) + word;
            }
            paragraph += u'.';
            text.sentences.append({p, start, int(paragraph.size())});
            text.words += kWordsPerSentence;
        }
        text.paragraphs.append(paragraph);
    }
    return text;
}

class ReadingWindow {
public:
    bool show(const Text& text)
    {
        engine_ = std::make_unique<QQmlEngine>();
        engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view_ = std::make_unique<QQuickView>(engine_.get(), nullptr);
        view_->setResizeMode(QQuickView::SizeRootObjectToView);
        QQmlComponent component(engine_.get());
        component.setData("import QtQuick\nimport LaSorel.Ui\nSelectableTextView { }", QUrl());
        root_ = qobject_cast<QQuickItem*>(component.createWithInitialProperties({{"paragraphs", text.paragraphs}}));
        if (!root_)
            return false;
        view_->setContent(QUrl(), &component, root_);
        view_->resize(1280, 900);
        QObject::connect(view_.get(), &QQuickWindow::frameSwapped, [this] {
            lastSwap_ = Clock::now();
            ++swaps_;
        });
        view_->show();
        list_ = root_->property("list").value<QQuickItem*>();
        // Pinned in the bottom right corner, as the return preview is, grown by its margins.
        ui::ExclusionArea::instance().set(QRectF(1280 - 16 - 480 - 16, 900 - 16 - 270 - 94 - 12, 512, 270 + 94 + 40));
        return bench::waitFor([&] { return view_->isExposed() && swaps_ > 2; }, 20000);
    }

    std::optional<Clock::duration> frameAfter(const std::function<void()>& change)
    {
        const int seen = swaps_;
        const Clock::time_point from = Clock::now();
        change();
        view_->update();
        if (!bench::waitFor([&] { return swaps_ > seen; }, 5000))
            return std::nullopt;
        return lastSwap_ - from;
    }

    QQuickItem* root() const { return root_; }
    QQuickItem* list() const { return list_; }

    ~ReadingWindow() { ui::ExclusionArea::instance().clear(); }

private:
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickView> view_;
    QQuickItem* root_ = nullptr;
    QQuickItem* list_ = nullptr;
    Clock::time_point lastSwap_;
    int swaps_ = 0;
};

struct Shown {
    int length = 0;
    Text text;
    std::unique_ptr<ReadingWindow> window;
};

// Released before the application goes.
Shown current;

Shown& shown(benchmark::State& state)
{
    const int length = int(state.range(0));
    if (current.length != length || !current.window) {
        current.window.reset();
        current.text = longText(length);
        current.window = std::make_unique<ReadingWindow>();
        current.length = length;
        if (!current.window->show(current.text))
            current.window.reset();
    }
    return current;
}

double p95(const std::vector<double>& v)
{
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    return sorted[size_t(double(sorted.size() - 1) * 0.95)];
}

void scrolling(benchmark::State& state)
{
    Shown& s = shown(state);
    if (!s.window) {
        state.SkipWithError("the reading view did not come up");
        return;
    }
    QQuickItem* list = s.window->list();
    for (auto _ : state) {
        const auto took = s.window->frameAfter([&] {
            const qreal end = list->property("contentHeight").toReal() - list->height();
            const qreal next = list->property("contentY").toReal() + 30;
            list->setProperty("contentY", next < end ? next : 0.0);
        });
        if (!took) {
            state.SkipWithError("no frame within 5 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*took).count());
    }
    state.counters["words"] = s.text.words;
}

void restyling(benchmark::State& state)
{
    Shown& s = shown(state);
    if (!s.window) {
        state.SkipWithError("the reading view did not come up");
        return;
    }
    // From the middle of the text on: the view follows the sentence, as it does while a message plays.
    static int next = 0;
    next = std::max<int>(next, int(s.text.sentences.size() / 2));
    for (auto _ : state) {
        const Sentence sentence = s.text.sentences.at(next++ % s.text.sentences.size());
        const auto took = s.window->frameAfter([&] {
            QMetaObject::invokeMethod(s.window->root(), "setPlaying", Q_ARG(QVariant, sentence.paragraph),
                                      Q_ARG(QVariant, sentence.start), Q_ARG(QVariant, sentence.end));
        });
        if (!took) {
            state.SkipWithError("no frame within 5 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*took).count());
    }
    state.counters["words"] = s.text.words;
}

BENCHMARK(scrolling)->Arg(190)->Arg(1570)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)
    ->Repetitions(400)->ComputeStatistics("p95", p95)->ReportAggregatesOnly(true);
BENCHMARK(restyling)->Arg(190)->Arg(1570)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)
    ->Repetitions(300)->ComputeStatistics("p95", p95)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runWindowBenchmarks(argc, argv, {.start = {}, .beforeExit = [] { current.window.reset(); }});
}
