// Following a horizontal line of measures and revealing stacked systems during playback.
#include "core/models/solfa/solfa_follow.h"

#include <gtest/gtest.h>

using namespace sorel;

namespace {

using Kind = SolfaScrollMove::Kind;

SolfaScrollMove animate(double target, int ms)
{
    return {Kind::animate, target, ms};
}

} // namespace

TEST(SolfaFollow, TheLineMovesOnlyWhenThePlayingMeasureLeavesOrIsAboutToLeaveTheView)
{
    // Offset 1000 over 800 px of a line whose offset may run from 0 to 5000; the target sits 64 px before `left`.
    const SolfaScrollArea area{1000, 800, 0, 5000};
    // `next` is the width of the following measure and counts only on a downbeat. With right 1600
    // and next 150 the end falls at 1750, inside the view's end at 1800. With right 1700 it falls
    // at 1850, so the line scrolls early, over a longer time than when catching up.
    struct Case {
        const char* name;
        bool downbeat;
        double left;
        double right;
        double next;
        SolfaScrollMove expected;
    };
    // Each target is `left` - 64, clamped to the offset range. A target more than the 800 px view
    // away jumps (3000 gives 2936, which is 1936 px off) and a nearer one animates. In the small
    // correction, 1070 - 64 = 1006 is only 6 px from the current offset.
    const Case cases[] = {
        {"inside, not a downbeat", false, 1500, 1700, 400, SolfaScrollMove::stay()},
        {"inside, downbeat, the next measure fits", true, 1400, 1600, 150, SolfaScrollMove::stay()},
        {"inside, downbeat, the next measure would not fit", true, 1500, 1700, 150, animate(1436, 1800)},
        {"correction under 8 px", true, 1070, 1790, 400, SolfaScrollMove::stay()},
        {"ends after the view", false, 1600, 1900, 0, animate(1536, 600)},
        {"starts before the view", false, 900, 1100, 0, animate(836, 600)},
        {"more than one screen ahead", false, 3000, 3200, 0, {Kind::jump, 2936, 0}},
        {"more than one screen behind", false, 100, 300, 0, {Kind::jump, 36, 0}},
        {"near the start, clamped", false, 20, 200, 0, SolfaScrollMove{Kind::jump, 0, 0}},
        {"near the end, clamped", false, 5200, 5400, 0, {Kind::jump, 5000, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(solfaFollowLine(area, c.downbeat, c.left, c.right, c.next), c.expected) << c.name;
    // Without an area the line stays, even for a measure that would otherwise cause a jump.
    EXPECT_EQ(solfaFollowLine(std::nullopt, true, 3000, 3200, 0), SolfaScrollMove::stay());
}

TEST(SolfaFollow, RevealingShowsTheFirstSystemsTopAndAsMuchOfTheLastAsFits)
{
    // A 600 px view at offset 1000 over content whose offset runs from 0 to 4000.
    const SolfaScrollArea area{1000, 600, 0, 4000};
    struct Case {
        const char* name;
        SolfaSystemSpan first;
        SolfaSystemSpan last;
        SolfaScrollMove expected;
    };
    // Spans keep a 24 px margin. Scrolling down aims at the last bottom + 24 - 600 but stops at
    // the first top - 24. A last bottom at 1650 gives 1074, under the limit of 1176, while one at
    // 2100 gives 1524 and is cut to 1176.
    const Case cases[] = {
        {"system above", {700, 900}, {700, 900}, animate(676, 700)},
        {"system below", {1700, 1900}, {1700, 1900}, animate(1324, 700)},
        {"already visible", {1100, 1300}, {1100, 1300}, SolfaScrollMove::stay()},
        {"taller than the view keeps its top", {1300, 2300}, {1300, 2300}, animate(1276, 700)},
        {"two systems taller together keep the first top", {1200, 1600}, {1600, 2100}, animate(1176, 700)},
        {"two systems that fit show the second's bottom", {1200, 1400}, {1400, 1650}, animate(1074, 700)},
        {"correction under 4 px", {1100, 1300}, {1300, 1579}, SolfaScrollMove::stay()},
        {"last system near the end, clamped", {4500, 4700}, {4500, 4700}, animate(4000, 700)},
        {"first system near the start, clamped", {10, 200}, {10, 200}, animate(0, 700)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(solfaRevealSystems(area, c.first, c.last, 700), c.expected) << c.name;
    // A missing first system, a missing area and a view of zero height each leave the offset
    // alone.
    EXPECT_EQ(solfaRevealSystems(area, std::nullopt, SolfaSystemSpan{1700, 1900}, 700), SolfaScrollMove::stay());
    EXPECT_EQ(solfaRevealSystems(std::nullopt, SolfaSystemSpan{1700, 1900}, SolfaSystemSpan{1700, 1900}, 700),
        SolfaScrollMove::stay());
    EXPECT_EQ(solfaRevealSystems(SolfaScrollArea{0, 0, 0, 0}, SolfaSystemSpan{1700, 1900},
                  SolfaSystemSpan{1700, 1900}, 700), SolfaScrollMove::stay());

    // 3 x 0.5 s gives 1500 ms as it is. The other two products, 250 and 6000 ms, are brought to
    // the bounds of 1200 and 3500.
    EXPECT_EQ(solfaRevealDuration(3, 0.5), 1500);
    EXPECT_EQ(solfaRevealDuration(1, 0.25), 1200);
    EXPECT_EQ(solfaRevealDuration(6, 1.0), 3500);
}
