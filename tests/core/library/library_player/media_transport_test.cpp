// The transport rules both library players share: when "previous" restarts the open file rather than go back.
#include "core/models/media/media_transport.h"

#include <gtest/gtest.h>

namespace sorel {
namespace {

using namespace std::chrono_literals;

// Each row of the table calls previousRestarts once. True means the open file starts again, false
// that the queue moves back.
TEST(MediaTransportTest, PreviousRestartsPastThreeSecondsWithoutAQueueAndOnTheFirstEntry)
{
    struct Case {
        const char* name;
        std::chrono::microseconds at;
        // Counts from 0 for the first entry; -1 means there is no queue.
        int queuePosition;
        PlayRepeat repeat;
        bool restarts;
    };
    // The limit is strict: at position 1, 3,000,000 µs goes back and 3,000,001 µs restarts. Repeat
    // all lifts the first-entry rule alone, so at position 0, 2 s goes back but 4 s still
    // restarts.
    const Case cases[] = {
        {"4 s on the second", 4s, 1, PlayRepeat::off, true},
        {"exactly 3 s on the second", 3s, 1, PlayRepeat::off, false},
        {"just past 3 s on the second", 3'000'001us, 1, PlayRepeat::off, true},
        {"2 s on the first", 2s, 0, PlayRepeat::off, true},
        {"2 s on the first under one", 2s, 0, PlayRepeat::one, true},
        {"2 s on the first under all", 2s, 0, PlayRepeat::all, false},
        {"4 s on the first under all", 4s, 0, PlayRepeat::all, true},
        {"2 s on the third", 2s, 2, PlayRepeat::off, false},
        {"no queue under all", 0s, -1, PlayRepeat::all, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(previousRestarts(c.at, c.queuePosition, c.repeat), c.restarts) << c.name;
}

} // namespace
} // namespace sorel
