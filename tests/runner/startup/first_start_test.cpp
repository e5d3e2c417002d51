// The real program on a new data folder: the start-up creates both databases and reveals the main window; with a
// broken user database it stops on the splash and stays alive.
#include "tests/runner/startup/program_run.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FirstStart : public sorel::test::ProgramRun {};

} // namespace

TEST_F(FirstStart, CreatesTheDatabasesAndCountsTwelveSteps)
{
    auto program = start();
    EXPECT_TRUE(journalSays("Démarrage terminé : 12 étapes", 1, 20000)) << program->readAllStandardError().toStdString();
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
    EXPECT_TRUE(journalSays("Démarrage interrompu", 1, 20000));
    EXPECT_EQ(program->state(), QProcess::Running);
    EXPECT_FALSE(sorel::test::readFile(data_.filePath(QStringLiteral("journal/sorel.log")))
                     .contains("Démarrage terminé"));
    EXPECT_EQ(sorel::test::readFile(data_.filePath(QStringLiteral("data/user.db"))), garbage);
    stop(*program);
}
