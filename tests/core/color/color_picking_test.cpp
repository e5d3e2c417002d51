/*
 * Checks the arithmetic behind a colour picker: typed text, channel edits, pointer positions and
 * swatches all end in a 32-bit colour with alpha in its top byte. HsvColor is the working form,
 * with hue in degrees and the other parts from 0 to 1. Since black and greys have no hue, the
 * caller carries the previous HsvColor from one edit to the next and hands it to `withKeptHue`.
 */
#include "core/models/color/color_picking.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace sorel;

TEST(ColorPicking, TypedHexadecimalText)
{
    // `80FF0000` is read with alpha and refused without it, so the flag sets the expected length.
    // Several leading `#` are accepted, unlike in the catalogue's colour codes. `0x1234` has the
    // right length of six but must not pass as a prefixed number.
    struct Case {
        const char* typed;
        bool alpha;
        std::optional<uint32_t> color;
    };
    const Case cases[] = {
        {"ff8000", false, 0xFFFF8000},   {"#FF8000", false, 0xFFFF8000}, {" #a0b1c2 ", false, 0xFFA0B1C2},
        {"##00ff00", false, 0xFF00FF00}, {"80FF0000", true, 0x80FF0000}, {"#00000000", true, 0x00000000},
        {"12345", false, std::nullopt},  {"12345", true, std::nullopt},  {"80FF0000", false, std::nullopt},
        {"1234567", true, std::nullopt}, {"", false, std::nullopt},      {"12g456", false, std::nullopt},
        {"0x1234", false, std::nullopt}, {"12 456", false, std::nullopt}, {"123456789", true, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseTypedHex(QString::fromLatin1(c.typed), c.alpha), c.color) << c.typed << " alpha " << c.alpha;
}

TEST(ColorPicking, HexadecimalTextOfAColour)
{
    // The text has no `#`, is in capitals and keeps its leading zeros. Without alpha the top byte
    // is simply dropped, so 0x80000A0B gives 000A0B.
    EXPECT_EQ(hexOfColor(0xFFFFA500, false), "FFA500");
    EXPECT_EQ(hexOfColor(0xFFFFA500, true), "FFFFA500");
    EXPECT_EQ(hexOfColor(0x0000000A, true), "0000000A");
    EXPECT_EQ(hexOfColor(0x80000A0B, false), "000A0B");
}

TEST(ColorPicking, ChannelTextAndChannelWritesAreClamped)
{
    // Numbers out of range are pulled to 0 or 255, but text that is no number gives no value, so a
    // field emptied while typing does not turn into 0.
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    const Case texts[] = {{"0", 0}, {"255", 255}, {"256", 255}, {"999", 255}, {"-4", 0}, {"", std::nullopt},
                          {"a", std::nullopt}, {"12", 12}};
    for (const auto& c : texts)
        EXPECT_EQ(parseChannelText(QString::fromLatin1(c.text)), c.value) << c.text;

    // The second argument is the bit position of the channel: 24 alpha, 16 red, 8 green, 0 blue.
    // 300 is clamped to FF, and 127.5 rounds to 128, which is 80 in hexadecimal.
    EXPECT_EQ(withChannel(0xFF123456, 16, 300), 0xFFFF3456u);
    EXPECT_EQ(withChannel(0xFF123456, 8, -3), 0xFF120056u);
    EXPECT_EQ(withChannel(0xFF123456, 0, 127.5), 0xFF123480u); // halves up
    EXPECT_EQ(withChannel(0xFF123456, 24, 0), 0x00123456u);
}

TEST(ColorPicking, HueIsKeptThroughBlackAndGreys)
{
    const HsvColor orange = hsvFromArgb(0xFFFF8000);
    ASSERT_NEAR(orange.hue, 30.1, 0.1);
    struct Case {
        uint32_t argb;
        double hue;
    };
    // Pure red has the true hue 0 and must replace the orange's, so a hue of 0 cannot serve as the
    // sign for "no hue".
    const Case cases[] = {
        {0xFF000000, orange.hue}, {0xFF808080, orange.hue}, {0xFFFFFFFF, orange.hue}, {0x00000000, orange.hue},
        {0xFFFF0000, 0},          {0xFF00FF00, 120},        {0xFF0000FF, 240},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(withKeptHue(c.argb, orange).hue, c.hue, 1e-9) << std::hex << c.argb;

    // A blue channel slid down to black and a green one raised again: black keeps the blue's hue, then the
    // colour has its own.
    HsvColor edited = hsvFromArgb(0xFF0000FF);
    uint32_t argb = withChannel(0xFF0000FF, 0, 0);
    edited = withKeptHue(argb, edited);
    EXPECT_EQ(argb, 0xFF000000u);
    EXPECT_NEAR(edited.hue, 240, 1e-9) << "black has no hue of its own";
    argb = withChannel(argb, 8, 255);
    EXPECT_NEAR(withKeptHue(argb, edited).hue, 120, 1e-9);

    // The square's black row keeps the hue as well.
    const HsvColor black = colorAtSquarePoint(orange, 50, 500, 100, 150);
    EXPECT_EQ(black.value, 0);
    // The comparison is exact because the hue is carried over as it is, without a trip through the
    // black colour's channels.
    EXPECT_EQ(black.hue, orange.hue);
}

TEST(ColorPicking, SquareAndHueBarStayInRange)
{
    const HsvColor start{200, 0.5, 0.5, 0.25};
    struct Case {
        double x, y;
        double saturation, value;
    };
    // Saturation is x / 100 and value is 1 - y / 150, each held between 0 and 1: (50, 75) gives
    // 0.5 and 0.5, and (300, 400) outside the square gives 1 and 0.
    const Case points[] = {{-20, -20, 0, 1}, {300, 400, 1, 0}, {50, 75, 0.5, 0.5}, {100, 0, 1, 1}};
    for (const auto& p : points) {
        const HsvColor c = colorAtSquarePoint(start, p.x, p.y, 100, 150);
        EXPECT_DOUBLE_EQ(c.saturation, p.saturation) << p.x << "," << p.y;
        EXPECT_DOUBLE_EQ(c.value, p.value) << p.x << "," << p.y;
        EXPECT_EQ(c.hue, 200);
        EXPECT_EQ(c.alpha, 0.25);
    }
    EXPECT_EQ(hueAtBarPoint(-5, 150), 0);
    EXPECT_EQ(hueAtBarPoint(75, 150), 180);
    // The hue is y / 150 * 360, but the end of the bar stops at 359.9: 360 is the same red as 0,
    // and its colour read back would give the hue 0.
    EXPECT_DOUBLE_EQ(hueAtBarPoint(150, 150), 359.9);
    EXPECT_DOUBLE_EQ(hueAtBarPoint(1000, 150), 359.9);
}

TEST(ColorPicking, ConversionsRoundEveryChannel)
{
    struct Case {
        HsvColor hsv;
        uint32_t argb;
    };
    // A half channel is 127.5 and rounds up to 80 in hexadecimal; 0.25 is 63.75 and gives 40.
    // Alpha 0 does not wipe the other channels, and the hue 360 counts as 0.
    const Case cases[] = {
        {{0, 1, 1, 1}, 0xFFFF0000},      {{120, 1, 1, 1}, 0xFF00FF00},   {{240, 1, 0.5, 1}, 0xFF000080},
        {{60, 0.5, 1, 0.5}, 0x80FFFF80}, {{300, 0, 0.25, 0}, 0x00404040}, {{360, 1, 1, 1}, 0xFFFF0000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(argbFromHsv(c.hsv), c.argb) << std::hex << c.argb;
    for (uint32_t argb : {0xFFFFA500u, 0x80123456u, 0xFFE2B657u, 0x00000000u})
        EXPECT_EQ(argbFromHsv(hsvFromArgb(argb)), argb) << std::hex << argb;
}

TEST(ColorPicking, PaletteAndStandardColours)
{
    // The list is one row of 12 greys from white to black, then eight rows of 12 hues in steps of
    // 30 degrees. Index 24 + 4 is therefore the second hue row at 4 * 30 = 120, and grey 1 is
    // 10/11 * 255 = 231.8, rounded to E8.
    const auto& palette = colorPalette();
    ASSERT_EQ(palette.size(), 108);
    EXPECT_EQ(palette[0], 0xFFFFFFFFu);
    EXPECT_EQ(palette[11], 0xFF000000u);
    EXPECT_EQ(palette[1], 0xFFE8E8E8u); // lightness 10/11
    EXPECT_EQ(palette[12], argbFromHsl(0, 0.9, 0.92));
    EXPECT_EQ(palette[12], 0xFFFDD8D8u);
    EXPECT_EQ(palette[24 + 4], 0xFFAFF4AFu); // hue 120 at lightness 0.82
    EXPECT_EQ(palette[107], argbFromHsl(330, 0.75, 0.18));
    EXPECT_EQ(palette[107], 0xFF500B2Eu);
    for (uint32_t c : palette)
        EXPECT_EQ(c >> 24, 0xFFu);
    EXPECT_EQ(QSet<uint32_t>(palette.begin(), palette.end()).size(), 108);

    // Both rows have ten colours, so the layout can stay the same, but the one with alpha begins
    // with full transparency in place of white.
    const QList<uint32_t> opaqueRow = standardColors(false);
    ASSERT_EQ(opaqueRow.size(), 10);
    EXPECT_EQ(opaqueRow.front(), 0xFFFFFFFFu);
    EXPECT_EQ(opaqueRow.back(), 0xFFE2B657u);
    const QList<uint32_t> alphaRow = standardColors(true);
    ASSERT_EQ(alphaRow.size(), 10);
    EXPECT_EQ(alphaRow.front(), 0x00000000u);
    EXPECT_EQ(alphaRow.back(), 0xFF800080u);
}

TEST(ColorPicking, PickingASwatch)
{
    struct Case {
        uint32_t swatch, current;
        bool alpha;
        uint32_t result;
    };
    // The current alpha survives a pick except when it is 0, where keeping it would leave the
    // picked colour invisible.
    const Case cases[] = {
        {0xFFFF0000, 0x80FFFFFF, true, 0x80FF0000},  // keeps the half transparency
        {0x00000000, 0x80FFFFFF, true, 0x00000000},  // the transparent swatch
        {0xFFFF0000, 0x00000000, true, 0xFFFF0000},  // opaque again after transparent
        {0xFFFF0000, 0x80FFFFFF, false, 0xFFFF0000}, // without alpha: as it is
    };
    for (const auto& c : cases)
        EXPECT_EQ(pickedColor(c.swatch, c.current, c.alpha), c.result) << std::hex << c.swatch << " " << c.current;
}
