/*
 * Starts a coroutine that reports the search's result to the caller's callback.
 */
#include "app/services/ndi/ndi_runtime_check.h"

#include "core/services/ndi/ndi_runtime.h"

#include <QPointer>

#include <QCoro/QCoroTask>

namespace sorel::app {

void checkNdiRuntime(QObject* owner, std::function<void(const QString& path)> found)
{
    // Parameters, not captures: the lambda dies with this statement, while the coroutine keeps its
    // own copies.
    [](QPointer<QObject> self, std::function<void(const QString&)> report) -> QCoro::Task<void> {
        const std::optional<QString> runtime = co_await Ndi::findRuntime();
        if (self)
            report(runtime.value_or(QString()));
    }(QPointer<QObject>(owner), std::move(found));
}

} // namespace sorel::app
