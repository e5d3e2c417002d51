// Helpers shared by the tests: awaiting a coroutine from a test body, and waiting on the event loop.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QThread>

#include <QCoro/QCoroTask>

#include <QEventLoop>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace sorel::test {

// Runs the event loop until `task` finishes and gives its result (or rethrows its failure). Unlike
// QCoro::waitFor it also copes with a task that finished before it was awaited.
template <typename T>
T await(QCoro::Task<T>&& task)
{
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr failure;
    bool done = false;
    // The closure is named: a coroutine reads its captures from the closure object while it runs.
    auto body = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                result = true;
            } else {
                result = co_await std::move(task);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    };
    QCoro::Task<> awaiting = body();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// The whole content of a file, empty when it cannot be read.
QByteArray readFile(const QString& path);
// Writes a fixture file, creating its folder; a failure fails the current test.
void writeFile(const QString& path, const QByteArray& bytes);
// `seconds` of a mono 16-bit 22,050 Hz WAV sine at `hertz`.
QByteArray toneWav(double hertz, double seconds);
// Creates a SQLite file from a script of statements; a failing statement fails the current test.
void createSqliteFile(const QString& path, const QString& sql);

// How long a wait for an event that should come (a frame swapped, a signal, a file on disk) gives it before the
// test fails: one generous time for every such wait, since a machine at a load of 8 to 14 drew a frame or
// answered a request well after 15 s. A wait that should fail names a short time of its own.
inline constexpr int eventTimeoutMs = 90'000;

// Runs the event loop until `done` holds or `timeoutMs` passes; returns whether it holds.
bool processEventsUntil(const std::function<bool()>& done, int timeoutMs = eventTimeoutMs);

} // namespace sorel::test
