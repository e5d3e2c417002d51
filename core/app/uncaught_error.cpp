/*
 * Wraps a detached task in a coroutine that catches whatever it throws and hands it, with a short
 * text, to one mutex-guarded process-wide handler, or to the log when none is set or the handler
 * itself throws.
 */
#include "core/app/uncaught_error.h"

#include "core/error.h"

#include <QDebug>

#include <mutex>

namespace sorel {

namespace {

std::mutex handlerMutex;

UncaughtErrorHandler& currentHandler()
{
    static UncaughtErrorHandler handler;
    return handler;
}

void logUncaught(std::exception_ptr, const QString& text)
{
    qCritical().noquote() << "Erreur non interceptée :" << text;
}

// The task is a by-value parameter, so this frame owns it until it ends.
QCoro::Task<> guard(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
}

} // namespace

UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler)
{
    std::lock_guard lock(handlerMutex);
    return std::exchange(currentHandler(), std::move(handler));
}

QString describeError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SorelError& failure) {
        return failure.message();
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("erreur inconnue");
    }
}

void reportUncaughtError(std::exception_ptr error)
{
    // Copied under the lock and called after its release, so a handler may itself replace the
    // handler without deadlocking on the non-recursive mutex.
    UncaughtErrorHandler handler;
    {
        std::lock_guard lock(handlerMutex);
        handler = currentHandler();
    }
    const QString text = describeError(error);
    try {
        if (handler)
            handler(error, text);
        else
            logUncaught(error, text);
    } catch (...) {
        // A failing handler must not turn one lost error into a crash.
        logUncaught(error, text);
    }
}

void runDetached(QCoro::Task<> task)
{
    guard(std::move(task));
}

} // namespace sorel
