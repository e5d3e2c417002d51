// What the benchmarks of the real main window share: the program started on a data folder of its own, its main
// window waited for until it is shown, a clock of the frames a window puts on screen, and the one benchmark window
// of the process, made at its first use.
#pragma once

#include "app/app/main_application.h"
#include "app/app/multi_window.h"
#include "bench/wait_for.h"
#include "core/app/open_file_queue.h"
#include "tests/support/server_address.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace sorel::bench {

// The base of a benchmark's window: it fills data_ as it needs, then calls startMainWindow(). The program is
// released, and LASOREL_DATA unset, after the benchmark's own members.
class MainWindowBench {
public:
    using Clock = std::chrono::steady_clock;

    MainWindowBench() = default;
    MainWindowBench(const MainWindowBench&) = delete;
    MainWindowBench& operator=(const MainWindowBench&) = delete;

    ~MainWindowBench()
    {
        stopMainWindow();
        qunsetenv("LASOREL_DATA");
    }

protected:
    static bool failed(const char* what)
    {
        qWarning("%s", what);
        return false;
    }

    // The program started on data_ with a new engine, waited for until its main window is revealed; false, with a
    // warning, when it did not come up. The frames are not counted: see countFrames and startMainWindow. Its
    // profile's server is a port that refuses, never the default address a server beside it may answer on, and it
    // has a sign-in stored: the program works offline past the account gate.
    bool startApplication()
    {
        qputenv("LASOREL_DATA", data_.path().toUtf8());
        test::giveServerAddress(data_.path(), closedPort_.origin());
        test::storeSignInForEveryProfile();
        engine_ = std::make_unique<QQmlEngine>();
        application_ = std::make_unique<app::MainApplication>(
            app::EngineHost{engine_.get(), {}, nullptr, nullptr, {}}, &queue_);
        window_ = application_->start();
        // Adopted at once, as the runner adopts it: the output windows' side knows the main window.
        if (window_)
            app::MultiWindow::instance().adoptWindow(engine_.get(), window_);
        if (!window_ || !waitFor([&] { return application_->isRevealed(); }, 60000))
            return failed("the main window did not come up");
        return true;
    }

    // From now on, `window`'s frames are counted where Qt handles them, on the window's render thread in the threaded
    // render loop: syncs_ counts the frames synchronised, and each frame put on screen sets lastSwap_ to its time and
    // swaps_ to the number synchronised up to it. A change made on the GUI thread (where no synchronisation runs)
    // after reading syncs_ is on screen once swaps_ passes what was read; a frame synchronised before the change can
    // still be swapped after it.
    void countFrames(QQuickWindow* window)
    {
        QObject::connect(window, &QQuickWindow::afterSynchronizing, window, [this] { ++syncs_; },
                         Qt::DirectConnection);
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this] {
                const Clock::time_point now = Clock::now();
                const int synced = syncs_;
                if (swaps_ <= awaited_ && synced > awaited_)
                    awaitedSwap_ = now;
                lastSwap_ = now;
                swaps_ = synced;
                ++drawn_;
            },
            Qt::DirectConnection);
    }

    // The time from `change` (none: a redraw with nothing changed) to the next counted frame on screen, `window`
    // asked for one meanwhile; nothing when no frame came within 5 s. A frame that the window asks for after that
    // one (a layer drawn anew during it asks for one more) is not counted: when the window's frames follow one
    // another, as while something plays, the next change is drawn in it.
    std::optional<Clock::duration> frameAfter(QQuickWindow* window, const std::function<void()>& change = {})
    {
        const int seen = syncs_;
        awaited_ = seen;
        const Clock::time_point from = Clock::now();
        if (change)
            change();
        window->update();
        if (!waitFor([&] { return swaps_ > seen; }, 5000))
            return std::nullopt;
        from_ = from;
        return awaitedSwap_.load() - from;
    }

    // From the last `frameAfter`'s change to the last frame on screen since, the frames it asked for after its own
    // included.
    Clock::duration untilLastFrame() const { return lastSwap_.load() - from_; }
    // The frames put on screen so far.
    int framesDrawn() const { return drawn_; }

    // From `change` to the first frame of the main window synchronised once `ready` holds; nothing within 10 s.
    std::optional<Clock::duration> timeTo(const std::function<void()>& change, const std::function<bool()>& ready)
    {
        const Clock::time_point from = Clock::now();
        change();
        int drawn = -1;
        window_->update();
        if (!waitFor([&] {
                if (drawn < 0 && ready())
                    drawn = syncs_;
                return drawn >= 0 && swaps_ > drawn;
            }, 10000))
            return std::nullopt;
        return lastSwap_.load() - from;
    }

    // The program started, then the main window's frames counted.
    bool startMainWindow()
    {
        if (!startApplication())
            return false;
        countFrames(window_);
        return true;
    }

    // The main window, the program and its engine released; the data folder stays, to start again on it.
    void stopMainWindow()
    {
        delete window_;
        window_ = nullptr;
        application_.reset();
        engine_.reset();
    }

    QTemporaryDir data_;
    test::ClosedPort closedPort_;
    std::unique_ptr<QQmlEngine> engine_;
    OpenFileQueue queue_;
    std::unique_ptr<app::MainApplication> application_;
    QQuickWindow* window_ = nullptr;
    std::atomic<Clock::time_point> lastSwap_;
    // The frame `frameAfter` waits for: the first on screen synchronised after `awaited_` frames.
    std::atomic<int> awaited_ = std::numeric_limits<int>::max();
    std::atomic<Clock::time_point> awaitedSwap_;
    Clock::time_point from_;
    std::atomic<int> syncs_ = 0;
    std::atomic<int> swaps_ = 0;
    // Every frame put on screen, counted.
    std::atomic<int> drawn_ = 0;
};

// The one window of a benchmark program: made and opened at the first get(), whether it comes up or not, so that
// a window that failed is not tried again by each benchmark; release() lets it go before the application does.
template <typename Window>
class SharedWindow {
public:
    // The window, or null when it did not open.
    Window* get()
    {
        if (!tried_) {
            tried_ = true;
            window_ = std::make_unique<Window>();
            if (!window_->open())
                window_.reset();
        }
        return window_.get();
    }
    void release() { window_.reset(); }

private:
    std::unique_ptr<Window> window_;
    bool tried_ = false;
};

// Times each repetition by what `step` of the shared window returns; without a window the benchmark is skipped
// with `absent`, and a step that gives no time ends it with `missed`.
template <typename Window, typename Step>
void timeSteps(benchmark::State& state, SharedWindow<Window>& shared, Step&& step, const char* absent,
               const char* missed)
{
    Window* window = shared.get();
    if (!window) {
        state.SkipWithError(absent);
        return;
    }
    for (auto _ : state) {
        const auto took = step(*window);
        if (!took) {
            state.SkipWithError(missed);
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*took).count());
    }
}

} // namespace sorel::bench
