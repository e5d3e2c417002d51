/*
 * Checks the arithmetic of the spectrum levels: how far one step moves the current values and the
 * peaks, when they count as at rest, and what the still frame holds. The last test covers the
 * style and palette lookups, with their fallbacks for unknown keys and transparent colours.
 * Everything is compared as plain numbers; nothing is painted.
 */
#include "core/models/spectrum/spectrum_frame.h"
#include "core/models/spectrum/spectrum_styles.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

namespace sorel {
namespace {

TEST(SpectrumLevels, RiseFallAndPeaks)
{
    // A rise covers dt × 30 of the gap, capped at the whole gap: 1/60 s gives 0.2 + 0.5 × 0.6 =
    // 0.5. A fall has a fixed speed and is cut at the target: 0.5 − 0.16 would be 0.34, so it ends
    // at 0.45.
    const struct {
        const char* what;
        double from, to, dt, expected;
    } rises[] = {
        {"1/30 s reaches the target", 0.0, 0.8, 1.0 / 30, 0.8},
        {"1/60 s covers half the gap", 0.2, 0.8, 1.0 / 60, 0.5},
        {"a long step never overshoots", 0.0, 0.8, 0.1, 0.8},
        {"falls at 1.6 per second", 1.0, 0.0, 0.1, 0.84},
        {"a fall stops at the target", 0.5, 0.45, 0.1, 0.45},
    };
    for (const auto& c : rises) {
        SpectrumLevels levels;
        levels.current.fill(c.from);
        levels.target.fill(c.to);
        levels.step(c.dt, 1.5);
        EXPECT_NEAR(levels.current[17], c.expected, 1e-12) << c.what;
        EXPECT_EQ(levels.time, 1.5);
    }

    SpectrumLevels pausing;
    pausing.current.fill(1);
    pausing.peaks.fill(1);
    pausing.step(0.1, 0);
    EXPECT_NEAR(pausing.current[0], 0.84, 1e-12);
    EXPECT_NEAR(pausing.peaks[0], 0.955, 1e-12);
    int steps = 0;
    // With the step above, the peaks need 23 in all: after 22 they are at 1 − 22 × 0.045 = 0.01,
    // still moving. The limit of 1000 keeps levels that never settle from hanging the test.
    while (pausing.moving() && steps < 1000) {
        pausing.step(0.1, 0);
        ++steps;
    }
    EXPECT_EQ(steps, 22); // the peaks, at 0.45 per second, are the last to fall below 0.002
}

TEST(SpectrumLevels, StillFrameIsTheDemoAtTwoPointThreeSeconds)
{
    SpectrumLevels levels;
    levels.showStill();
    std::array<double, 64> demo{};
    demoValues(demo, 2.3);
    EXPECT_EQ(levels.current, demo);
    EXPECT_EQ(levels.peaks, demo);
    EXPECT_EQ(levels.time, 2.3);
    for (double v : demo) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 1);
    }
}

TEST(SpectrumStyles, KeysAndPalettes)
{
    std::set<std::string> keys;
    for (const auto& s : spectrumStyles())
        keys.insert(std::string(s.key));
    EXPECT_EQ(keys.size(), 20u);
    EXPECT_EQ(spectrumStyleOrDefault("aurore"), "aurore");
    EXPECT_EQ(spectrumStyleOrDefault("inconnu"), "barres");
    EXPECT_EQ(spectrumStyleOrDefault(""), "barres");

    using Colors = std::array<std::uint32_t, 2>;
    // The two fills count only for "perso". There, a fill with zero alpha gives white, and a
    // second fill with zero alpha repeats the first; a partial alpha such as 0x80 is kept.
    const struct {
        const char* key;
        std::uint32_t fill, fill2;
        Colors expected;
    } palettes[] = {
        {"ciel", 0, 0, {0xFF8FE3FF, 0xFF3A7BD5}},
        {"inconnue", 0, 0, {0xFFFFE29A, 0xFFF6B44B}},
        {"perso", 0xFF102030, 0x80405060, {0xFF102030, 0x80405060}},
        {"perso", 0x00102030, 0x00405060, {0xFFFFFFFF, 0xFFFFFFFF}},
        {"perso", 0xFF102030, 0x00405060, {0xFF102030, 0xFF102030}},
    };
    for (const auto& p : palettes)
        EXPECT_EQ(spectrumPaletteColors(p.key, p.fill, p.fill2), p.expected) << p.key << " " << p.fill;
}

} // namespace
} // namespace sorel
