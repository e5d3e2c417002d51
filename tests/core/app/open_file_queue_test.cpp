/*
 * Raw arguments are reduced to existing .bas files, queued once each and handed one at a time to
 * an import coroutine. The same queue is filled from a list of arguments, by direct adds and by
 * "open" calls on a method channel. Every test runs inside a temporary folder made the current
 * directory, so relative names and full paths must lead to the same entry. The importers capture
 * the tests' local variables by reference, so each drain is awaited before those go out of scope.
 */
#include "core/app/open_file_queue.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

class OpenFiles : public testing::Test {
protected:
    void SetUp() override
    {
        // Must be read before the next line changes the current directory, or TearDown could not
        // restore it.
        previous_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
        // One plain name, one with an upper-case extension, one with a space and one with another
        // extension.
        for (const char* name : {"culte.bas", "Chants.BAS", "avec espace.bas", "notes.txt"})
            touch(QString::fromUtf8(name));
        // A folder with the right extension: it exists, but must not be taken for a file.
        QDir().mkpath(QStringLiteral("dossier.bas"));
    }
    // Runs before dir_ is destroyed, so the process has left the folder by the time it is removed.
    void TearDown() override { QDir::setCurrent(previous_); }

    // Creates an empty file. ASSERT_TRUE needs a void function and leaves only this one, so SetUp
    // goes on after a failure.
    static void touch(const QString& name)
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The full, cleaned path, the form in which the queue lists its files.
    QString path(const char* name) const { return QDir::cleanPath(dir_.filePath(QString::fromUtf8(name))); }

    QTemporaryDir dir_;
    QString previous_;
};

// An importer that succeeds at once; the co_return is what makes it a coroutine.
QCoro::Task<> importNothing(QString)
{
    co_return;
}

} // namespace

TEST_F(OpenFiles, BasFilesFromArgsKeepsExistingBasFilesOnce)
{
    // Blanks are trimmed outside the quotes and again inside them. "-culte.bas" is dropped as an
    // option despite its extension. The four spellings of culte.bas give one entry;
    // "x/../culte.bas" is among them although no folder x exists, because the path is cleaned as
    // text.
    const struct {
        QStringList arguments;
        QStringList expected;
    } cases[] = {
        {{QStringLiteral("culte.bas")}, {path("culte.bas")}},
        {{QStringLiteral("  \"avec espace.bas\"  ")}, {path("avec espace.bas")}},
        {{QStringLiteral("\" avec espace.bas \"")}, {path("avec espace.bas")}},
        {{QStringLiteral("Chants.BAS")}, {path("Chants.BAS")}},
        {{QStringLiteral("-culte.bas"), QStringLiteral("--install")}, {}},
        {{QStringLiteral("notes.txt"), QStringLiteral(""), QStringLiteral("\"\"")}, {}},
        {{QStringLiteral("absent.bas")}, {}},
        {{QStringLiteral("dossier.bas")}, {}},
        {{QStringLiteral("culte.bas"), QStringLiteral("./culte.bas"), path("culte.bas"),
          QStringLiteral("x/../culte.bas")},
         {path("culte.bas")}},
        // Letter case names another file on this system.
        {{QStringLiteral("CULTE.bas")}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(basFilesFromArgs(c.arguments), c.expected) << c.arguments.join(u'|').toStdString();
}

TEST_F(OpenFiles, AddRefusesPendingAndImportingKeys)
{
    OpenFileQueue queue;
    // Created before the first add, so that its signal is counted too.
    QSignalSpy queued(&queue, &OpenFileQueue::queued);
    EXPECT_TRUE(queue.add(path("culte.bas")));
    EXPECT_FALSE(queue.add(dir_.path() + QStringLiteral("/./culte.bas")));
    // Returns how many were accepted: culte.bas is already waiting, so only Chants.BAS counts.
    // Refused paths send no signal, which leaves two in all.
    EXPECT_EQ(queue.addAll({path("culte.bas"), path("Chants.BAS")}), 1);
    EXPECT_EQ(queued.count(), 2);

    bool refusedWhileImporting = false;
    int notificationsDuringImport = 0;
    test::await(queue.drain(
        [&](QString current) -> QCoro::Task<> {
            const int before = queued.count();
            // The file being imported still holds its key, so opening it again meanwhile does not
            // queue a second import.
            refusedWhileImporting = !queue.add(current);
            notificationsDuringImport += queued.count() - before;
            co_return;
        },
        [] { return true; }));
    EXPECT_TRUE(refusedWhileImporting);
    EXPECT_EQ(notificationsDuringImport, 0);
    EXPECT_TRUE(queue.isEmpty());
    // Once imported, the same file may come again.
    EXPECT_TRUE(queue.add(path("culte.bas")));
}

TEST_F(OpenFiles, DrainStopsOnFailureAndKeepsTheRest)
{
    OpenFileQueue queue;
    queue.addAll({path("culte.bas"), path("Chants.BAS"), path("avec espace.bas")});
    QStringList imported;
    auto failOnSecond = [&](QString current) -> QCoro::Task<> {
        imported.append(current);
        // The second file fails after it was noted, so the first is done, Chants.BAS is in
        // progress and the third is untouched.
        if (imported.size() == 2)
            throw SorelError(QStringLiteral("Import impossible"));
        co_return;
    };
    EXPECT_THROW(test::await(queue.drain(failOnSecond, [] { return true; })), SorelError);
    // The draining mark must be cleared on an exception too, or each later drain would return at
    // once without importing.
    EXPECT_FALSE(queue.isDraining());
    // The failed file is not put back; only the one never started remains.
    EXPECT_EQ(queue.pending(), QStringList{path("avec espace.bas")});
    // The failed file's key is free again.
    EXPECT_TRUE(queue.add(path("Chants.BAS")));
}

TEST_F(OpenFiles, DrainHonoursItsTestAndRunsOnce)
{
    OpenFileQueue queue;
    queue.addAll({path("culte.bas"), path("Chants.BAS")});
    // The test is asked before a file is taken, so a false answer leaves both in the queue.
    test::await(queue.drain(importNothing, [] { return false; }));
    EXPECT_EQ(queue.pending().size(), 2);

    QStringList imported;
    bool secondReturnedAtOnce = false;
    test::await(queue.drain(
        [&](QString current) -> QCoro::Task<> {
            imported.append(current);
            if (imported.size() == 1) {
                // A drain started inside another returns an already finished task. Had it run,
                // importNothing would have taken the remaining files and they would be missing
                // from imported.
                auto second = queue.drain(importNothing, [] { return true; });
                secondReturnedAtOnce = second.isReady();
                // Added in the middle of the drain, this file is picked up by the same run, after
                // those already waiting.
                queue.add(path("avec espace.bas"));
            }
            co_return;
        },
        [] { return true; }));
    EXPECT_TRUE(secondReturnedAtOnce);
    EXPECT_EQ(imported, (QStringList{path("culte.bas"), path("Chants.BAS"), path("avec espace.bas")}));
}

TEST_F(OpenFiles, ChannelQueuesTheRunnersPathsAndLaterOpens)
{
    OpenFileQueue queue;
    auto channel = makeMethodChannel(QStringLiteral("sorel/open-file"));
    // Set before connect, which calls "ready" on this end to fetch the paths received so far.
    channel.first->setHandler([&](QString method, QVariant) -> QCoro::Task<QVariant> {
        EXPECT_EQ(method, QStringLiteral("ready"));
        // The number is not a path and notes.txt has the wrong extension; both are skipped without
        // losing culte.bas.
        co_return QVariantList{QStringLiteral("culte.bas"), 5, QStringLiteral("notes.txt")};
    });
    test::await(OpenFileChannel::connect(channel.second, &queue));
    EXPECT_EQ(queue.pending(), QStringList{path("culte.bas")});

    const QVariant answer = test::await(
        channel.first->invoke(QStringLiteral("open"), QVariantList{QStringLiteral("\"Chants.BAS\"")}));
    EXPECT_FALSE(answer.isValid());
    // A single string is accepted as well as a list. The file is already waiting, so the queue
    // does not change.
    test::await(channel.first->invoke(QStringLiteral("open"), QStringLiteral("culte.bas")));
    EXPECT_EQ(queue.pending(), (QStringList{path("culte.bas"), path("Chants.BAS")}));
}

// The first end has no handler, so the "ready" call fails. Connecting must absorb that error and
// keep what was queued before.
TEST_F(OpenFiles, ChannelWithoutRunnerLeavesTheCommandLineFiles)
{
    OpenFileQueue queue;
    queue.add(path("culte.bas"));
    auto channel = makeMethodChannel(QStringLiteral("sorel/open-file"));
    EXPECT_NO_THROW(test::await(OpenFileChannel::connect(channel.second, &queue)));
    EXPECT_EQ(queue.pending(), QStringList{path("culte.bas")});
}
