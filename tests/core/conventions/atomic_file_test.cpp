/*
 * Checks that a file is replaced whole or not at all, by writing a temporary sibling first. The
 * temporary carries the id of its writer, and the clean-up uses that id to tell leftovers of ended
 * processes from writes still under way. Writes queued on one path run in order, and their
 * failures come out through the returned future. Several tests fork real children, because a
 * killed writer and an ended process id cannot be had otherwise.
 */
#include "core/io/atomic_file.h"

#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sorel;

namespace {

// A content whose every byte tells which write it came from, with its length first: a mixed or truncated file
// cannot pass `isWholeContent`.
QByteArray contentNumber(int n)
{
    // Sizes run from 200,000 to 500,000 bytes. Length and letter have the periods 7 and 26, so the
    // same pair returns only after 182 writes and neighbouring writes differ in both: number 8 is
    // 250,000 times "i".
    const int size = 200'000 + (n % 7) * 50'000;
    QByteArray bytes = QByteArray::number(size) + '\n';
    bytes += QByteArray(size, static_cast<char>('a' + n % 26));
    return bytes;
}

// The length in the header catches a cut or overlong file, the single fill letter a mix of two
// writes. Number 0 is "200000", a newline and 200,000 letters, so 200,007 bytes.
bool isWholeContent(const QByteArray& bytes)
{
    const qsizetype newline = bytes.indexOf('\n');
    if (newline <= 0)
        return false;
    const qsizetype size = bytes.left(newline).toLongLong();
    if (bytes.size() != newline + 1 + size)
        return false;
    const char fill = bytes[newline + 1];
    for (qsizetype i = newline + 1; i < bytes.size(); ++i)
        if (bytes[i] != fill)
            return false;
    return true;
}

} // namespace

TEST(AtomicFile, WritesAndReplaces)
{
    QTemporaryDir dir;
    // Neither folder exists yet, so the write has to create them on its way.
    const QString path = dir.filePath(QStringLiteral("sous/dossier/etat.json"));
    writeFileAtomically(path, "un");
    writeFileAtomically(path, "deux");
    EXPECT_EQ(test::readFile(path), QByteArray("deux"));
    EXPECT_FALSE(QFile::exists(temporarySiblingOf(path)));
}

TEST(AtomicFile, FailureLeavesTheTargetUnchanged)
{
    // Permission bits do not hold root back, so the write would succeed and the test would fail
    // for no reason.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("profils.json"));
    writeFileAtomically(path, "ancien");
    ::chmod(QFile::encodeName(dir.path()).constData(), 0500);
    // The read-only folder forbids creating the temporary, while the file itself stays writable: a
    // write made in place would succeed here. The folder's rights come back right after, so that
    // it can be cleaned up.
    EXPECT_THROW(writeFileAtomically(path, "nouveau"), FileWriteError);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    EXPECT_EQ(test::readFile(path), QByteArray("ancien"));
}

TEST(AtomicFile, FailureToCreateTheTemporaryIsAFrenchError)
{
    QTemporaryDir dir;
    // A folder where the ".tmp" sibling must go makes the open fail for any user.
    const QString path = dir.filePath(QStringLiteral("cible"));
    QDir().mkpath(temporarySiblingOf(path));
    try {
        writeFileAtomically(path, "x");
        FAIL() << "the write should fail";
    } catch (const FileWriteError& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Impossible d'écrire"))) << error.what();
    }
    // The target never existed, and a failed write must not leave an empty one behind.
    EXPECT_FALSE(QFile::exists(path));
}

TEST(AtomicFile, KilledWriterNeverLeavesAMixedOrTruncatedFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grand.json"));
    // A whole file must be there before the first kill, or a child killed before finishing any
    // write would leave nothing to check.
    writeFileAtomically(path, contentNumber(0));
    auto* random = QRandomGenerator::global();
    // The random wait of 0.2 to 15 ms makes the kill fall at a different point of a write in each
    // round.
    for (int round = 0; round < 300; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The loop has no end, so the child leaves only by the signal and never runs on into
            // the parent's part of the test.
            for (int n = round * 1000;; ++n)
                writeFileAtomically(path, contentNumber(n));
        }
        ::usleep(random->bounded(200, 15'000));
        ::kill(child, SIGKILL);
        // `kill` only sends the signal. Waiting for the child makes sure that it can no longer
        // replace the file while it is being read.
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(isWholeContent(test::readFile(path))) << "round " << round;
    }
    // What the killed writers left beside the file goes when the folder is next opened; the file stays whole.
    removeStaleTemporaries(dir.path());
    // Hidden files are listed too, or a leftover whose name starts with a dot would go unseen.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("grand.json")});
    EXPECT_TRUE(isWholeContent(test::readFile(path)));
}

TEST(AtomicFile, OnlyTheTemporariesOfEndedProcessesAreRemoved)
{
    QTemporaryDir dir;
    // An id that names no process any more: a child that has ended and been reaped.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // `_exit` skips the exit handlers and buffered output that the child copied from the test
    // process.
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const QString ended = QString::number(child);
    const QString running = QString::number(::getpid());
    struct Case {
        QString name;
        bool removed;
    };
    // A name is removed only if it has a file name, then the id of an ended process, then `.tmp`.
    // The id must be a plain number that fits a process id, which rules out 0, `12ab` and
    // 99999999999.
    const Case cases[] = {
        {QStringLiteral("chants.json.%1.tmp").arg(ended), true},
        {QStringLiteral(".interface.json.%1.tmp").arg(ended), true},
        {QStringLiteral("chants.json"), false},
        {QStringLiteral("chants.json.tmp"), false},
        {QStringLiteral("chants.%1.json").arg(ended), false},
        {QStringLiteral("%1.tmp").arg(ended), false},
        {QStringLiteral("chants.json.%1.tmp").arg(running), false}, // this process may be writing it now
        {QStringLiteral("chants.json.1.tmp"), false},               // the first process always runs
        {QStringLiteral("chants.json.0.tmp"), false},
        {QStringLiteral("chants.json.99999999999.tmp"), false},
        {QStringLiteral("chants.json.12ab.tmp"), false},
    };
    for (const Case& c : cases)
        test::writeFile(dir.filePath(c.name), "contenu");
    // A folder with a matching name stays, and it is not counted in the 2 returned below.
    QDir(dir.path()).mkdir(QStringLiteral("dossier.%1.tmp").arg(ended));
    EXPECT_EQ(removeStaleTemporaries(dir.path()), 2);
    for (const Case& c : cases)
        EXPECT_EQ(QFile::exists(dir.filePath(c.name)), !c.removed) << c.name.toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("dossier.%1.tmp").arg(ended))).isDir());
    // A folder that does not exist gives 0 and is not an error.
    EXPECT_EQ(removeStaleTemporaries(dir.filePath(QStringLiteral("absent"))), 0);
}

TEST(AtomicFile, StaleTemporariesGoInEveryFolderBelowButNotThroughALink)
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const QString stale = QStringLiteral("f.json.%1.tmp").arg(child);
    const QString live = QStringLiteral("f.json.%1.tmp").arg(::getpid());
    const QStringList removed{stale, QStringLiteral("a/") + stale, QStringLiteral("a/b/") + stale,
                              QStringLiteral(".index/") + stale};
    for (const QString& name : removed + QStringList{QStringLiteral("a/") + live})
        test::writeFile(dir.filePath(name), "coupé");
    test::writeFile(QDir(elsewhere.path()).filePath(stale), "ailleurs");
    ASSERT_TRUE(QFile::link(elsewhere.path(), dir.filePath(QStringLiteral("lien"))));

    // The count covers the four stale files only, the one in the hidden folder included. Neither
    // the live temporary in `a` nor the file behind the link may add to it.
    EXPECT_EQ(removeStaleTemporariesBelow(dir.path()), removed.size());
    for (const QString& name : removed)
        EXPECT_FALSE(QFile::exists(dir.filePath(name))) << name.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("a/") + live)));
    EXPECT_TRUE(QFile::exists(QDir(elsewhere.path()).filePath(stale))) << "a link leads out of the folder";
}

TEST(FileWriteChain, KeepsTheOrderOfWritesToOnePath)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ecrans.json"));
    QFuture<void> last;
    // Only the last future is kept. Waiting for it is enough because writes to one path run one
    // after the other; if two could overtake each other, a number other than 49 might remain.
    for (int n = 0; n < 50; ++n)
        last = FileWriteChain::write(path, QByteArray::number(n));
    last.waitForFinished();
    EXPECT_EQ(test::readFile(path), QByteArray("49"));
    EXPECT_TRUE(FileWriteChain::pending(path).isFinished());
}

TEST(FileWriteChain, ReportsAFailedWriteThroughItsFuture)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cible"));
    QDir().mkpath(temporarySiblingOf(path));
    QFuture<void> write = FileWriteChain::write(path, "x");
    // The error leaves through `waitForFinished`, not through `write`, so a caller who drops the
    // future never hears of it.
    EXPECT_THROW(write.waitForFinished(), FileWriteError);
}

TEST(AtomicFile, UnreadableFileIsKeptAside)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("profils.json"));
    writeFileAtomically(path, "{pas du json");
    // The file is copied, not moved: the original is still in place at the end. The second call
    // takes a new suffix, so that an earlier copy is never overwritten.
    const QString first = keepUnreadableAside(path);
    const QString second = keepUnreadableAside(path);
    EXPECT_EQ(first, path + QStringLiteral(".illisible"));
    EXPECT_EQ(second, path + QStringLiteral(".illisible-2"));
    EXPECT_EQ(test::readFile(first), QByteArray("{pas du json"));
    EXPECT_EQ(test::readFile(path), QByteArray("{pas du json"));
}

// The runner's exit watchdog waits on the chain from its own thread, possibly while main() has returned and
// static objects are destroyed: the chain must still work then, and a write queued at that point still lands.
TEST(FileWriteChainDeathTest, StaysUsableWhileStaticObjectsAreDestroyed)
{
    // This style runs the test program anew for the child, so the child does not inherit a chain
    // already built by the tests before it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Static because the exit handler captures nothing, and built before the handler is
    // registered, so it is destroyed only after the handler has run.
    static QString late;
    EXPECT_EXIT(
        {
            QTemporaryDir dir;
            dir.setAutoRemove(false);
            late = dir.filePath(QStringLiteral("late.json"));
            // Registered before the chain exists, so it runs after the chain's own step at exit.
            std::atexit([] {
                FileWriteChain::write(late, "2").waitForFinished();
                FileWriteChain::waitForAll();
                const bool written = test::readFile(late) == "2";
                // `std::exit` does not unwind the block and automatic removal is off, so the
                // handler has to delete the folder itself.
                QDir(QFileInfo(late).absolutePath()).removeRecursively();
                // Ends the process at once, with the result as its exit code: 0 if the late write
                // landed, 3 if not.
                std::_Exit(written ? 0 : 3);
            });
            FileWriteChain::write(dir.filePath(QStringLiteral("first.json")), "1").waitForFinished();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}
