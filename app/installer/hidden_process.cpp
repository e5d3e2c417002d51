#include "app/installer/hidden_process.h"

#include <QProcess>

#include <QCoro/QCoroProcess>

#include <memory>

namespace sorel::app {

QCoro::Task<int> HiddenProcess::run(QString program, QStringList arguments, bool wait, QString workingDirectory)
{
    if (!wait) {
        if (!QProcess::startDetached(program, arguments, workingDirectory))
            throw ProcessLaunchException(QStringLiteral("Lancement impossible : %1").arg(program));
        co_return 0;
    }
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setWorkingDirectory(workingDirectory);
    // Nothing is read from it: what it prints goes where the program's own output goes.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    // Awaited tasks are named first: GCC 12 destroys the temporaries of a co_await expression twice.
    QCoro::Task<bool> starting = qCoro(process.get()).start(QIODevice::ReadOnly);
    if (!co_await std::move(starting))
        throw ProcessLaunchException(QStringLiteral("Lancement impossible (%1) : %2").arg(process->errorString(), program));
    QCoro::Task<bool> finishing = qCoro(process.get()).waitForFinished(-1);
    co_await std::move(finishing);
    co_return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
}

} // namespace sorel::app
