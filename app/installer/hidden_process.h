// Starting helper programs: always with an argument list (never through a shell's parsing of one command line),
// without a window, optionally waiting for their exit code without blocking the thread.
#pragma once

#include "core/error.h"

#include <QCoro/QCoroTask>
#include <QStringList>

namespace sorel::app {

// A program could not be started; the message is French.
class ProcessLaunchException : public ErrorOf<ProcessLaunchException> {
public:
    using ErrorOf::ErrorOf;
};

class HiddenProcess {
public:
    // Runs `program` with `arguments`. Waiting, answers its exit code (a crash counts as -1); not waiting, starts
    // it detached from this process (it outlives it) and answers 0. Throws ProcessLaunchException.
    static QCoro::Task<int> run(QString program, QStringList arguments, bool wait = true,
                                QString workingDirectory = {});
};

} // namespace sorel::app
