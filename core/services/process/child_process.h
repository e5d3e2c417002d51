// A program of this computer run as a child: by argument list, never through a shell, in a session and process
// group of its own, so that a time-out or a cancel ends everything it started (a launcher script and the program
// it runs). Its outputs are read while it runs, so a full pipe never blocks it, and what is kept of them is bounded.
//
// Everything runs on the caller's thread through its event loop; nothing waits there.
#pragma once

#include "core/error.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace sorel {

// The program could not be started (missing, not executable): the system's text.
class ChildStartError : public ErrorOf<ChildStartError> {
    using ErrorOf::ErrorOf;
};

// The run's owner went before the child ended: the group was killed.
class ChildCancelled : public ErrorOf<ChildCancelled> {
    using ErrorOf::ErrorOf;
};

struct ChildRun {
    QString program;
    QStringList arguments;
    std::optional<QProcessEnvironment> environment; // none: the program's own
    QString workingDirectory;                       // empty: the program's own
    QByteArray input;                               // written to the standard input, which is then closed
    std::chrono::milliseconds timeout{0};           // 0: none
    // At the time-out the group receives SIGTERM, then SIGKILL this long after; 0: SIGKILL at once.
    std::chrono::milliseconds termGrace{0};
    // Bytes kept of each output; beyond them the group is killed. Negative: no bound.
    qsizetype outputLimit = -1;
    qsizetype errorLimit = -1;
    // Given, a stream's chunks go there as they arrive and are not kept (nor bounded).
    std::function<void(const QByteArray&)> onOutput;
    std::function<void(const QByteArray&)> onError;
    // Given, its destruction during the run kills the group and the run fails with `ChildCancelled`.
    QPointer<QObject> owner;
};

struct ChildResult {
    enum class End { exited, crashed, timedOut, tooLong };
    End end = End::exited;
    int exitCode = 0;  // meaningful when `exited`
    QByteArray output; // what was kept of each stream
    QByteArray error;
};

// Runs the child to its end. Fails with `ChildStartError` when it cannot start, `ChildCancelled` when its owner
// went.
QCoro::Task<ChildResult> runChild(ChildRun run);

// True when `path` names an executable file (not a folder).
bool isProgramFile(const QString& path);

// The program's environment without the variables whose upper-case name is one of `upperNames`.
QProcessEnvironment environmentWithout(const QStringList& upperNames);

} // namespace sorel
