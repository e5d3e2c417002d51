// Holds a database's worker busy until released, so that what a test does meanwhile surely happens before the
// statements queued behind (a store that has not loaded yet, a listing still running).
#pragma once

#include "core/services/database/sqlite_connection.h"

#include <QSemaphore>

#include <memory>

namespace sorel::test {

class HeldWorker {
public:
    explicit HeldWorker(const std::shared_ptr<SqliteConnection>& db)
        : gate_(std::make_shared<QSemaphore>())
    {
        db->run([gate = gate_](SqliteDb&) { gate->acquire(); });
    }
    ~HeldWorker() { release(); }
    HeldWorker(const HeldWorker&) = delete;
    HeldWorker& operator=(const HeldWorker&) = delete;

    void release()
    {
        if (!released_)
            gate_->release();
        released_ = true;
    }

private:
    std::shared_ptr<QSemaphore> gate_;
    bool released_ = false;
};

} // namespace sorel::test
