/*
 * Runs the start-up jobs stage by stage behind the splash and decides when the main window may
 * replace it. The first drawing of the splash starts load through retry; a load that succeeds
 * emits loaded, the application answers with ready, and reveal follows once the splash has stood
 * long enough. A failure ends the run with its text in error_, and a later retry passes over the
 * kept stages marked in stageDone_. StartupProgress counts the labels meanwhile, and its changes
 * are passed on as the host's own.
 */
#include "app/app/startup_host.h"

#include "app/installer/install_plan.h"
#include "core/error.h"
#include "core/services/support/support_center.h"
#include "core/services/window/window_bounds.h"

#include <QCoro/QCoroTimer>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <exception>
#include <vector>

namespace sorel::app {

StartupProgress::StartupProgress(int total, QObject* parent)
    : QObject(parent)
    , total_(total)
{
}

void StartupProgress::begin(const QString& label)
{
    running_.append(label);
    last_ = label;
    emit changed();
}

void StartupProgress::end(const QString& label)
{
    running_.removeOne(label);
    // A step that a retry runs again counts once: without this test its label would stand twice in
    // completedOrder_.
    if (!completed_.contains(label)) {
        completed_.insert(label);
        completedOrder_.append(label);
    }
    emit changed();
}

void StartupProgress::fail(const QString& label)
{
    running_.removeOne(label);
    // The failed label stays on show once no other step is running, since label() then falls back
    // to last_.
    last_ = label;
    emit changed();
}

// Both parameters are values, so the coroutine's frame keeps the label and the job's captures
// alive across the wait.
QCoro::Task<void> StartupProgress::step(QString label, std::function<QCoro::Task<void>()> job)
{
    begin(label);
    try {
        co_await job();
    } catch (...) {
        fail(label);
        throw;
    }
    end(label);
}

double StartupProgress::fraction() const
{
    if (total_ < 1)
        return 0;
    // 3 completed labels of 12 give 0.25; the cap holds the bar at 1 if more labels complete than
    // were announced.
    return std::min(1.0, double(done()) / total_);
}

QString StartupProgress::label() const
{
    return running_.isEmpty() ? last_ : running_.first();
}

QStringList StartupProgress::completed() const
{
    return completedOrder_;
}

QList<QStringList> startupStageLabels()
{
    using namespace startup_labels;
    // 3 + 1 + 1 + 6 + 1 labels make the 12 that the host gives to progress_; a label added here
    // changes that total too.
    return {{pdf, dates, dataFolder},
            {profiles},
            {databases},
            {settings, projection, agendas, screens, scores, lastSession},
            {interface}};
}

QList<StartupStage> startupStages(const StartupJobs& jobs)
{
    using namespace startup_labels;
    // The documents job has no label and a stage of its own, so positions in this list do not
    // match those of startupStageLabels.
    return {
        {{{pdf, jobs.pdf}, {dates, jobs.dates}, {dataFolder, jobs.dataFolder}}, true},
        {{{profiles, jobs.profiles}}, true},
        {{{databases, jobs.databases}}, true},
        {{{QString(), jobs.documents}}, true},
        {jobs.session, false},  // a retry opens the session again
    };
}

QSizeF launchSize(std::optional<QSizeF> firstDisplayPhysical, qreal ratio)
{
    if (ratio <= 0)
        ratio = 1;
    // Physical pixels turned into logical ones, then held inside the display less a margin: at
    // ratio 1.5 on 1920 x 1080, the width stays 1020 (limit 1240) and the height drops from about
    // 655 to 640.
    QSizeF size(1530 / ratio, 982 / ratio);
    if (firstDisplayPhysical) {
        size.setWidth(std::min(size.width(), firstDisplayPhysical->width() / ratio - 40));
        size.setHeight(std::min(size.height(), firstDisplayPhysical->height() / ratio - 80));
    }
    return size;
}

namespace {

std::optional<QSizeF> firstDisplay(qreal& ratio)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    ratio = 1;
    if (screens.isEmpty())
        return std::nullopt;
    ratio = screens.first()->devicePixelRatio();
    // QScreen gives its size in logical pixels; the callers expect physical ones.
    return QSizeF(screens.first()->size()) * ratio;
}

QString describe(std::exception_ptr error)
{
    try {
        // Raised again only to sort it by type; the pointer must not be null, which holds when it
        // is taken inside a catch block.
        std::rethrow_exception(error);
    } catch (const SorelError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Erreur inconnue");
    }
}

} // namespace

QSizeF launchSize()
{
    qreal ratio = 1;
    const auto display = firstDisplay(ratio);
    return launchSize(display, ratio);
}

std::optional<QSizeF> appSize(const WindowBounds* bounds, std::optional<QSizeF> firstDisplayPhysical, qreal ratio)
{
    if (!bounds)
        return std::nullopt;
    // Without a known display, a maximised window falls through to its saved rectangle, then to
    // the launch size.
    if (bounds->maximized() && firstDisplayPhysical)
        return *firstDisplayPhysical / (ratio > 0 ? ratio : 1);
    if (bounds->rect())
        return bounds->rect()->size();
    return launchSize(firstDisplayPhysical, ratio);
}

std::optional<QSizeF> appSize(const WindowBounds* bounds)
{
    qreal ratio = 1;
    const auto display = firstDisplay(ratio);
    return appSize(bounds, display, ratio);
}

std::optional<QString> installIdIn(const QString& executableFolder)
{
    QFile file(executableFolder + QStringLiteral("/sorel-install.json"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return manifestInstallId(file.readAll());
}

std::optional<QString> installId()
{
    // An absent id is remembered as well. The first call must come after the QCoreApplication is
    // made, which knows the folder.
    static const std::optional<QString> id = installIdIn(QCoreApplication::applicationDirPath());
    return id;
}

std::unique_ptr<StartupHost> StartupHost::onRealTime(QList<StartupStage> stages, QObject* parent)
{
    auto stopwatch = std::make_shared<QElapsedTimer>();
    stopwatch->start();
    return std::make_unique<StartupHost>(
        std::move(stages), [stopwatch] { return stopwatch->elapsed(); },
        [](int ms) -> QCoro::Task<void> { co_await QCoro::sleepFor(std::chrono::milliseconds(ms)); }, parent);
}

StartupHost::StartupHost(QList<StartupStage> stages, std::function<qint64()> elapsedMs,
                         std::function<QCoro::Task<void>(int)> waitMs, QObject* parent)
    : QObject(parent)
    , progress_(12)
    , stages_(std::move(stages))
    , stageDone_(stages_.size(), false)
    , elapsedMs_(std::move(elapsedMs))
    , waitMs_(std::move(waitMs))
{
    connect(&progress_, &StartupProgress::changed, this, &StartupHost::changed);
}

void StartupHost::splashShown()
{
    splashShownAt(elapsedMs_());
}

void StartupHost::splashShownAt(qint64 shownAtMs)
{
    if (splashShown_)
        return;
    splashShown_ = true;
    // Stored before the stages start, because revealWhenDue measures the splash's time from it.
    splashShownAtMs_ = shownAtMs;
    emit splashDrawnChanged();
    retry();
}

void StartupHost::retry()
{
    // The pointer is a parameter and not a capture: the lambda itself is gone at the end of this
    // statement, while parameters live on in the coroutine's frame.
    [](QPointer<StartupHost> self) -> QCoro::Task<void> {
        if (self)
            co_await self->load();
    }(this);
}

QCoro::Task<void> StartupHost::load()
{
    if (loading_ || loaded_)
        co_return;
    loading_ = true;
    if (!error_.isEmpty()) {
        error_.clear();
        emit changed();
    }
    QPointer<StartupHost> self(this);
    try {
        for (qsizetype i = 0; i < stages_.size(); ++i) {
            // If the databases fail at index 2, a retry skips 0 and 1 and resumes at 2.
            if (stages_[i].kept && stageDone_[i])
                continue;
            // All steps of a stage start together and run to their end; then the first failure is raised.
            std::vector<QCoro::Task<void>> running;
            for (const StartupStep& step : stages_[i].steps) {
                if (step.label.isEmpty())
                    running.push_back(step.job());
                else
                    running.push_back(progress_.step(step.label, step.job));
            }
            std::exception_ptr first;
            // Every task is awaited even after a failure, so that no job of this stage is still
            // running when a retry starts it again. The failure kept is the first in list order,
            // not in time.
            for (auto& task : running) {
                try {
                    co_await task;
                } catch (...) {
                    if (!first)
                        first = std::current_exception();
                }
            }
            if (!self)
                co_return;
            if (first)
                std::rethrow_exception(first);
            stageDone_[i] = true;
        }
    } catch (...) {
        if (!self)
            co_return;
        // Cleared so that the next retry gets past the test at the top of load.
        loading_ = false;
        error_ = boundedText(describe(std::current_exception()));
        qWarning("Démarrage interrompu : %s", qPrintable(error_));
        emit changed();
        co_return;
    }
    loading_ = false;
    loaded_ = true;
    // The flags and the last label are set before the signal, so a listener may call ready()
    // straight from it.
    progress_.begin(startup_labels::interface);
    emit loaded();
}

void StartupHost::ready()
{
    if (readyHandled_ || !loaded_)
        return;
    readyHandled_ = true;
    progress_.end(startup_labels::interface);
    revealWhenDue();
}

QCoro::Task<void> StartupHost::revealWhenDue()
{
    QPointer<StartupHost> self(this);
    // Shown at 120 ms and ready at 250 ms, the splash waits 170 ms more; ready at 450 ms, it gives
    // way at once.
    const qint64 elapsed = elapsedMs_() - splashShownAtMs_;
    if (elapsed < minimumSplashMs)
        co_await waitMs_(int(minimumSplashMs - elapsed));
    if (self)
        emit self->reveal();
}

} // namespace sorel::app

#include "moc_startup_host.cpp"
