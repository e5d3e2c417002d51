/*
 * Checks two independent sets of pure functions: the side at which a still image is decoded, and
 * the seconds and text of a countdown. All inputs are plain values, including the current time.
 */
#include "core/models/rendering/countdown_text.h"
#include "core/models/rendering/still_image_size.h"

#include <gtest/gtest.h>

using namespace sorel;

TEST(StillImageSide, StepsOf256Between256And4096)
{
    struct Case {
        double longSide, scale, ratio;
        int expected;
    };
    // The product of the three inputs is doubled, rounded up to a multiple of 256 and then
    // clamped. For 513 x 0.25 the doubled value is 256.5, hence 512.
    const Case cases[] = {
        {600, 0.5, 1, 768},   // 600 device pixels doubled is 600: three steps
        {600, 4, 2, 4096},    // 9,728 is clamped
        {512, 0.25, 1, 256},  // exactly one step
        {513, 0.25, 1, 512},  // a pixel over goes to the next step
        {10, 0.1, 1, 256},    // tiny boxes still decode at the smallest step
        {0, 1, 1, 256},       // degenerate box
        {1920, 1, 1, 3840},
        {1920, 1, 1.25, 4096},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stillImageSide(c.longSide, c.scale, c.ratio), c.expected)
            << c.longSide << " x " << c.scale << " x " << c.ratio;
}

TEST(Countdown, SecondsLeftRoundUpToWholeSeconds)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    struct Case {
        qint64 aheadMs, expected;
    };
    // Rounding goes up, towards later times, on both sides of zero: 1 ms ahead still counts as 1,
    // while 1.5 s past the target gives -1, not -2.
    const Case cases[] = {{90'200, 91}, {3'725'000, 3725}, {1, 1}, {1000, 1}, {0, 0}, {-1, 0}, {-1500, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(countdownSeconds(now.addMSecs(c.aheadMs), now), c.expected) << c.aheadMs;
}

TEST(Countdown, MinutesUnderAnHourThenHours)
{
    struct Case {
        qint64 seconds;
        const char* expected;
    };
    // Hours appear from 3600 on and are not padded, while minutes and seconds keep two digits:
    // 3725 = 3600 + 2 x 60 + 5 gives 1:02:05.
    const Case cases[] = {{91, "01:31"}, {1, "00:01"}, {3599, "59:59"}, {3600, "1:00:00"}, {3725, "1:02:05"},
                          {36'000 + 61, "10:01:01"}};
    for (const Case& c : cases)
        EXPECT_EQ(countdownText(c.seconds), QString::fromLatin1(c.expected)) << c.seconds;
}
