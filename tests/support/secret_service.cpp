#include "tests/support/secret_service.h"

#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <string>

namespace sorel::test {
namespace {

constexpr const char* ownBusMarker = "SOREL_TEST_ON_OWN_BUS";

bool secretServiceAnswers()
{
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
}

struct OwnBusRun {
    bool passed = false;
    bool skipped = false;
    std::string output;
};

// Runs the current test again in a process of its own on a session bus of its own and tells how it went.
OwnBusRun runCurrentTestOnOwnBus()
{
    OwnBusRun run;
    const QString session = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    if (session.isEmpty()) {
        run.skipped = true;
        run.output = "no dbus-run-session to give the test a session bus of its own";
        return run;
    }
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                               .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(ownBusMarker), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(session, {QStringLiteral("--"), QCoreApplication::applicationFilePath(), filter});
    const bool ended = process.waitForFinished(500'000);
    const QByteArray output = process.readAll();
    run.output = output.toStdString();
    if (!ended) {
        process.kill();
        process.waitForFinished(10'000);
        run.output += "\nthe test on its own bus did not end";
        return run;
    }
    run.skipped = output.contains("[  SKIPPED ]");
    run.passed = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return run;
}

void skip(const std::string& why)
{
    GTEST_SKIP() << why;
}

} // namespace

bool onOwnBus()
{
    return !qEnvironmentVariableIsEmpty(ownBusMarker);
}

bool ranOnOwnBus()
{
    if (onOwnBus())
        return false;
    const OwnBusRun run = runCurrentTestOnOwnBus();
    if (run.skipped)
        skip(run.output);
    else
        EXPECT_TRUE(run.passed) << run.output;
    return true;
}

bool startSecretService(const QString& folder)
{
    if (!QDBusConnection::sessionBus().isConnected())
        return false;
    if (secretServiceAnswers())
        return true;
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (daemon.isEmpty())
        return false;
    QProcess start;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder + QStringLiteral("/run"));
    QDir().mkpath(folder + QStringLiteral("/data"));
    QDir().mkpath(folder + QStringLiteral("/run"));
    QFile::setPermissions(folder + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    start.setProcessEnvironment(env);
    start.start(daemon, {QStringLiteral("--unlock"), QStringLiteral("--components=secrets"), QStringLiteral("--daemonize")});
    start.write("motdepasse-de-test");
    start.closeWriteChannel();
    start.waitForFinished(30'000);
    return processEventsUntil(secretServiceAnswers, 30'000);
}

} // namespace sorel::test
