// The system keyring's jobs (qtkeychain) run on a thread of their own. The first job finds which keyring answers
// (it loads libsecret and asks the session bus) and every job waits for the keyring's answer: neither is the
// window's thread's to wait for. All of the program's keyring jobs go through here, so that qtkeychain's queue of
// jobs lives on that one thread.
#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

#include <memory>

namespace QKeychain {
class Job;
}

namespace sorel {

// A keyring job lives on the keyring's thread once run: it is deleted there.
struct DeleteOnItsThread {
    void operator()(QObject* object) const { object->deleteLater(); }
};
template <typename JobType>
using KeyringJob = std::unique_ptr<JobType, DeleteOnItsThread>;

// Runs `job` (made and set up on the calling thread, not started, without parent) on the keyring's thread and
// completes on the calling thread once it finished; its results are read then.
QCoro::Task<void> runKeyringJob(QKeychain::Job& job);

} // namespace sorel
