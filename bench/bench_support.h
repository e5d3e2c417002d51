// Helpers shared by the benchmarks: awaiting a task on the event loop while timing its turns, and a p90 statistic.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

namespace sorel {

// Runs the event loop until the task is done; the longest single turn of the loop goes to `longestTurnMs`.
template <typename T>
inline T benchAwait(QCoro::Task<T>&& task, double* longestTurnMs = nullptr)
{
    std::optional<T> result;
    std::exception_ptr failure;
    bool done = false;
    // The closure is named: a coroutine reads its captures from it while it runs.
    auto body = [&]() -> QCoro::Task<> {
        try {
            result = co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    };
    QCoro::Task<> waiting = body();
    QElapsedTimer turn;
    while (!done) {
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (longestTurnMs)
            *longestTurnMs = std::max(*longestTurnMs, double(turn.nsecsElapsed()) / 1e6);
    }
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

inline double benchP90(const std::vector<double>& values)
{
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted[size_t(double(sorted.size() - 1) * 0.9)];
}

} // namespace sorel
