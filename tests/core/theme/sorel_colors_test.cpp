/*
 * Checks the colour palettes and the arithmetic around them: blending between themes, laying one
 * colour over another, and contrast ratios. It also covers small display helpers for reading
 * style, duration text, skeleton line widths and the background glow. Colours are 32-bit values
 * with alpha in the top byte, then red, green and blue, so tests take channels apart with shifts
 * and masks. The functions are called directly with no shared setup, and the tests do not depend
 * on each other's order.
 */
#include "core/models/theme/sorel_colors.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace sorel;
using namespace std::chrono_literals;

namespace {

// Puts the palette in an array so that a test can loop over it. A colour added to the palette is
// only compared once it is listed here and the loop count of 8 is raised.
std::array<json::Argb, 8> fields(const SorelColors& c)
{
    return {c.background, c.surface, c.panel, c.border, c.muted, c.accentSoft, c.accent, c.text};
}

} // namespace

TEST(SorelColors, OfAThemeWithoutPaletteIsDark)
{
    EXPECT_EQ(SorelColors::of(std::nullopt), SorelColors::dark());
    EXPECT_EQ(SorelColors::of(SorelColors::light()), SorelColors::light());
}

TEST(SorelColors, LerpHalfwayGivesEachChannelMidpoint)
{
    const SorelColors mid = SorelColors::dark().lerp(SorelColors::light(), 0.5);
    const auto d = fields(SorelColors::dark()), l = fields(SorelColors::light()), m = fields(mid);
    for (std::size_t i = 0; i < 8; ++i) {
        // Shift 24 is alpha, so opacity is interpolated and checked like the other channels.
        for (int shift : {0, 8, 16, 24}) {
            const int a = static_cast<int>((d[i] >> shift) & 0xFF), b = static_cast<int>((l[i] >> shift) & 0xFF);
            const int got = static_cast<int>((m[i] >> shift) & 0xFF);
            // Doubling avoids fractions and accepts rounding either way. For 10 and 13 the sum is
            // 23, and both 11 (22) and 12 (24) are within 1.
            EXPECT_LE(std::abs(got * 2 - (a + b)), 1) << "field " << i << " shift " << shift;
        }
    }
    // With no palette to move towards, the start colours come back whatever the position.
    EXPECT_EQ(SorelColors::dark().lerp(std::nullopt, 0.7), SorelColors::dark());
    // Both ends must be exact, with no rounding drift.
    EXPECT_EQ(SorelColors::dark().lerp(SorelColors::light(), 0.0), SorelColors::dark());
    EXPECT_EQ(SorelColors::dark().lerp(SorelColors::light(), 1.0), SorelColors::light());
}

TEST(SorelColors, SkeletonColorIsBorderOverSurface)
{
    // Per channel: border * 0.85 + surface * 0.15, rounded (0x34/0x26 -> 0x32, 0x36/0x28 -> 0x34, 0x3B/0x2B -> 0x39).
    EXPECT_EQ(SorelColors::dark().skeletonColor(), 0xFF323439u);
    // The optional third argument is an opacity; at 0 only the backdrop remains.
    EXPECT_EQ(blendOver(0xFF000000, 0xFFFFFFFF, 0.0), 0xFFFFFFFFu);
    // Without it the colour's own alpha counts: 0x80 is 128 of 255, so white over black gives 128,
    // or 0x80, in each channel, and the result is opaque.
    EXPECT_EQ(blendOver(0x80FFFFFF, 0xFF000000), 0xFF808080u);
}

TEST(SorelColors, ReadingStyleScalesWithTheReadingScale)
{
    const ReadingStyle style = readingStyle(SorelColors::light(), 2.0);
    EXPECT_EQ(style.color, SorelColors::light().text);
    // 37 pixels at scale 2 is 18.5 per unit of scale.
    EXPECT_DOUBLE_EQ(style.pixelSize, 37.0);
    EXPECT_DOUBLE_EQ(style.lineHeight, 1.75);
    EXPECT_EQ(style.family, "Literata");
    EXPECT_EQ(style.fallbacks, (QStringList{"Georgia", "serif"}));
}

TEST(FormatDuration, Table)
{
    // Milliseconds are cut off, not rounded: 3725999ms is still 3725 s, that is 3600 + 2 * 60 + 5,
    // or "1:02:05". Hours appear from one hour on, without padding, and run past 24. A negative
    // duration shows as zero.
    const std::pair<std::chrono::milliseconds, const char*> cases[] = {
        {0ms, "00:00"},          {65s, "01:05"},      {59min + 59s, "59:59"}, {1h, "1:00:00"},
        {3725s, "1:02:05"},      {3725999ms, "1:02:05"}, {999ms, "00:00"},   {25h + 1s, "25:00:01"},
        {-5s, "00:00"},
    };
    for (const auto& [duration, expected] : cases)
        EXPECT_EQ(formatDuration(duration), expected) << duration.count();
}

TEST(SkeletonWidths, FourParagraphsOfFourLinesEndOnTheShortTable)
{
    std::vector<double> lastLines;
    for (int p = 0; p < 4; ++p)
        lastLines.push_back(skeletonParagraphLineWidth(p, 3, 4));
    EXPECT_EQ(lastLines, (std::vector<double>{0.55, 0.7, 0.4, 0.62}));
    // Other lines take long width paragraph + line, wrapping around the table.
    EXPECT_DOUBLE_EQ(skeletonParagraphLineWidth(3, 2, 4), kSkeletonLongWidths[5]);
    // 4 + 2 = 6 comes back to entry 0, so the long table holds six widths.
    EXPECT_DOUBLE_EQ(skeletonParagraphLineWidth(4, 2, 4), kSkeletonLongWidths[0]);
    // A negative index wraps backwards: -1 gives the same width as the last of the four above.
    EXPECT_DOUBLE_EQ(skeletonShortWidth(-1), 0.62);
}

TEST(BackgroundGlow, StopsRunFromOpaqueToTransparentBackground)
{
    for (bool dark : {true, false}) {
        const auto stops = backgroundGlow(dark);
        EXPECT_EQ(stops.front().position, 0.0);
        EXPECT_EQ(stops.back().position, 1.0);
        EXPECT_EQ(stops.front().color >> 24, 0xFFu);
        // The mask clears only alpha. The last stop keeps the background's own red, green and
        // blue, so the glow fades out without shifting to another colour.
        EXPECT_EQ(stops.back().color, (dark ? SorelColors::dark() : SorelColors::light()).background & 0x00FFFFFF);
    }
}

TEST(SorelColors, ContrastRatiosFollowWcag)
{
    // 21 is the largest ratio, (1 + 0.05) / (0 + 0.05). Swapping the colours must not change it,
    // and two equal colours give 1.
    EXPECT_NEAR(contrastRatio(0xFF000000, 0xFFFFFFFF), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(0xFFFFFFFF, 0xFF000000), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(0xFF777777, 0xFF777777), 1.0, 1e-9);
    // The measured failure of white on the old salmon fill.
    EXPECT_NEAR(contrastRatio(0xFFFFFFFF, 0xFFE5484D), 3.91, 0.01);
}

// Every text role of each theme on every background it is drawn on keeps AA: 4.5:1 for text, 3:1 for controls
// and icons (disabled ones among them).
TEST(SorelColors, EveryRolePassesAaOnEveryBackgroundInBothThemes)
{
    for (const bool dark : {true, false}) {
        const std::vector<ContrastPair> pairs = contrastPairs(dark);
        QStringList roles;
        for (const ContrastPair& pair : pairs) {
            const double ratio = contrastRatio(pair.foreground, pair.backdrop);
            EXPECT_GE(ratio, pair.minimum) << (dark ? "dark " : "light ") << pair.role << " on " << pair.background
                                           << ": " << ratio << ":1";
            roles << QString::fromLatin1(pair.role);
        }
        // Guards the list itself: a role dropped from contrastPairs would otherwise pass, since
        // the loop only checks the pairs it receives.
        for (const char* role : {"text", "muted", "accent", "on-selection", "on-danger", "disabled", "scripture"})
            EXPECT_TRUE(roles.contains(QString::fromLatin1(role))) << role << " is checked";
        EXPECT_GE(pairs.size(), 20u);
    }
}
