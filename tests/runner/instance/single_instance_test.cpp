// The real program, started twice on one data folder: the second start hands its file to the first and exits.
#include "runner/single_instance.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives each test a private home and runtime folder, so the instances it starts can meet each
// other but not one already running for the user. Tests may change environment_ before calling
// start(), which passes on its state at that moment.
class TwoStarts : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        environment_ = QProcessEnvironment::systemEnvironment();
        // With both variables gone the data folder follows HOME. An inherited LASOREL_DATA would
        // also make each start run on its own, and nothing would be handed over.
        environment_.remove(QStringLiteral("LASOREL_DATA"));
        environment_.remove(QStringLiteral("XDG_DATA_HOME"));
        environment_.insert(QStringLiteral("HOME"), home_.path());
        QDir().mkpath(home_.filePath(QStringLiteral("run")));
        // A runtime folder is expected to be open to its owner alone, whatever the umask gave it.
        QFile::setPermissions(home_.filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.filePath(QStringLiteral("run")));
        document_ = home_.filePath(QStringLiteral("Culte de Noël.bas"));
        QFile file(document_);
        // Opening for writing creates the empty document. It has to exist, since the running
        // instance reports absent files differently.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // The caller must keep the returned pointer: destroying a QProcess kills a program that is
    // still running, which also cleans up after a failed ASSERT. An empty workingFolder means the
    // folder of the test itself.
    std::unique_ptr<QProcess> start(const QStringList& arguments, const QString& workingFolder = {})
    {
        auto process = std::make_unique<QProcess>();
        process->setWorkingDirectory(workingFolder);
        process->setProcessEnvironment(environment_);
        process->setProgram(QStringLiteral(SOREL_BINARY_DIR "/bin/LaSorel"));
        process->setArguments(arguments);
        process->start();
        EXPECT_TRUE(process->waitForStarted(5000));
        return process;
    }

    // The owner listens once its main window exists.
    bool ownerListens(int timeoutMs = 15000) const
    {
        // The socket file in the runtime folder is the sign of an owner. QDir::System is needed
        // because sockets are not listed as ordinary files. A timeout of 0 asks about the present
        // state, as after stop().
        const QDir run(home_.filePath(QStringLiteral("run")));
        return sorel::test::processEventsUntil(
            [&] { return !run.entryList({QStringLiteral("LaSorel.MainWindow.*")}, QDir::System).isEmpty(); },
            timeoutMs);
    }

    // Waits until the program has printed `text` (its journal lines also go to its standard error).
    static bool says(QProcess& process, const QByteArray& text, int timeoutMs = 60000)
    {
        // Output is gathered over all polls because a line may arrive in pieces. Polling also ends
        // when the program does, so the text is checked once more before the result counts as
        // true.
        QByteArray output;
        return sorel::test::processEventsUntil(
            [&] {
                process.waitForReadyRead(50);
                output += process.readAllStandardError();
                return output.contains(text) || process.state() != QProcess::Running;
            },
            timeoutMs)
            && output.contains(text);
    }

    static void stop(QProcess& process)
    {
        // On Unix this sends SIGTERM. The program has to catch it and leave its event loop, as
        // dying from the signal would count as a crash exit.
        process.terminate();
        // The kernel frees the program's memory before we see it end, which has taken seconds on a loaded machine.
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }

    // The folder is deleted with the fixture, after the processes held by the test body are gone.
    QTemporaryDir home_;
    QProcessEnvironment environment_;
    QString document_;
};

} // namespace

TEST_F(TwoStarts, SecondStartHandsItsDocumentOverAndAThirdBecomesOwner)
{
    auto first = start({});
    // Without this wait the second start could find no listener and become the owner itself.
    ASSERT_TRUE(ownerListens()) << first->readAllStandardError().toStdString();

    auto second = start({document_});
    ASSERT_TRUE(second->waitForFinished(15000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);

    // The first instance's own journal shows that the path arrived; the exit code of the second
    // start would not prove it.
    const QByteArray expected = "Document en attente d'import : " + document_.toUtf8();
    QByteArray firstOutput;
    EXPECT_TRUE(sorel::test::processEventsUntil(
        [&] {
            first->waitForReadyRead(50);
            firstOutput += first->readAllStandardError();
            return firstOutput.contains(expected);
        },
        5000))
        << firstOutput.toStdString();

    stop(*first);
    // A socket file left here would also make the next ownerListens() succeed before the third
    // start listens.
    EXPECT_FALSE(ownerListens(0)) << "the first instance left its socket behind";

    auto third = start({});
    ASSERT_TRUE(ownerListens());
    EXPECT_EQ(third->state(), QProcess::Running);
    stop(*third);
}

TEST_F(TwoStarts, WithADataFolderSetEachStartRunsOnItsOwn)
{
    // Declared before the processes, so the folder outlives them. Both starts share it, which
    // shows that the variable itself turns the handover off, not a difference between folders.
    QTemporaryDir data;
    environment_.insert(QStringLiteral("LASOREL_DATA"), data.path());
    auto first = start({});
    auto second = start({});
    // Each one goes through its whole start-up instead of handing over and ending.
    EXPECT_TRUE(says(*first, "Démarrage terminé"));
    EXPECT_TRUE(says(*second, "Démarrage terminé"));
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(second->state(), QProcess::Running);
    stop(*first);
    stop(*second);
}

TEST(HandOverArguments, RelativePathsBecomeAbsoluteAgainstTheStartsOwnFolder)
{
    // The second path loses "..", "documents" and "." on the way to /home/paul/archives/noel.bas.
    // Absolute paths, options and empty arguments keep their text and their place.
    const QStringList sent = sorel::runner::withAbsolutePaths(
        {QStringLiteral("culte.bas"), QStringLiteral("../archives/./noel.bas"), QStringLiteral("/déjà/absolu.bas"),
         QStringLiteral("--option"), QString()},
        QStringLiteral("/home/paul/documents"));
    EXPECT_EQ(sent, (QStringList{QStringLiteral("/home/paul/documents/culte.bas"),
                                 QStringLiteral("/home/paul/archives/noel.bas"), QStringLiteral("/déjà/absolu.bas"),
                                 QStringLiteral("--option"), QString()}));
}

TEST_F(TwoStarts, ARelativePathFromAnotherFolderReachesTheRunningInstance)
{
    // The first instance runs in another folder than the second start's.
    const QString elsewhere = home_.filePath(QStringLiteral("ailleurs"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    auto first = start({}, elsewhere);
    ASSERT_TRUE(ownerListens()) << first->readAllStandardError().toStdString();

    // Both names are relative to the second start's folder. Sent as typed, they would be looked up
    // in "ailleurs", where neither exists.
    auto second = start({QStringLiteral("Culte de Noël.bas"), QStringLiteral("Absent.bas")}, home_.path());
    ASSERT_TRUE(second->waitForFinished(15000));
    EXPECT_EQ(second->exitCode(), 0);

    const QByteArray queued = "Document en attente d'import : " + document_.toUtf8();
    // The absent file is handed over too, and the running instance is the one that reports it,
    // under its absolute path.
    const QByteArray missing = "Document introuvable, non importé : " + home_.filePath("Absent.bas").toUtf8();
    QByteArray firstOutput;
    EXPECT_TRUE(sorel::test::processEventsUntil(
        [&] {
            first->waitForReadyRead(50);
            firstOutput += first->readAllStandardError();
            return firstOutput.contains(queued) && firstOutput.contains(missing);
        },
        5000))
        << firstOutput.toStdString();
    stop(*first);
}
