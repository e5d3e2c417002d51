// The keyring token store: what is saved is read back by another store object and cleared. The test starts its
// own Secret Service (gnome-keyring) on the test's D-Bus session, with its keyrings in a temporary folder, and
// checks that no token is written there in clear.
#include "core/services/api/token_store.h"
#include "core/services/keyring/keyring_job.h"

#include "tests/support/secret_service.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <qt6keychain/keychain.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace sorel {
namespace {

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

TEST(KeychainTokenStore, keepsTheTokensInTheSystemKeyringOnly)
{
    if (test::ranOnOwnBus())
        return;
    QTemporaryDir folder;
    if (!test::startSecretService(folder.path()))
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

// A keyring job runs on the keyring's thread, never on its caller's, and its end reaches the caller on its own
// thread; this holds whether or not a keyring answers.
TEST(KeyringJob, runsOnTheKeyringsThreadAndEndsOnTheCallers)
{
    KeyringJob<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(u"La Sorel test "_s + QUuid::createUuid().toString()));
    job->setAutoDelete(false);
    job->setKey(u"absent"_s);
    QThread* ranOn = nullptr;
    QObject::connect(job.get(), &QKeychain::Job::finished, job.get(), [&] { ranOn = QThread::currentThread(); },
                     Qt::DirectConnection);
    QThread* endedOn = nullptr;
    test::await([](QKeychain::Job& job, QThread*& endedOn) -> QCoro::Task<void> {
        co_await runKeyringJob(job);
        endedOn = QThread::currentThread();
    }(*job, endedOn));
    ASSERT_TRUE(ranOn);
    EXPECT_NE(ranOn, QThread::currentThread());
    EXPECT_EQ(endedOn, QThread::currentThread());
    EXPECT_NE(job->error(), QKeychain::NoError);  // nothing is stored under that name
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
