/*
 * Lets a test run again as a separate process with another session bus, and starts a keyring
 * there. The first process launches its own program filtered to the current test, with a marker
 * variable set, and copies the child's outcome into its own result. The child finds the marker, so
 * ranOnOwnBus or ranWithoutSessionBus returns false there and the test body runs. On its own bus
 * the test can then call startSecretService.
 */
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

// Set in the child's environment to tell it which kind of run it is; without them the child would
// launch itself again without end.
constexpr const char* ownBusMarker = "SOREL_TEST_ON_OWN_BUS";
constexpr const char* withoutBusMarker = "SOREL_TEST_WITHOUT_BUS";

bool secretServiceAnswers()
{
    // The interface is null when there is no connection to the bus, which counts as no answer.
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
}

struct OwnBusRun {
    bool passed = false;
    bool skipped = false;
    std::string output;
};

// Runs the current test again in a process of its own, with `marker` set in `env` and the test program started
// through `launcher` (a program and its arguments) when there is one, and tells how it went.
OwnBusRun runCurrentTestAgain(QStringList launcher, const char* marker, QProcessEnvironment env)
{
    OwnBusRun run;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                               .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()));
    QProcess process;
    env.insert(QString::fromLatin1(marker), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The program's own path follows the launcher, and the first entry of the whole list is what
    // gets started. With an empty launcher that is the test program itself; otherwise it is
    // dbus-run-session, with "--" separating its options from the command.
    launcher << QCoreApplication::applicationFilePath() << filter;
    const QString program = launcher.takeFirst();
    process.start(program, launcher);
    const bool ended = process.waitForFinished(500'000);
    const QByteArray output = process.readAll();
    run.output = output.toStdString();
    // The output gathered so far was read before the kill, so a hung test still shows how far it
    // came.
    if (!ended) {
        process.kill();
        process.waitForFinished(10'000);
        run.output += "\nthe test in its own process did not end";
        return run;
    }
    // Skipping has to be read from the text, because gtest exits with 0 for a skipped test just as
    // for a passed one.
    run.skipped = output.contains("[  SKIPPED ]");
    run.passed = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return run;
}

// Runs the current test again in a process of its own on a session bus of its own and tells how it went.
OwnBusRun runCurrentTestOnOwnBus()
{
    const QString session = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    if (session.isEmpty()) {
        OwnBusRun run;
        run.skipped = true;
        run.output = "no dbus-run-session to give the test a session bus of its own";
        return run;
    }
    return runCurrentTestAgain({session, QStringLiteral("--")}, ownBusMarker, QProcessEnvironment::systemEnvironment());
}

void skip(const std::string& why)
{
    // GTEST_SKIP returns from the function it stands in, which must return void, so it cannot be
    // used directly in the bool functions below. It leaves only this function, and the test itself
    // must still return.
    GTEST_SKIP() << why;
}

// Takes the outcome of the test's run in another process as the current test's.
void takeOutcome(const OwnBusRun& run)
{
    if (run.skipped)
        skip(run.output);
    else
        EXPECT_TRUE(run.passed) << run.output;
}

} // namespace

bool onOwnBus()
{
    return !qEnvironmentVariableIsEmpty(ownBusMarker);
}

bool withoutSessionBus()
{
    return !qEnvironmentVariableIsEmpty(withoutBusMarker);
}

bool ranOnOwnBus()
{
    if (onOwnBus())
        return false;
    takeOutcome(runCurrentTestOnOwnBus());
    return true;
}

bool ranWithoutSessionBus()
{
    if (withoutSessionBus())
        return false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An address is set rather than removed, because without one the D-Bus library may look for a
    // bus by other means.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/sorel-test-bus"));
    takeOutcome(runCurrentTestAgain({}, withoutBusMarker, env));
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
    // Leaves the runtime folder accessible to its owner only, as XDG_RUNTIME_DIR is required to
    // be.
    QFile::setPermissions(folder + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    start.setProcessEnvironment(env);
    start.start(daemon, {QStringLiteral("--unlock"), QStringLiteral("--components=secrets"), QStringLiteral("--daemonize")});
    start.write("motdepasse-de-test");
    // The daemon reads the unlocking password from its standard input up to the end, so the
    // channel must be closed for it to go on.
    start.closeWriteChannel();
    start.waitForFinished(30'000);
    // With --daemonize the started process exits while the service lives on in the background, so
    // its exit proves nothing; success is the service name appearing on the bus.
    return processEventsUntil(secretServiceAnswers, 30'000);
}

} // namespace sorel::test
