/*
 * Runs the print spooler's command-line tools as coroutines and turns their exit state and output
 * into a list of printers or an error text. Both tools go through runProgram(), which awaits the
 * start and then the end of the process and hands back one Outcome.
 */
#include "app/services/scores/cups_printing.h"

#include "core/app/translations.h"

#include <QProcess>

#include <QCoro/QCoroProcess>

#include <memory>

namespace sorel::app {

namespace {

constexpr int waitMs = 15000;

// Read ran before the exit code: it stays false after a failed start, a timeout or a crash.
struct Outcome {
    bool ran = false;
    int exitCode = -1;
    QString output;
    QString errors;
};

// Program and arguments are taken by value so that the coroutine frame owns them across
// suspensions.
QCoro::Task<Outcome> runProgram(QString program, QStringList arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    // A program that reads its input gets end of file at once instead of waiting for the timeout.
    process->setStandardInputFile(QProcess::nullDevice());
    Outcome outcome;
    // Awaited tasks are named first: GCC 12 destroys the temporaries of a co_await expression twice.
    QCoro::Task<bool> starting = qCoro(process.get()).start(QIODevice::ReadOnly);
    if (!co_await std::move(starting))
        co_return outcome;
    QCoro::Task<bool> finishing = qCoro(process.get()).waitForFinished(std::chrono::milliseconds(waitMs));
    if (!co_await std::move(finishing)) {
        // This wait blocks the calling thread, for up to 1 s, so that the killed process can end
        // before its QProcess is destroyed.
        process->kill();
        process->waitForFinished(1000);
        co_return outcome;
    }
    outcome.ran = process->exitStatus() == QProcess::NormalExit;
    outcome.exitCode = process->exitCode();
    outcome.output = QString::fromLocal8Bit(process->readAllStandardOutput());
    outcome.errors = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
    co_return outcome;
}

} // namespace

QCoro::Task<QStringList> spoolerPrinters()
{
    QCoro::Task<Outcome> running = runProgram(QStringLiteral("lpstat"), {QStringLiteral("-a")});
    const Outcome outcome = co_await std::move(running);
    QStringList printers;
    if (!outcome.ran || outcome.exitCode != 0)
        co_return printers;
    // "<printer> accepting requests since …": the name is the first word.
    for (const QString& line : outcome.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // "Hall accepting requests since Mon" gives "Hall"; a name listed twice is kept once, at
        // its first place.
        const QString name = line.section(QLatin1Char(' '), 0, 0).trimmed();
        if (!name.isEmpty() && !printers.contains(name))
            printers.append(name);
    }
    co_return printers;
}

QStringList lpArguments(const PrintRequest& request)
{
    // A count of 0 or below is raised to 1.
    QStringList arguments{QStringLiteral("-d"), request.printer, QStringLiteral("-n"),
                          QString::number(std::max(1, request.copies))};
    if (!request.pages.trimmed().isEmpty())
        arguments << QStringLiteral("-P") << request.pages.trimmed();
    if (!request.title.isEmpty())
        arguments << QStringLiteral("-t") << request.title;
    // Ends the options, so a file name that starts with a dash is still read as a file.
    arguments << QStringLiteral("--") << request.file;
    return arguments;
}

QCoro::Task<std::optional<QString>> spoolPrint(PrintRequest request)
{
    QCoro::Task<Outcome> running = runProgram(QStringLiteral("lp"), lpArguments(request));
    const Outcome outcome = co_await std::move(running);
    if (!outcome.ran)
        co_return sorel::tr(QStringLiteral("Le programme d'impression « lp » n'a pas pu être lancé."));
    // The program's own message is preferred; the general sentence stands in when it wrote none.
    if (outcome.exitCode != 0)
        co_return outcome.errors.isEmpty() ? sorel::tr(QStringLiteral("L'imprimante a refusé le document."))
                                           : outcome.errors;
    // No value means the spooler took the job, not that the pages have been printed.
    co_return std::nullopt;
}

} // namespace sorel::app
