// The real program on a new data folder: the start-up creates both databases and reveals the main window; with a
// broken user database it stops on the splash and stays alive.
#include "tests/runner/startup/program_run.h"

#include "core/json/json.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

class FirstStart : public sorel::test::ProgramRun {};

} // namespace

TEST_F(FirstStart, CreatesTheDatabasesCountsTwelveStepsAndLoadsNoLibraryTheFirstPageDoesNotUse)
{
    auto program = start();
    EXPECT_TRUE(journalSays("Démarrage terminé : 12 étapes", 1, 20000)) << program->readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(data_.filePath(QStringLiteral("data/content.db"))));
    EXPECT_TRUE(QFile::exists(data_.filePath(QStringLiteral("data/user.db"))));
    // Nothing plays, nothing is browsed and no NDI sound is sent or received yet, so neither libmpv, Qt WebEngine
    // nor the sound server's client (nor the libraries they bring) is in the process. No tour runs, so neither do
    // the graphical effects (whose shader compiler alone holds 7 MB once loaded); the splash's picture is read
    // without the image plugins.
    const QByteArray maps = sorel::test::readFile(QStringLiteral("/proc/%1/maps").arg(program->processId()));
    EXPECT_FALSE(maps.isEmpty());
    EXPECT_TRUE(maps.contains("/libapp.so"));
    for (const char* library : {"/libmpv.so", "/libsorel_web.so", "/libQt6WebEngineCore.so", "/libQt6WebEngineQuick",
                                "/libsorel_sound.so", "/libpulse.so", "/libQt6ShaderTools.so", "/GraphicalEffects/",
                                "/imageformats/"})
        EXPECT_FALSE(maps.contains(library)) << library;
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

// Whether the process has its own handler for the signal (the "SigCgt" mask of /proc/<pid>/status).
bool catchesSignal(qint64 pid, int signal)
{
    const QByteArray status = sorel::test::readFile(QStringLiteral("/proc/%1/status").arg(pid));
    const qsizetype at = status.indexOf("SigCgt:");
    if (at < 0)
        return false;
    const QByteArray mask = status.mid(at + 7, status.indexOf('\n', at) - at - 7).trimmed();
    return (mask.toULongLong(nullptr, 16) >> (signal - 1)) & 1;
}

// A signal that comes while the program is still starting (its display not even open) ends it through the
// orderly shutdown: exit code 0, and what it wrote so far is whole. The signal is sent as soon as the process
// catches it, and again 100 ms after the start.
TEST_F(FirstStart, ATerminationSignalSoonAfterTheStartEndsItCleanly)
{
    for (const bool atOnce : {true, false}) {
        for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
            SCOPED_TRACE(testing::Message() << "signal " << signal << (atOnce ? " at once" : " after 100 ms"));
            auto program = start();
            QElapsedTimer started;
            started.start();
            ASSERT_TRUE(sorel::test::processEventsUntil([&] { return catchesSignal(program->processId(), signal); },
                                                        20000));
            if (!atOnce)
                sorel::test::processEventsUntil([&] { return started.elapsed() >= 100; }, 1000);
            stop(*program, signal);
            expectConsistentFiles();
        }
    }
}

// A terminal that closes (SIGHUP) ends a running program as SIGTERM does, with its files written.
TEST_F(FirstStart, HangUpEndsARunningProgramLikeTermination)
{
    auto program = start();
    ASSERT_TRUE(journalSays("Démarrage terminé")) << program->readAllStandardError().toStdString();
    stop(*program, SIGHUP);
    EXPECT_TRUE(QFile::exists(data_.filePath(QStringLiteral("profils.json"))));
    expectConsistentFiles();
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
