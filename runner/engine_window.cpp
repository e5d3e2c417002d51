#include "runner/engine_window.h"

#include "runner/ndi_receive_textures.h"

#include "app/app/app_module.h"
#include "app/app/la_sorel_app.h"
#include "core/app/uncaught_error.h"
#include "app/app/multi_window.h"
#include "core/io/atomic_file.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QScreen>
#include <QTimer>
#include <QQuickWindow>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace sorel::runner {

namespace {

using Clock = std::chrono::steady_clock;
std::atomic<Clock::rep> exitDeadline{Clock::duration::max().count()};
std::atomic_int exitCodeAtDeadline{0};

} // namespace

void ExitWatchdog::arm(int afterMs, int exitCode)
{
    const Clock::rep wanted = (Clock::now() + std::chrono::milliseconds(afterMs)).time_since_epoch().count();
    Clock::rep current = exitDeadline.load();
    exitCodeAtDeadline = exitCode;
    while (wanted < current && !exitDeadline.compare_exchange_weak(current, wanted)) {
    }
    static std::atomic_bool started{false};
    if (started.exchange(true))
        return;
    std::thread([] {
        while (Clock::now().time_since_epoch().count() < exitDeadline.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        auto written = std::make_shared<std::atomic_bool>(false);
        std::thread([written] {
            FileWriteChain::waitForAll();
            *written = true;
        }).detach();
        const Clock::time_point writesLimit = Clock::now() + std::chrono::milliseconds(fileWritesMs);
        while (!*written && Clock::now() < writesLimit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::fprintf(stderr, "La Sorel : fin du processus à l'échéance de la fermeture\n");
        std::_Exit(exitCodeAtDeadline.load());
    }).detach();
}

QPoint startOrigin(const QRect& workArea, const QSize& windowSize)
{
    const int x = std::max(0, static_cast<int>((workArea.width() - windowSize.width()) * 0.5 + workArea.left()));
    const int y = std::max(0, static_cast<int>((workArea.height() - windowSize.height()) * 0.5 + workArea.top()));
    return {x, y};
}

EngineWindow::EngineWindow(QStringList arguments, QObject* parent)
    : QObject(parent)
    , arguments_(std::move(arguments))
{
}

EngineWindow::~EngineWindow()
{
    if (runnerEnd_)
        runnerEnd_->clearHandler();
    delete window_.data();
}

bool EngineWindow::create()
{
    engine_ = std::make_unique<QQmlEngine>();
    auto channel = makeMethodChannel(QStringLiteral("sorel/open-file"));
    runnerEnd_ = channel.first;
    applicationEnd_ = channel.second;
    runnerEnd_->setHandler([this](QString method, QVariant) -> QCoro::Task<QVariant> {
        if (method != QLatin1String("ready"))
            throw ChannelError(QStringLiteral("not-implemented"), QStringLiteral("Méthode inconnue : %1").arg(method));
        ready_ = true;
        const QStringList collected = std::exchange(pendingPaths_, {});
        co_return QVariant(collected);
    });

    app::EngineHost host;
    host.engine = engine_.get();
    host.arguments = arguments_;
    host.openFileChannel = applicationEnd_;
    // Every engine of the runner, this one and the output windows', is served the received NDI picture.
    app::MultiWindow::instance().setEngineSetup(hostNdiReceive);
    hostNdiReceive(host);
    window_ = app::runEntryPoint(host);
    if (!window_)
        return false;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        window_->setPosition(startOrigin(primary->availableGeometry(), window_->size()));
    app::MultiWindow::instance().adoptWindow(engine_.get(), window_);
    connect(window_, &QObject::destroyed, this, [] { ExitWatchdog::arm(); });
    // From the first step of quitting, the process ends after the sequence's own limits at the latest.
    app::quitStartedHook() = [](app::QuitLimits limits) {
        ExitWatchdog::arm(int(limits.total().count()) + ExitWatchdog::graceMs);
    };
    return true;
}

void EngineWindow::deliverOpenedFiles(const QStringList& paths)
{
    if (window_) {
        if (window_->visibility() == QWindow::Minimized)
            window_->showNormal();
        window_->raise();
        window_->requestActivate();
    }
    if (ready_ && runnerEnd_) {
        runnerEnd_->send(QStringLiteral("open"), QVariant(paths));
        return;
    }
    pendingPaths_.append(paths);
}

namespace {

// Well above the sum of the quit sequence's own bounds (held button, outputs hidden, stores flushed).
constexpr int quitSequenceLimitMs = 6000;

// The application's quit sequence (outputs hidden, stores flushed, window closed), then the end of the event loop,
// also when a step failed: a termination signal always ends the program.
QCoro::Task<> quitThroughTheApplication(app::QuitRoutine quit)
{
    try {
        co_await quit();
    } catch (...) {
        QGuiApplication::quit();
        throw;
    }
    QGuiApplication::quit();
}

} // namespace

void EngineWindow::requestClose()
{
    // The mounted application quits through its own sequence, without asking.
    if (const app::QuitRoutine& quit = app::quitHook()) {
        runDetached(quitThroughTheApplication(quit));
        // Each step of the sequence is bounded; should one still never answer, the program ends all the same.
        ExitWatchdog::arm(quitSequenceLimitMs);
        return;
    }
    // Before the application is mounted (splash, failed start), the window closes as the user would close it; the
    // quit follows in any case, also while the window is not on screen (hidden windows never report the last
    // window closed).
    if (window_)
        window_->close();
    QGuiApplication::quit();
}

} // namespace sorel::runner
