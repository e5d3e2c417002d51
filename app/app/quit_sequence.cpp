#include "app/app/quit_sequence.h"

#include "core/app/uncaught_error.h"

#include <QCoro/QCoroSignal>
#include <QObject>

#include <memory>

namespace sorel::app {

namespace {

// Ends when `task` ends or after `limit`, whichever comes first; the task runs on by itself.
class Finished : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void done();
};

QCoro::Task<bool> atMost(QCoro::Task<void> task, std::chrono::milliseconds limit)
{
    auto finished = std::make_shared<Finished>();
    auto ended = std::make_shared<bool>(false);
    auto run = [](QCoro::Task<void> task, std::shared_ptr<Finished> finished,
                  std::shared_ptr<bool> ended) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {
        }
        *ended = true;
        Q_EMIT finished->done();
    };
    runDetached(run(std::move(task), finished, ended));
    if (*ended)
        co_return true;
    const auto signalled = co_await qCoro(finished.get(), &Finished::done, limit);
    co_return signalled.has_value();
}

// One bounded wait of the sequence, logged when it begins and when it runs out.
QCoro::Task<void> step(const char* what, QCoro::Task<void> task, std::chrono::milliseconds limit)
{
    qInfo("Fermeture : %s (au plus %lld ms)", what, static_cast<long long>(limit.count()));
    // Tasks are named before they are awaited: a temporary in an awaited expression is not safe with this compiler.
    QCoro::Task<bool> bounded = atMost(std::move(task), limit);
    if (!co_await std::move(bounded))
        qWarning("Fermeture : %s sans réponse après %lld ms, la fermeture continue", what,
                 static_cast<long long>(limit.count()));
}

} // namespace

std::function<void(QuitLimits)>& quitStartedHook()
{
    static std::function<void(QuitLimits)> hook;
    return hook;
}

QCoro::Task<void> runQuitSequence(QuitSteps steps, QuitLimits limits)
{
    if (quitStartedHook())
        quitStartedHook()(limits);
    if (steps.endSupport)
        steps.endSupport();
    QCoro::Task<void> released = step("relâchement du bouton de confirmation", steps.pointerReleased(),
                                      limits.pointerRelease);
    co_await std::move(released);
    if (!steps.alive())
        co_return;
    if (steps.outputsHidden) {
        QCoro::Task<void> hidden = step("masquage des fenêtres de sortie", steps.outputsHidden(), limits.outputsHidden);
        co_await std::move(hidden);
        if (!steps.alive())
            co_return;
    }
    if (steps.settleEditors)
        steps.settleEditors();
    QCoro::Task<void> flushed = step("écriture des données en attente", steps.storesFlushed(), limits.storesFlushed);
    co_await std::move(flushed);
    if (!steps.alive())
        co_return;
    qInfo("Fermeture : fenêtre principale fermée");
    steps.closeWindow();
}

} // namespace sorel::app

#include "quit_sequence.moc"
