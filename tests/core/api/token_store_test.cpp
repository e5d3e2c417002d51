// The keyring token store: what is saved is read back by another store object and cleared. The test starts its
// own Secret Service (gnome-keyring) on the test's D-Bus session, with its keyrings in a temporary folder, and
// checks that no token is written there in clear.
#include "core/services/api/token_store.h"

#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace sorel {
namespace {

bool secretServiceAnswers()
{
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(u"org.freedesktop.secrets"_s).value();
}

// Starts gnome-keyring's Secret Service on the session bus unless one already answers; false when none can run.
bool startSecretService(const QString& folder)
{
    if (!QDBusConnection::sessionBus().isConnected())
        return false;
    if (secretServiceAnswers())
        return true;
    const QString daemon = QStandardPaths::findExecutable(u"gnome-keyring-daemon"_s);
    if (daemon.isEmpty())
        return false;
    QProcess start;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_DATA_HOME"_s, folder + u"/data"_s);
    env.insert(u"XDG_RUNTIME_DIR"_s, folder + u"/run"_s);
    QDir().mkpath(folder + u"/data"_s);
    QDir().mkpath(folder + u"/run"_s);
    QFile::setPermissions(folder + u"/run"_s, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    start.setProcessEnvironment(env);
    start.start(daemon, {u"--unlock"_s, u"--components=secrets"_s, u"--daemonize"_s});
    start.write("motdepasse-de-test");
    start.closeWriteChannel();
    start.waitForFinished(30'000);
    return test::processEventsUntil(secretServiceAnswers, 30'000);
}

constexpr const char* tokenReaderService = "SOREL_TEST_TOKENS_OF";

// Runs this test program again, as a process of its own on the same session bus, to read the tokens of `service`.
QStringList tokensReadByAnotherProcess(const QString& service)
{
    QProcess reader;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(tokenReaderService), service);
    reader.setProcessEnvironment(env);
    reader.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=KeychainTokenReader.*"_s});
    if (!reader.waitForFinished(120'000) || reader.exitCode() != 0)
        return {u"the reader process failed: "_s + QString::fromUtf8(reader.readAllStandardError())};
    QStringList tokens;
    for (const QByteArray& line : reader.readAllStandardOutput().split('\n'))
        if (line.startsWith("token="))
            tokens << QString::fromUtf8(line.mid(6));
    return tokens;
}

// The second process of the test above: runs only when that test starts it.
TEST(KeychainTokenReader, printsTheStoredTokens)
{
    const QString service = qEnvironmentVariable(tokenReaderService);
    if (service.isEmpty())
        GTEST_SKIP() << "started by KeychainTokenStore.keepsTheTokensInTheSystemKeyringOnly only";
    KeychainTokenStore store(service);
    const std::optional<QString> access = test::await(store.access());
    const std::optional<QString> refresh = test::await(store.refresh());
    std::printf("token=%s\ntoken=%s\n", qPrintable(access.value_or(u"(aucun)"_s)),
                qPrintable(refresh.value_or(u"(aucun)"_s)));
    std::fflush(stdout);
}

constexpr const char* ownBusMarker = "SOREL_TEST_ON_OWN_BUS";

TEST(KeychainTokenStore, keepsTheTokensInTheSystemKeyringOnly)
{
    // The suite's tests share one session bus, where another test may already have had a keyring daemon started
    // without a password (by D-Bus activation): its first write then waits on a prompt nobody answers. So the test
    // runs again as a process of its own on a session bus of its own, with the daemon it starts itself.
    if (qEnvironmentVariableIsEmpty(ownBusMarker)) {
        const QString session = QStandardPaths::findExecutable(u"dbus-run-session"_s);
        if (session.isEmpty())
            GTEST_SKIP() << "no dbus-run-session to give the test a session bus of its own";
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(ownBusMarker), u"1"_s);
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(session, {u"--"_s, QCoreApplication::applicationFilePath(),
                            u"--gtest_filter=KeychainTokenStore.keepsTheTokensInTheSystemKeyringOnly"_s});
        ASSERT_TRUE(run.waitForFinished(300'000)) << "the test on its own bus did not end";
        const QByteArray output = run.readAll();
        EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
        if (output.contains("[  SKIPPED ]"))
            GTEST_SKIP() << output.toStdString();
        return;
    }
    QTemporaryDir folder;
    if (!startSecretService(folder.path()))
        GTEST_SKIP() << "no Secret Service can run here (no session bus or no gnome-keyring-daemon)";

    // A service name of its own, so the test never touches the program's entries.
    const QString service = u"La Sorel test "_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString access = u"acces-"_s + QUuid::createUuid().toString(QUuid::Id128);
    const QString refresh = u"renouvellement-"_s + QUuid::createUuid().toString(QUuid::Id128);
    {
        KeychainTokenStore writer(service);
        test::await(writer.save(access, refresh));
        EXPECT_FALSE(writer.sessionOnly());
    }
    EXPECT_EQ(tokensReadByAnotherProcess(service), (QStringList{access, refresh}));
    KeychainTokenStore reader(service);
    EXPECT_EQ(test::await(reader.access()), access);
    EXPECT_EQ(test::await(reader.refresh()), refresh);
    EXPECT_FALSE(reader.sessionOnly());

    QDirIterator files(folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QByteArray bytes = test::readFile(files.next());
        EXPECT_FALSE(bytes.contains(access.toUtf8()) || bytes.contains(refresh.toUtf8())) << qPrintable(files.filePath());
    }

    test::await(reader.clear());
    KeychainTokenStore after(service);
    EXPECT_FALSE(test::await(after.access()));
    EXPECT_FALSE(test::await(after.refresh()));
}

TEST(SessionTokenStore, savesReadsBackAndClears)
{
    SessionTokenStore store;
    EXPECT_FALSE(test::await(store.access()));
    test::await(store.save(u"acc"_s, u"ref"_s));
    EXPECT_EQ(test::await(store.access()), u"acc"_s);
    EXPECT_EQ(test::await(store.refresh()), u"ref"_s);
    test::await(store.clear());
    EXPECT_FALSE(test::await(store.refresh()));
}

} // namespace
} // namespace sorel
