// Waiting for a signal that is emitted several times in one turn of the event loop: the waiter is resumed once per
// wait, never again after it has finished; a wait on an object already gone, or that goes while waited on, ends.
#include "core/app/signal_wait.h"
#include "tests/support/test_support.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

using namespace sorel;

namespace {

// Waits for name changes until the name is "fin", counting its wake-ups.
QCoro::Task<void> waitForTheEnd(QObject* object, int* wakeUps)
{
    while (object->objectName() != QLatin1String("fin")) {
        QCoro::Task<void> renamed = nextEmission(object, &QObject::objectNameChanged);
        co_await std::move(renamed);
        ++*wakeUps;
    }
}

TEST(NextEmission, emissionsMadeTogetherResumeAFinishedWaiterNever)
{
    QObject object;
    int wakeUps = 0;
    QCoro::Task<void> waiting = waitForTheEnd(&object, &wakeUps);
    // Three emissions before the waiter runs again: the first ends the wait (the name is "fin" by then), and the
    // others must not resume the finished coroutine.
    object.setObjectName(QStringLiteral("a"));
    object.setObjectName(QStringLiteral("b"));
    object.setObjectName(QStringLiteral("fin"));
    test::await(std::move(waiting));
    EXPECT_EQ(wakeUps, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(wakeUps, 1);

    // Each new wait hears the next emission.
    object.setObjectName(QString());
    QCoro::Task<void> again = waitForTheEnd(&object, &wakeUps);
    object.setObjectName(QStringLiteral("c"));
    ASSERT_TRUE(test::processEventsUntil([&] { return wakeUps == 2; }));
    object.setObjectName(QStringLiteral("fin"));
    test::await(std::move(again));
    EXPECT_EQ(wakeUps, 3);
}

TEST(NextEmission, aSenderAlreadyGoneOrGoingEndsTheWait)
{
    auto object = std::make_unique<QObject>();
    QPointer<QObject> gone(object.get());
    QCoro::Task<void> waiting = nextEmission(object.get(), &QObject::objectNameChanged);
    object.reset();
    test::await(std::move(waiting));

    QCoro::Task<void> late = nextEmission(gone.data(), &QObject::objectNameChanged);
    test::await(std::move(late));
}

} // namespace
