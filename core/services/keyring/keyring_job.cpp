/*
 * Runs a keyring job on one lasting thread and resumes the caller when the job has finished.
 */
#include "core/services/keyring/keyring_job.h"

#include "core/app/signal_wait.h"

#include <QCoreApplication>
#include <QThread>

#include <qt6keychain/keychain.h>

namespace sorel {

namespace {

// Started with the first job; ended with the application object.
QThread* keyringThread()
{
    static QThread* const thread = [] {
        auto* made = new QThread;
        made->setObjectName(QStringLiteral("keyring"));
        made->start();
        qAddPostRoutine([] {
            keyringThread()->quit();
            keyringThread()->wait();
        });
        return made;
    }();
    return thread;
}

} // namespace

QCoro::Task<void> runKeyringJob(QKeychain::Job& job)
{
    // Prepared before the job is started, so that its `finished` signal cannot come too early to
    // be seen.
    QCoro::Task<void> finished = nextEmission(&job, &QKeychain::Job::finished);
    job.moveToThread(keyringThread());
    // Queued to the job, which now belongs to the keyring's thread, so `start` runs there.
    QMetaObject::invokeMethod(&job, [&job] { job.start(); }, Qt::QueuedConnection);
    co_await std::move(finished);
}

} // namespace sorel
