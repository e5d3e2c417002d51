// The one thread that reads PDF files, with the one MuPDF context of the process on it.
//
// `PdfEngine::shared()` starts it on first use. `run(job)` queues a job there and returns its future: jobs run
// one at a time in the order they were queued, and inside a job (only there) `PdfDocument` may be opened and
// read. A document never leaves that thread; a job returns plain values (text pages, paths, rasters) and its
// error (`PdfError` keeps its type) comes back through the future.
#pragma once

#include "core/app/off_main_thread.h"

#include <QFuture>
#include <QPromise>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace sorel {

class PdfEngine {
public:
    // Started at the first call and kept until the process ends.
    static PdfEngine& shared();

    template <typename Job>
    auto run(Job job) -> QFuture<std::invoke_result_t<Job&>>
    {
        using R = std::invoke_result_t<Job&>;
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        // Held by the task alone, so the job and what it holds are freed on the PDF thread once it has run.
        auto owned = std::make_shared<Job>(std::move(job));
        post([promise, owned] { detail::fulfil(*promise, *owned); });
        return future;
    }

    // True on the PDF thread.
    static bool isCurrentThread();

    PdfEngine(const PdfEngine&) = delete;
    PdfEngine& operator=(const PdfEngine&) = delete;

private:
    PdfEngine();
    ~PdfEngine();
    void post(std::function<void()> task);

    struct Worker;
    std::unique_ptr<Worker> worker_;
};

} // namespace sorel
