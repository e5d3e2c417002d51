// The real program on a new data folder: the start-up creates both databases and reveals the main window; with a
// broken user database it stops on the splash and stays alive.
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FirstStart : public testing::Test {
protected:
    std::unique_ptr<QProcess> start()
    {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LASOREL_DATA"), data_.path());
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setProgram(QStringLiteral(SOREL_BINARY_DIR "/bin/LaSorel"));
        process->start();
        EXPECT_TRUE(process->waitForStarted(5000));
        return process;
    }

    bool journalSays(const QByteArray& text, int timeoutMs = 20000)
    {
        return sorel::test::processEventsUntil(
            [&] { return sorel::test::readFile(data_.filePath(QStringLiteral("journal/sorel.log"))).contains(text); },
            timeoutMs);
    }

    static void stop(QProcess& process)
    {
        process.terminate();
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 0);
    }

    QTemporaryDir data_;
};

} // namespace

TEST_F(FirstStart, CreatesTheDatabasesAndCountsTwelveSteps)
{
    auto program = start();
    EXPECT_TRUE(journalSays("Démarrage terminé : 12 étapes")) << program->readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(data_.filePath(QStringLiteral("data/content.db"))));
    EXPECT_TRUE(QFile::exists(data_.filePath(QStringLiteral("data/user.db"))));
    stop(*program);
}

TEST_F(FirstStart, BrokenUserDatabaseStopsOnTheSplashAndKeepsTheFile)
{
    QDir().mkpath(data_.filePath(QStringLiteral("data")));
    const QByteArray garbage(8192, 'x');
    sorel::test::writeFile(data_.filePath(QStringLiteral("data/user.db")), garbage);
    auto program = start();
    EXPECT_TRUE(journalSays("Démarrage interrompu"));
    EXPECT_EQ(program->state(), QProcess::Running);
    EXPECT_FALSE(sorel::test::readFile(data_.filePath(QStringLiteral("journal/sorel.log")))
                     .contains("Démarrage terminé"));
    EXPECT_EQ(sorel::test::readFile(data_.filePath(QStringLiteral("data/user.db"))), garbage);
    stop(*program);
}

TEST_F(FirstStart, AFiveMillionCharacterActiveProfileIsRefusedInOneShortLineAndSigtermStillEndsCleanly)
{
    const QByteArray name(5'000'000, 'p');
    sorel::test::writeFile(data_.filePath(QStringLiteral("profils.json")),
                           R"({"active":")" + name + R"(","guest":null,"accounts":{}})");
    auto program = start();
    EXPECT_TRUE(journalSays("profils.json : profil actif refusé « ppp"))
        << program->readAllStandardError().toStdString();
    // The default profile opens instead.
    EXPECT_TRUE(journalSays("Démarrage terminé : 12 étapes"));
    const QByteArray journal = sorel::test::readFile(data_.filePath(QStringLiteral("journal/sorel.log")));
    EXPECT_TRUE(journal.contains("p…"));
    EXPECT_LT(journal.size(), 100000);
    stop(*program);
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
}
