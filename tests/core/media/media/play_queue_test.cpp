/*
 * Checks PlayQueue, which plays a list through an order of indexes: shuffling rearranges the order
 * and leaves the items alone. Randomness comes from a function passed in, here a seeded generator,
 * so a failure can be repeated. position counts places in the play order, while currentIndex and
 * jumpTo speak of places in the original list, and the two agree only when the queue is not
 * shuffled or by chance. The tests go through starts, shuffling, the wrap, jumps and the two ends
 * under each repeat mode.
 */
#include "core/models/media/play_queue.h"

#include <gtest/gtest.h>

#include <random>

namespace sorel {
namespace {

// A replayable source of randomness.
RandomIndex seeded(unsigned seed)
{
    // The engine is shared, so copies of the returned function continue one sequence instead of
    // each starting again from the seed.
    auto engine = std::make_shared<std::mt19937>(seed);
    // The bound is exclusive: 4 gives 0 to 3. It must be at least 1, since 0 - 1 would wrap to the
    // largest size_t. The standard leaves the distribution's algorithm open, so tests check
    // properties of a shuffle and not one exact order.
    return [engine](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(*engine); };
}

const QStringList abcd{"A", "B", "C", "D"};

TEST(PlayQueue, StartIsClampedAndAnEmptyQueueHasNoCurrentItem)
{
    // A start beyond either end is brought to the nearest item: 7 in a list of five gives 4, and
    // -3 gives 0.
    const PlayQueue<QString> five(QStringList{"1", "2", "3", "4", "5"}, 7);
    EXPECT_EQ(five.position(), 4);
    EXPECT_EQ(five.current(), QStringLiteral("5"));
    EXPECT_EQ(PlayQueue<QString>(abcd, -3).currentIndex(), 0);
    // With no items there is nothing to clamp to, even with a start of 2 and shuffle on. Repeat
    // all must not try to wrap either, so both steps give nothing.
    PlayQueue<QString> empty(QStringList{}, 2, true, seeded(1));
    EXPECT_EQ(empty.current(), std::nullopt);
    EXPECT_EQ(empty.currentIndex(), -1);
    EXPECT_EQ(empty.next(PlayRepeat::all), std::nullopt);
    EXPECT_EQ(empty.previous(PlayRepeat::all), std::nullopt);
}

TEST(PlayQueue, ShuffleKeepsTheCurrentItemFirstAndOffRestoresTheListOrder)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        PlayQueue<QString> queue(abcd, 2, false, seeded(seed));
        queue.setShuffle(true);
        // The item being played, index 2, moves to the front of the order. The music does not
        // change and the other three are still to come.
        EXPECT_EQ(queue.order().first(), 2);
        EXPECT_EQ(queue.position(), 0);
        EXPECT_EQ(queue.current(), QStringLiteral("C"));
        // Sorting the played order must give back the full list, so the shuffle neither loses nor
        // doubles an item.
        QStringList played = queue.ordered();
        played.sort();
        EXPECT_EQ(played, abcd);
        queue.setShuffle(false);
        EXPECT_EQ(queue.order(), (QList<int>{0, 1, 2, 3}));
        // Back in list order, the position becomes the current item's own index: still "C", now at
        // 2 instead of 0.
        EXPECT_EQ(queue.position(), 2);
    }
    // A shuffled queue made with a start keeps its start item current.
    const PlayQueue<QString> started(abcd, 3, true, seeded(3));
    EXPECT_EQ(started.current(), QStringLiteral("D"));
    EXPECT_EQ(started.position(), 0);
}

TEST(PlayQueue, TheWrapOfAShuffledQueueOfThreeOrMoreNeverRepeatsTheLastItem)
{
    for (const QStringList& items : {QStringList{"A", "B", "C"}, abcd}) {
        PlayQueue<QString> queue(items, 0, true, seeded(11));
        // Each round starts at position 0 and takes size - 1 steps to reach the last item, two for
        // three items, and the next step wraps. Over 200 rounds, a wrap that ignored the last item
        // would almost surely repeat it.
        for (int round = 0; round < 200; ++round) {
            for (int step = 1; step < items.size(); ++step)
                ASSERT_TRUE(queue.next(PlayRepeat::all).has_value());
            const QString last = *queue.current();
            const std::optional<QString> first = queue.next(PlayRepeat::all, true);
            ASSERT_TRUE(first.has_value());
            EXPECT_NE(*first, last) << "round " << round;
            EXPECT_EQ(queue.position(), 0);
        }
    }
}

TEST(PlayQueue, TwoShuffledItemsKeepTheirOrderAtTheWrap)
{
    // Starting at 1 gives the order 1, 0. After 0 has been played, the only order that does not
    // repeat it begins with 1 again, so two items keep the same order and two steps make a full
    // round.
    PlayQueue<QString> queue(QStringList{"A", "B"}, 1, true, seeded(5));
    const QList<int> order = queue.order();
    EXPECT_EQ(order, (QList<int>{1, 0}));
    for (int round = 0; round < 20; ++round) {
        queue.next(PlayRepeat::all);
        queue.next(PlayRepeat::all);
        EXPECT_EQ(queue.order(), order);
    }
}

TEST(PlayQueue, AnInvalidJumpChangesNothing)
{
    PlayQueue<QString> queue(abcd, 1, true, seeded(9));
    const QList<int> order = queue.order();
    // -1 and 4 lie just outside the valid indexes 0 to 3. The call returns the item that was
    // already current, so its result alone does not tell a refused jump from an accepted one.
    for (const int index : {-1, 4, 100}) {
        EXPECT_EQ(queue.jumpTo(index), QStringLiteral("B"));
        EXPECT_EQ(queue.position(), 0);
        EXPECT_EQ(queue.order(), order);
    }
    EXPECT_EQ(queue.jumpTo(3), QStringLiteral("D"));
    // jumpTo takes an index in the list, and the position is wherever the shuffle put that index.
    EXPECT_EQ(queue.position(), int(order.indexOf(3)));
}

TEST(PlayQueue, StepsAtTheEndsFollowTheRepeatMode)
{
    struct Case {
        const char* what;
        int start;
        PlayRepeat repeat;
        bool automatic;
        bool forward;
        std::optional<QString> result;
        int position;
    };
    // Repeat one holds the item only when a file ended by itself; a step by hand moves on as with
    // off. The ends differ as well: next past the last item gives nothing and stays at 3, while
    // previous at the first gives that item again. With all, both ends wrap.
    const Case cases[] = {
        {"next in the middle", 1, PlayRepeat::off, false, true, "C", 2},
        {"next at the end, off", 3, PlayRepeat::off, false, true, std::nullopt, 3},
        {"next at the end, one, by hand", 3, PlayRepeat::one, false, true, std::nullopt, 3},
        {"next at the end, all", 3, PlayRepeat::all, false, true, "A", 0},
        {"a file that ended, one", 1, PlayRepeat::one, true, true, "B", 1},
        {"next by hand, one", 1, PlayRepeat::one, false, true, "C", 2},
        {"a file that ended, off", 1, PlayRepeat::off, true, true, "C", 2},
        {"previous in the middle", 2, PlayRepeat::off, false, false, "B", 1},
        {"previous at the start, off", 0, PlayRepeat::off, false, false, "A", 0},
        {"previous at the start, one", 0, PlayRepeat::one, false, false, "A", 0},
        {"previous at the start, all", 0, PlayRepeat::all, false, false, "D", 3},
    };
    for (const Case& c : cases) {
        // The queue is not shuffled, so the expected positions are also indexes in the list.
        PlayQueue<QString> queue(abcd, c.start);
        const std::optional<QString> result = c.forward ? queue.next(c.repeat, c.automatic) : queue.previous(c.repeat);
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(queue.position(), c.position) << c.what;
    }
}

TEST(PlayQueue, RepeatModesHaveTheirLabels)
{
    EXPECT_EQ(playRepeatLabel(PlayRepeat::off), QStringLiteral("Répéter : non"));
    EXPECT_EQ(playRepeatLabel(PlayRepeat::one), QStringLiteral("Répéter : ce morceau"));
    EXPECT_EQ(playRepeatLabel(PlayRepeat::all), QStringLiteral("Répéter : toute la liste"));
    // This text is a fixed identifier in English, separate from the French label, so a change of
    // wording in one must not reach the other.
    EXPECT_EQ(playRepeatText(PlayRepeat::all), QStringLiteral("PlayRepeat.all"));
}

} // namespace
} // namespace sorel
