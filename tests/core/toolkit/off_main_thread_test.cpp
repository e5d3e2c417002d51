/*
 * Checks that a job runs on the calling thread or on a worker depending on the size of its input,
 * and that its result or exception arrives through the future in both cases. Inputs below 262144
 * run inline and are finished on return; from that size on the job goes to a worker. The last test
 * covers detached coroutines, whose exceptions have no caller to reach and go to a handler
 * instead. That handler is replaced for the test and put back at its end.
 */
#include "core/app/off_main_thread.h"
#include "core/app/uncaught_error.h"
#include "core/error.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>

#include <QSemaphore>

namespace sorel {
namespace {

// A type of its own lets the tests check that an exception crosses the future with its exact type,
// not just as some error.
class JobError : public ErrorOf<JobError> {
    using ErrorOf::ErrorOf;
};

struct Case {
    qsizetype size;
    bool onWorker;
};

class OffMainThread : public testing::TestWithParam<Case> {};

TEST_P(OffMainThread, RunsBySizeAndDeliversResultAndError)
{
    const Case c = GetParam();
    const QByteArray input(c.size, 'x');
    // The job reports the thread it ran on and the size it received, so one result shows both
    // where it ran and that the input arrived whole.
    QFuture<std::pair<Qt::HANDLE, qsizetype>> future = offMainThread(input, [](QByteArray bytes) {
        return std::pair{QThread::currentThreadId(), bytes.size()};
    });
    future.waitForFinished();
    const auto [thread, size] = future.result();
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(thread != QThread::currentThreadId(), c.onWorker);

    // This call stands outside the try block: even an inline job must store its exception in the
    // future, not throw it from here.
    QFuture<int> failing = offMainThread(input, [](QByteArray) -> int { throw JobError(QStringLiteral("illisible")); });
    if (!c.onWorker) {
        EXPECT_TRUE(failing.isFinished());
    }
    try {
        failing.waitForFinished();
        failing.result();
        FAIL() << "the job's error did not reach the caller";
    } catch (const JobError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("illisible"));
    }
}

// 262143 is the last size run inline and 262144 the first sent to a worker; 0 covers empty input.
INSTANTIATE_TEST_SUITE_P(Threshold, OffMainThread,
                         testing::Values(Case{0, false}, Case{262143, false}, Case{262144, true}));

TEST(OffMainThreadWorker, AResultAskedAtOnceWaitsForTheWorker)
{
    // Starts at zero, so the job blocks until the test releases it, which makes the "not finished"
    // check below certain instead of a matter of timing. Run inline, the job would block the very
    // thread that has to release it.
    QSemaphore release;
    QFuture<qsizetype> future = offMainThread(QByteArray(262144, 'x'), [&release](QByteArray bytes) {
        release.acquire();
        return bytes.size();
    });
    EXPECT_TRUE(future.isStarted());
    EXPECT_FALSE(future.isFinished());
    release.release();
    // result() waits by itself; no waitForFinished is needed before it.
    EXPECT_EQ(future.result(), 262144);
}

TEST(OffMainThreadInline, SmallJobIsCompleteOnReturnAndTextCountsCharacters)
{
    // 131,072 characters are 262,144 bytes in UTF-16: the characters count, so the job stays inline.
    QFuture<Qt::HANDLE> future = offMainThread(QString(131072, QChar(0x00e9)), [](QString) { return QThread::currentThreadId(); });
    ASSERT_TRUE(future.isFinished());
    EXPECT_EQ(future.result(), QThread::currentThreadId());
}

TEST(UncaughtError, DetachedFailureReachesTheHandlerAndNotTheProcess)
{
    QStringList texts;
    auto previous = setUncaughtErrorHandler([&](std::exception_ptr, const QString& text) { texts.append(text); });
    bool finished = false;
    runDetached([&]() -> QCoro::Task<> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        finished = true;
        throw JobError(QStringLiteral("perdue"));
    }());
    runDetached([]() -> QCoro::Task<> {
        // This overload takes the size as a number instead of measuring data, and the value is
        // large enough for a worker.
        const int value = co_await offMainThread(qsizetype(262144), []() -> int { throw std::runtime_error("worker"); });
        Q_UNUSED(value);
    }());
    // The timer and the return from the worker both need a running event loop, so events are
    // processed until both texts are in.
    EXPECT_TRUE(test::processEventsUntil([&] { return texts.size() == 2; }));
    EXPECT_TRUE(finished);
    // Nothing fixes which of the two failures arrives first.
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"perdue", "worker"}));
    // The handler above refers to a local list, so it must not stay installed after the test.
    setUncaughtErrorHandler(previous);
}

} // namespace
} // namespace sorel
