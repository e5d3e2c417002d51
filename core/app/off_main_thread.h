// Runs a heavy decoding or hashing job away from the user-interface thread when its input is large.
//
// A job whose input is `offMainThreadThreshold` characters or bytes or more runs on a one-shot worker thread of
// its own, which ends with the job; a smaller one runs at once on the calling thread. Either way the result, or
// the job's error, comes back through the returned future. The job must take and return plain values (texts,
// bytes, value types): it shares nothing with the caller while it runs.
#pragma once

#include <QByteArray>
#include <QException>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <QThread>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace sorel {

inline constexpr qsizetype offMainThreadThreshold = 262144;

namespace detail {

template <typename R, typename F>
void fulfil(QPromise<R>& promise, F& job)
{
    try {
        if constexpr (std::is_void_v<R>) {
            job();
        } else {
            promise.addResult(job());
        }
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
}

} // namespace detail

// Runs `job()` on a new worker thread of its own, whatever its size; the thread ends with the job.
template <typename F>
auto onOneShotThread(F job) -> QFuture<std::invoke_result_t<F>>
{
    using R = std::invoke_result_t<F>;
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    // Started before the worker runs, so a caller that asks for the result at once waits for it.
    promise->start();
    QThread* worker = QThread::create([promise, job = std::move(job)]() mutable {
        // The job, and all it holds, is freed here, not later with the thread object on the caller's thread.
        F own = std::move(job);
        detail::fulfil(*promise, own);
    });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    return future;
}

// Frees `value` on a new worker thread, so that the calling thread does not walk a large document to free it.
template <typename T>
void freeOffMainThread(T value)
{
    onOneShotThread([value = std::move(value)] {});
}

// Runs `job()` inline when `inputSize` is under the threshold, otherwise on a new worker thread.
template <typename F>
auto offMainThread(qsizetype inputSize, F job) -> QFuture<std::invoke_result_t<F>>
{
    using R = std::invoke_result_t<F>;
    if (inputSize < offMainThreadThreshold) {
        QPromise<R> promise;
        QFuture<R> future = promise.future();
        promise.start();
        detail::fulfil(promise, job);
        return future;
    }
    return onOneShotThread(std::move(job));
}

// The job receives its own copy of the input.
template <typename F>
auto offMainThread(QByteArray input, F job)
{
    const qsizetype size = input.size();
    return offMainThread(size, [input = std::move(input), job = std::move(job)]() mutable { return job(std::move(input)); });
}

template <typename F>
auto offMainThread(QString input, F job)
{
    const qsizetype size = input.size();
    return offMainThread(size, [input = std::move(input), job = std::move(job)]() mutable { return job(std::move(input)); });
}

} // namespace sorel
