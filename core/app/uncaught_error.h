// The one place where errors that nobody awaits end up: fire-and-forget tasks route their failures here, so an
// error inside a detached job never ends the process.
//
// The journal installs its own handler at start-up (AppLog::install); until then the default logs "Erreur non interceptée".
#pragma once

#include <QCoro/QCoroTask>

#include <QString>

#include <exception>
#include <functional>

namespace sorel {

// Receives the failure and a short text of it (the error's message when it has one).
using UncaughtErrorHandler = std::function<void(std::exception_ptr error, const QString& text)>;

// Replaces the process-wide handler; an empty handler restores the default. Returns the previous handler.
UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler);
// Hands a failure to the current handler (any thread; the handler runs on the calling thread).
void reportUncaughtError(std::exception_ptr error);
// The text of a failure as the handler receives it.
QString describeError(std::exception_ptr error);

// Starts `task` without waiting for it; its failure goes to the handler.
void runDetached(QCoro::Task<> task);

} // namespace sorel
