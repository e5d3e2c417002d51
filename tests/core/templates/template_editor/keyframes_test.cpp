// The keyframe list's edits: a dragged key is followed by the index each step returns, both ways across its
// neighbours; additions replace a key at the same time; every time stays within 0 … 600000 ms.
#include "core/models/template_editor/keyframes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace sorel;

namespace {

// Keys told apart by their horizontal offset, which no edit here changes.
MotionKey key(int atMs, double tag)
{
    MotionKey k;
    k.atMs = atMs;
    k.dx = tag;
    return k;
}

std::vector<std::pair<int, double>> timesAndTags(const std::vector<MotionKey>& keys)
{
    std::vector<std::pair<int, double>> out;
    for (const MotionKey& k : keys)
        out.emplace_back(k.atMs, k.dx);
    return out;
}

} // namespace

TEST(Keyframes, ADraggedKeyIsFollowedAcrossItsNeighboursBothWays)
{
    std::vector<MotionKey> keys{key(0, 1), key(500, 2), key(1000, 3)};
    int index = 0;
    // Out to 1200 in five steps, back to 100 in five more, as a drag's updates arrive.
    const int steps[] = {240, 480, 720, 960, 1200, 980, 760, 540, 320, 100};
    for (int atMs : steps) {
        const KeyEdit edit = moveKey(keys, index, atMs);
        ASSERT_GE(edit.index, 0);
        EXPECT_EQ(edit.keys[std::size_t(edit.index)].dx, 1) << "step to " << atMs << " moved another key";
        EXPECT_EQ(edit.keys[std::size_t(edit.index)].atMs, atMs);
        EXPECT_TRUE(std::is_sorted(edit.keys.begin(), edit.keys.end(),
                                   [](const MotionKey& a, const MotionKey& b) { return a.atMs < b.atMs; }));
        keys = edit.keys;
        index = edit.index;
    }
    EXPECT_EQ(timesAndTags(keys), (std::vector<std::pair<int, double>>{{100, 1}, {500, 2}, {1000, 3}}));
}

TEST(Keyframes, EditsKeepTheListSortedAndAnswerTheKeysPlace)
{
    const std::vector<MotionKey> three{key(0, 1), key(500, 2), key(1000, 3)};
    struct Case {
        const char* what;
        KeyEdit edit;
        std::vector<std::pair<int, double>> keys;
        int index;
    };
    const Case cases[] = {
        {"added at an existing time replaces that key", addKey(three, key(500, 9)), {{0, 1}, {500, 9}, {1000, 3}}, 1},
        {"added between two keys", addKey(three, key(700, 9)), {{0, 1}, {500, 2}, {700, 9}, {1000, 3}}, 2},
        {"added to an empty list", addKey({}, key(-40, 9)), {{0, 9}}, 0},
        {"added past the end is clamped", addKey(three, key(900000, 9)), {{0, 1}, {500, 2}, {1000, 3}, {600000, 9}}, 3},
        {"moved onto a neighbour's time comes after it", moveKey(three, 0, 500), {{500, 2}, {500, 1}, {1000, 3}}, 1},
        {"moved to its own time keeps its place", moveKey({key(500, 1), key(500, 2)}, 0, 500), {{500, 1}, {500, 2}}, 0},
        {"moved below zero stops at 0", moveKey(three, 2, -300), {{0, 1}, {0, 3}, {500, 2}}, 1},
        {"moved past the end stops at 600000", moveKey(three, 0, 700000.4), {{500, 2}, {1000, 3}, {600000, 1}}, 2},
        {"a fractional time is rounded", moveKey(three, 1, 612.6), {{0, 1}, {613, 2}, {1000, 3}}, 1},
        {"an index outside the list changes nothing", moveKey(three, 3, 200), {{0, 1}, {500, 2}, {1000, 3}}, -1},
        {"replaced with a later time", replaceKey(three, 0, key(5000, 7)), {{500, 2}, {1000, 3}, {5000, 7}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(timesAndTags(c.edit.keys), c.keys);
        EXPECT_EQ(c.edit.index, c.index);
    }
}

TEST(Keyframes, RemovingAndSettingKeys)
{
    const std::vector<MotionKey> three{key(0, 1), key(500, 2), key(1000, 3)};
    EXPECT_EQ(timesAndTags(removeKey(three, 2)), (std::vector<std::pair<int, double>>{{0, 1}, {500, 2}}));
    EXPECT_EQ(timesAndTags(removeKey({key(10, 1)}, 0)), (std::vector<std::pair<int, double>>{}));
    EXPECT_EQ(timesAndTags(removeKey(three, -1)), timesAndTags(three));
    EXPECT_EQ(timesAndTags(setKeys({key(3000, 1), key(-5, 2), key(3000, 3), key(800000, 4)})),
              (std::vector<std::pair<int, double>>{{0, 2}, {3000, 1}, {3000, 3}, {600000, 4}}));
}

TEST(Keyframes, AKeyAtATimeFreezesThePoseThere)
{
    MotionKey from = key(0, 0);
    MotionKey to = key(2000, 100);
    to.rotation = 90;
    to.opacity = 0.5;
    to.ease = MotionEase::linear;
    const MotionKey half = keyAt({from, to}, false, 1000.4);
    EXPECT_EQ(half.atMs, 1000);
    EXPECT_NEAR(half.dx, 50, 1e-6);
    EXPECT_NEAR(half.rotation, 45, 1e-6);
    EXPECT_NEAR(half.opacity, 0.75, 1e-6);
    EXPECT_EQ(half.ease, MotionEase::easeInOut);
    // Past the last key: its pose, or with the loop the pose the loop gives (3000 ms is 1000 ms into the span).
    EXPECT_NEAR(keyAt({from, to}, false, 3000).dx, 100, 1e-6);
    EXPECT_NEAR(keyAt({from, to}, true, 3000).dx, 50, 1e-6);
    // No key: the resting pose.
    const MotionKey rest = keyAt({}, false, 400);
    EXPECT_EQ(rest.dx, 0);
    EXPECT_EQ(rest.scale, 1);
    EXPECT_EQ(rest.opacity, 1);
}
