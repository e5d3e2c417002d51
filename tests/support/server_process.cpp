/*
 * Runs the server program for tests in two ways: as a child that stays up while its output is
 * polled, and as a single command whose exit code and streams are collected at its end. Both build
 * their database arguments from the data folder in the same way. What the child prints is read
 * through `output` alone, which the waits for the address and for a registration code call again
 * and again. `start` comes first: until then there is no process, and the calls that end it do
 * nothing.
 */
#include "tests/support/server_process.h"

#include "tests/support/postgres_cluster.h"
#include "tests/support/test_support.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace sorel::test {

namespace {

// The server families' second run puts the program on the tests' PostgreSQL too.
QStringList databaseArguments(const QString& dataFolder)
{
    // An empty name means no PostgreSQL for this run: the option is then left out altogether
    // rather than passed with an empty value.
    const QString database = serverDatabaseFor(dataFolder);
    return database.isEmpty() ? QStringList() : QStringList{QStringLiteral("--database"), database};
}

} // namespace

ServerProcess::ServerProcess(QString dataFolder)
    : dataFolder_(std::move(dataFolder))
{
}

ServerProcess::~ServerProcess()
{
    stop();
}

QString ServerProcess::programPath()
{
    return QStringLiteral(SOREL_BINARY_DIR "/bin/la-sorel-server");
}

bool ServerProcess::start(const QStringList& extraArguments)
{
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    // A second start must not find the address line of the run before it, so the kept text and the
    // origin are emptied first.
    printed_.clear();
    origin_.clear();
    process_->start(programPath(), QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"),
                                               dataFolder_} + databaseArguments(dataFolder_) + extraArguments);
    static const QRegularExpression listening(QStringLiteral("à l'écoute sur (http://127\\.0\\.0\\.1:\\d+)"));
    // The wait also ends when the process is no longer running, so a program that fails at once
    // does not cost the full 30 seconds; the origin, still empty then, makes the result false.
    const bool ready = processEventsUntil(
        [&] {
            const QString text = output();
            const QRegularExpressionMatch found = listening.match(text);
            if (found.hasMatch())
                origin_ = found.captured(1);
            return !origin_.isEmpty() || process_->state() == QProcess::NotRunning;
        },
        30'000);
    return ready && !origin_.isEmpty();
}

void ServerProcess::kill()
{
    if (!process_)
        return;
    process_->kill();
    process_->waitForFinished(10'000);
}

void ServerProcess::stop()
{
    if (!process_ || process_->state() == QProcess::NotRunning)
        return;
    process_->terminate();
    if (!process_->waitForFinished(10'000))
        kill();
}

void ServerProcess::terminate()
{
    if (process_)
        process_->terminate();
}

int ServerProcess::exitCode(int timeoutMs)
{
    // waitForFinished also returns false for a process that had already ended, so the state is
    // looked at again before -1 is given.
    if (!process_ || !process_->waitForFinished(timeoutMs) || process_->exitStatus() != QProcess::NormalExit)
        return process_ && process_->state() == QProcess::NotRunning && process_->exitStatus() == QProcess::NormalExit
                   ? process_->exitCode()
                   : -1;
    return process_->exitCode();
}

qint64 ServerProcess::pid() const
{
    return process_ && process_->state() != QProcess::NotRunning ? process_->processId() : 0;
}

QString ServerProcess::output()
{
    // readAll empties the process's buffer, so each piece is added to the kept text; otherwise a
    // code read during one wait would be lost to the next.
    if (process_)
        printed_ += QString::fromUtf8(process_->readAll());
    return printed_;
}

QString ServerProcess::registrationCode(const QString& email, int timeoutMs)
{
    QString code;
    processEventsUntil(
        [&] {
            code = registrationCodeIn(output(), email);
            return !code.isEmpty();
        },
        timeoutMs);
    return code;
}

AccountProfile completeProfile(AccountUsage usage)
{
    AccountProfile profile;
    profile.usage = usage;
    profile.firstName = QStringLiteral("Ana");
    profile.lastName = QStringLiteral("Kabila");
    profile.churchName = QStringLiteral("Église de la Gombe");
    profile.country = QStringLiteral("CD");
    profile.locality = QStringLiteral("Kintambo");
    profile.address = QStringLiteral("12 avenue Lemera");
    profile.phone = QStringLiteral("+243812345678");
    return profile;
}

QString registrationCodeIn(const QString& text, const QString& email)
{
    // The address is trimmed and put in lower case to match the printed line, and escaped because
    // its dots and plus signs would otherwise act as pattern characters.
    const QRegularExpression line(QStringLiteral("Code d'inscription pour %1 : (\\d{6})")
                                      .arg(QRegularExpression::escape(email.trimmed().toLower())));
    QString code;
    // Later matches overwrite earlier ones: with 111111 and then 222222 printed for the same
    // address, 222222 is returned.
    for (const QRegularExpressionMatch& found : line.globalMatch(text))
        code = found.captured(1);
    return code;
}

ServerCommandRun runServerCommand(const QString& dataFolder, const QStringList& arguments)
{
    QProcess program;
    program.start(ServerProcess::programPath(),
                  QStringList{QStringLiteral("--data"), dataFolder} + databaseArguments(dataFolder) + arguments);
    ServerCommandRun run;
    // On a timeout or a failed start, the run is returned with its defaults: exit code -1 and both
    // texts empty.
    if (!program.waitForFinished(60'000)) {
        program.kill();
        program.waitForFinished(10'000);
        return run;
    }
    run.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    run.printed = QString::fromUtf8(program.readAllStandardOutput());
    run.errors = QString::fromUtf8(program.readAllStandardError());
    return run;
}

QString addCatalogueContent(const QString& dataFolder, const CatalogueContent& content)
{
    QStringList arguments{QStringLiteral("add"), QStringLiteral("content"), content.file, QStringLiteral("--kind"),
                          content.kind};
    if (!content.title.isEmpty())
        arguments << QStringLiteral("--name") << content.title;
    if (!content.preview.isEmpty())
        arguments << QStringLiteral("--preview") << content.preview;
    const ServerCommandRun run = runServerCommand(dataFolder, arguments);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // The program prints its journal's lines first, the id last.
    return run.exitCode == 0 ? run.printed.trimmed().section(QLatin1Char('\n'), -1) : QString();
}

} // namespace sorel::test
