// The real program started as users start it, for the benchmarks of its start: bin/LaSorel beside the benchmarks'
// folder, launched on a data folder of its own and waited for until its main window is revealed with its frame, as
// the start-up journal says ("Démarrage terminé"). Its profile's server is a port that refuses, never the default
// address a server beside it may answer on: the program works offline and starts no server of its own.
#pragma once

#include "tests/support/server_address.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>

#include <optional>

namespace sorel::bench {

// `process` started on `dataFolder`, its server `closed`; the seconds from its launch to the revealed window, or
// nothing (the process killed) when it was not revealed within 30 s of silence.
inline std::optional<double> startProgram(QProcess& process, const QString& dataFolder, const test::ClosedPort& closed)
{
    test::giveServerAddress(dataFolder, closed.origin());
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/LaSorel"));
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LASOREL_DATA"), dataFolder);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program);
    QByteArray output;
    bool revealed = false;
    while (!revealed && process.waitForReadyRead(30000)) {
        output += process.readAll();
        revealed = output.contains("Démarrage terminé");
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (revealed)
        return seconds;
    process.kill();
    process.waitForFinished();
    return std::nullopt;
}

} // namespace sorel::bench
