// Helpers shared by the tests: awaiting a coroutine from a test body, and waiting on the event loop.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <QCoro/QCoroTask>

#include <functional>

namespace sorel::test {

// Runs the event loop until `task` finishes and gives its result (or rethrows its failure).
template <typename T>
T await(QCoro::Task<T>&& task)
{
    return QCoro::waitFor(std::move(task));
}

// Runs the event loop until `done` holds or `timeoutMs` passes; returns whether it holds.
bool processEventsUntil(const std::function<bool()>& done, int timeoutMs = 5000);

} // namespace sorel::test
