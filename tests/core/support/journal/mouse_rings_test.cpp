/*
 * Checks the radius and opacity of the rings drawn around the mouse at chosen points of an
 * animation running from 0 to 1.
 */
#include "core/services/support/mouse_rings.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sorel;

TEST(MouseRings, CloseInFastThenSlowAndFadeTheSecondStartingAQuarterIn)
{
    struct Case {
        double value;
        std::vector<MouseRing> rings;
    };
    // At 0.625 the first ring has 0.375 of its way left. The second started at 0.25, so it is
    // (0.625 - 0.25) / 0.75 = 0.5 through: radius 14 + 160 * 0.5^3 = 34, opacity 0.1 + 0.9 * 0.5 =
    // 0.55. At exactly 0.25 it is not there yet.
    const Case cases[] = {
        {0.0, {}},
        {0.2, {{14 + 160 * 0.512, 0.1 + 0.9 * 0.8}}},  // (1 - 0.2)^3 of the way still to go
        {0.25, {{14 + 160 * 0.421875, 0.1 + 0.9 * 0.75}}},
        {0.625, {{14 + 160 * std::pow(0.375, 3), 0.1 + 0.9 * 0.375}, {14 + 160 * 0.125, 0.1 + 0.9 * 0.5}}},
        {1.0, {{14, 0.1}, {14, 0.1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::vector<MouseRing> rings = mouseRingsAt(c.value);
        // Fatal, because the loop below indexes both lists with the same i.
        ASSERT_EQ(rings.size(), c.rings.size());
        for (size_t i = 0; i < rings.size(); ++i) {
            EXPECT_NEAR(rings[i].radius, c.rings[i].radius, 1e-9);
            EXPECT_NEAR(rings[i].opacity, c.rings[i].opacity, 1e-9);
        }
    }
}
