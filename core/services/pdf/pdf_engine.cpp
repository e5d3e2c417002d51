/*
 * Queues jobs from other threads and runs them one by one on a worker thread that holds the MuPDF
 * context. `post` appends a task under the mutex and wakes the worker, whose loop takes the front
 * task and runs it. Two thread-local values, set when the loop starts, let `pdfContext` refuse
 * callers on other threads and report a context that could not be created. The error factories
 * build the French messages.
 */
#include "core/services/pdf/pdf_engine.h"

#include "core/services/pdf/pdf_context.h"
#include "core/services/pdf/pdf_error.h"

#include <QLoggingCategory>

#include <mupdf/fitz.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace sorel {

namespace {

Q_LOGGING_CATEGORY(pdfLog, "sorel.pdf")

thread_local bool onPdfThread = false;
thread_local fz_context* threadContext = nullptr;

// MuPDF's notices go to the journal at debug level: a damaged but readable file is no event for the user.
void journalWarning(void*, const char* message)
{
    qCDebug(pdfLog).noquote() << "MuPDF :" << QString::fromUtf8(message);
}

void journalError(void*, const char* message)
{
    qCDebug(pdfLog).noquote() << "MuPDF, erreur :" << QString::fromUtf8(message);
}

fz_context* newContext()
{
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx)
        return nullptr;
    fz_set_warning_callback(ctx, journalWarning, nullptr);
    fz_set_error_callback(ctx, journalError, nullptr);
    bool failed = false;
    // MuPDF errors arrive by longjmp, so the catch only sets a flag and the context is dropped
    // after the block.
    fz_try(ctx) { fz_register_document_handlers(ctx); }
    fz_catch(ctx) { failed = true; }
    if (failed) {
        fz_drop_context(ctx);
        return nullptr;
    }
    return ctx;
}

} // namespace

struct PdfEngine::Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    std::thread thread;

    void loop()
    {
        onPdfThread = true;
        // Created here because the variable is thread-local. On failure it stays null and the loop
        // still runs jobs, so each `pdfContext` call reports the error.
        threadContext = newContext();
        for (;;) {
            std::function<void()> task;
            {
                // The lock ends before the task runs, so other threads, or the job itself, can
                // queue more work meanwhile.
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return !tasks.empty(); });
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            task();
        }
    }
};

PdfEngine::PdfEngine()
    : worker_(std::make_unique<Worker>())
{
    worker_->thread = std::thread([worker = worker_.get()] { worker->loop(); });
}

PdfEngine::~PdfEngine() = default;

PdfEngine& PdfEngine::shared()
{
    static PdfEngine* engine = new PdfEngine();  // never destroyed: its thread waits for jobs until the very end
    return *engine;
}

bool PdfEngine::isCurrentThread()
{
    return onPdfThread;
}

void PdfEngine::post(std::function<void()> task)
{
    {
        std::lock_guard lock(worker_->mutex);
        worker_->tasks.push_back(std::move(task));
    }
    worker_->wake.notify_one();
}

PdfError PdfError::unreadable(const QString& detail)
{
    return PdfError(QStringLiteral("PDF illisible : %1").arg(boundedText(detail, 300)));
}

PdfError PdfError::passwordProtected()
{
    return PdfError(QStringLiteral("PDF protégé par un mot de passe."));
}

namespace detail {

fz_context* pdfContext()
{
    // Tested first: on other threads the context is null too, and the second test would give them
    // the wrong error.
    if (!onPdfThread)
        throw std::logic_error("PDF document used outside the PDF thread");
    if (!threadContext)
        throw PdfError::unreadable(QStringLiteral("le moteur PDF n'a pas pu démarrer"));
    return threadContext;
}

} // namespace detail

} // namespace sorel
