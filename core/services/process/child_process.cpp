/*
 * Runs a program as the leader of its own process group and reports how it ended. Handlers on
 * QProcess and two timers set flags, collect bytes and signal the group; one promise, finished
 * when the child ends or fails to start, wakes the coroutine, which turns the flags into an
 * exception or a result. The group id stays 0 until the child has started, and a signal sent
 * before that does nothing.
 */
#include "core/services/process/child_process.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QProcess>
#include <QPromise>
#include <QTimer>

#include <csignal>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

namespace sorel {
namespace {

// The child leads its own group, whose id is its pid; the id stays reserved while a member of the group lives.
void signalGroup(qint64 group, int signal)
{
    // kill() with 0 would signal this program's own group, so a child that has not started is left
    // out.
    if (group > 0)
        ::kill(-static_cast<pid_t>(group), signal);
}

// Kills the group of a child still running when its run is destroyed (the program ends), and waits for its end.
struct GroupGuard {
    QProcess& process;
    // A reference, as the id is still 0 when the guard is built and is filled in once the child
    // starts.
    const qint64& group;
    ~GroupGuard()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        signalGroup(group, SIGKILL);
        process.waitForFinished(5000);
    }
};

// Built outside the coroutine: GCC 12 destroys some temporaries there twice.
QString startErrorText(const QString& program, const QProcess& process)
{
    return boundedText(QStringLiteral("Impossible de lancer « %1 » : %2").arg(program, process.errorString()));
}

QString cancelledText()
{
    return QStringLiteral("Annulé.");
}

} // namespace

QCoro::Task<ChildResult> runChild(ChildRun run)
{
    ChildResult result;
    bool timedOut = false;
    bool tooLong = false;
    bool failedToStart = false;
    bool cancelled = false;
    // Noted up front, because a QPointer turns null when its object dies: later, null alone could
    // not tell a lost owner from none given.
    const bool owned = !run.owner.isNull();
    auto ended = std::make_shared<QPromise<void>>();
    ended->start();
    const auto end = [ended] {
        if (!ended->future().isFinished())
            ended->finish();
    };

    qint64 group = 0;
    QProcess process;
    GroupGuard guard{process, group};
    QTimer deadline;
    QTimer finalKill;
    process.setProgram(run.program);
    process.setArguments(run.arguments);
    if (run.environment)
        process.setProcessEnvironment(*run.environment);
    if (!run.workingDirectory.isEmpty())
        process.setWorkingDirectory(run.workingDirectory);
    // Runs in the child before the program is loaded; setsid makes its pid the group id too, which
    // lets processId() serve as the group below.
    process.setChildProcessModifier([] { ::setsid(); });

    const auto take = [&](QProcess::ProcessChannel channel) {
        process.setReadChannel(channel);
        const QByteArray chunk = process.readAll();
        if (chunk.isEmpty())
            return;
        const bool out = channel == QProcess::StandardOutput;
        const std::function<void(const QByteArray&)>& forward = out ? run.onOutput : run.onError;
        if (forward) {
            forward(chunk);
            return;
        }
        QByteArray& kept = out ? result.output : result.error;
        const qsizetype limit = out ? run.outputLimit : run.errorLimit;
        // With a limit of 10, 8 bytes kept and a chunk of 5 make 13, cut to 10, and the group is
        // killed; exactly 10 passes. Later chunks are cut the same way, without a second kill from
        // here.
        kept += chunk;
        if (limit >= 0 && kept.size() > limit) {
            kept.truncate(limit);
            if (!tooLong) {
                tooLong = true;
                signalGroup(group, SIGKILL);
            }
        }
    };
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
                     [&] { take(QProcess::StandardOutput); });
    QObject::connect(&process, &QProcess::readyReadStandardError, &process,
                     [&] { take(QProcess::StandardError); });
    QObject::connect(&process, &QProcess::started, &process, [&] { group = process.processId(); });
    QObject::connect(&process, &QProcess::finished, &process, end);
    QObject::connect(&process, &QProcess::errorOccurred, &process, [&, end](QProcess::ProcessError error) {
        // QProcess emits no finished signal after a failed start, so the wait must end here; a
        // crash does emit it.
        if (error == QProcess::FailedToStart) {
            failedToStart = true;
            end();
        }
    });

    deadline.setSingleShot(true);
    finalKill.setSingleShot(true);
    QObject::connect(&finalKill, &QTimer::timeout, &process, [&] { signalGroup(group, SIGKILL); });
    // With a timeout of 1000 ms and a grace of 200, SIGTERM goes out at 1000 and SIGKILL at 1200
    // unless the child has ended.
    QObject::connect(&deadline, &QTimer::timeout, &process, [&] {
        timedOut = true;
        if (run.termGrace.count() > 0) {
            signalGroup(group, SIGTERM);
            finalKill.start(run.termGrace);
        } else {
            signalGroup(group, SIGKILL);
        }
    });

    QMetaObject::Connection ownerGone;
    if (owned)
        ownerGone = QObject::connect(run.owner.data(), &QObject::destroyed, &process, [&] {
            cancelled = true;
            signalGroup(group, SIGKILL);
        });

    if (owned && run.owner.isNull())
        throw ChildCancelled(cancelledText());
    process.start();
    if (run.timeout.count() > 0)
        deadline.start(run.timeout);
    if (!run.input.isEmpty())
        process.write(run.input);
    // QProcess closes the pipe once the buffered input is written; without this, a child reading
    // to end of file would keep waiting.
    process.closeWriteChannel();
    const QFuture<void> done = ended->future();
    co_await done;
    deadline.stop();
    finalKill.stop();
    QObject::disconnect(ownerGone);

    if (failedToStart)
        throw ChildStartError(startErrorText(run.program, process));
    if (cancelled) {
        signalGroup(group, SIGKILL);
        throw ChildCancelled(cancelledText());
    }
    // Must come before the flags are read: these last bytes may pass the limit and set `tooLong`.
    take(QProcess::StandardOutput);
    take(QProcess::StandardError);
    // A child that was being ended may leave members of its group behind its own end (the program a launcher ran).
    if (timedOut || tooLong)
        signalGroup(group, SIGKILL);
    // The order matters: a child ended by a signal from here also reports a crash exit, so the
    // time-out and then the size limit are tested first.
    if (timedOut)
        result.end = ChildResult::End::timedOut;
    else if (tooLong)
        result.end = ChildResult::End::tooLong;
    else if (process.exitStatus() == QProcess::CrashExit)
        result.end = ChildResult::End::crashed;
    else
        result.exitCode = process.exitCode();
    co_return result;
}

bool isProgramFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

QProcessEnvironment environmentWithout(const QStringList& upperNames)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // keys() returns a list of its own, so removing does not disturb the loop; `http_proxy` goes
    // when `HTTP_PROXY` is listed.
    for (const QString& name : environment.keys())
        if (upperNames.contains(name.toUpper()))
            environment.remove(name);
    return environment;
}

} // namespace sorel
