// Staves, systems, the staff lookup and the signature read from hand-made page records, so that each case states
// the exact lines and glyphs a page holds.
#include "core/services/score_reading/staff_engraving.h"

#include "tests/support/staff_pdf_fixture.h"

#include <gtest/gtest.h>

namespace sorel::detail {
namespace {

namespace smufl = testing::smufl;

// The defaults give five lines at 700, 693, 686, 679 and 672, from x 50 to 500. A case names only
// the value it varies and keeps the rest, so {.gap = 2.5} still starts at 700.
struct StaffLines {
    double top = 700;
    double gap = 7;
    double left = 50;
    double right = 500;
    double thickness = 0.8;
};

// Appends the lines from the top down; y grows upwards. On a page that was empty before, lines[0]
// is the top line and lines[4] the bottom one, and the tests that alter a single line depend on
// that order.
void addStaff(Page& page, const StaffLines& staff)
{
    for (int line = 0; line < 5; ++line) {
        const double y = staff.top - line * staff.gap;
        // The values go in as x0, x1, y0, y1 and thickness. Equal y0 and y1 make the line
        // horizontal.
        page.lines.push_back({staff.left, staff.right, y, y, staff.thickness});
    }
}

// The callers pass the lower end first. Equal x values make the line vertical, and its thickness
// of 1 is one that can join staves.
void addVertical(Page& page, double x, double y0, double y1) { page.lines.push_back({x, x, y0, y1, 1}); }

// A music glyph with its origin at (x, y), 8 points wide and `height` high around its origin.
Char glyph(int code, double x, double y, double height = 7)
{
    // The box is centred on the origin height, not placed on top of it. A brace at y 580 with
    // height 80 therefore reaches from 540 to 620, which decides the staves it stands beside.
    Char c;
    c.unicode = code;
    c.left = x;
    c.right = x + 8;
    c.bottom = y - height / 2;
    c.top = y + height / 2;
    c.originX = x;
    c.originY = y;
    return c;
}

// Holds plain copies of the bounds without the page pointer, so a result can outlive the page it
// was read from.
struct FoundStaff {
    double top, bottom, left, right;
};

std::vector<std::vector<FoundStaff>> found(const Page& page)
{
    // The order of systems and of staves is kept as pageSystems gives it, because the tests check
    // both by index.
    std::vector<std::vector<FoundStaff>> systems;
    for (const System& system : pageSystems(page)) {
        systems.emplace_back();
        for (const Staff& staff : system.staves) {
            // A staff must point at the very page it was read from, not at an equal one: staffOf
            // tells pages apart by this address.
            EXPECT_EQ(staff.page, &page);
            systems.back().push_back({staff.top, staff.bottom, staff.left, staff.right});
        }
    }
    return systems;
}

std::vector<size_t> shape(const std::vector<std::vector<FoundStaff>>& systems)
{
    // Gives the number of staves in each system, in order: {2, 1} is a pair followed by a lone
    // staff. A page without staves gives an empty list.
    std::vector<size_t> sizes;
    for (const auto& system : systems)
        sizes.push_back(system.size());
    return sizes;
}

TEST(StaffSystems, FiveLineStavesAmongTheLines)
{
    struct Case {
        const char* name;
        std::vector<StaffLines> staves;
        size_t expected; // staves found
    };
    // The cases sit on both sides of each limit. Gaps of 2.5 and 20 pass while 1.9 and 21 fail, a
    // thickness of 1.9 passes while 2 fails, and a length of 30 passes while 29 fails.
    const Case cases[] = {
        {"a staff", {{}}, 1},
        {"lines 2.5 apart", {{.gap = 2.5}}, 1},
        {"lines 20 apart", {{.gap = 20}}, 1},
        {"lines 1.9 apart", {{.gap = 1.9}}, 0},
        {"lines 21 apart", {{.gap = 21}}, 0},
        {"lines 1.9 thick", {{.thickness = 1.9}}, 1},
        {"lines 2 thick", {{.thickness = 2}}, 0},
        {"lines 30 long", {{.left = 50, .right = 80}}, 1},
        {"lines 29 long", {{.left = 50, .right = 79}}, 0},
        {"two staves", {{.top = 700}, {.top = 600}}, 2},
    };
    for (const Case& c : cases) {
        Page page;
        for (const StaffLines& staff : c.staves)
            addStaff(page, staff);
        // Sums over the systems, because two staves without a joining line come back as two
        // systems of one staff each.
        size_t count = 0;
        for (const System& system : pageSystems(page))
            count += system.staves.size();
        EXPECT_EQ(count, c.expected) << c.name;
    }
}

TEST(StaffSystems, StaffBoundsFromItsLines)
{
    Page page;
    // With a gap of 8 the bottom line lies at 700 - 4 * 8 = 668. The left and right bounds come
    // from the outermost ends of the five lines, so one longer line is enough to widen the staff.
    addStaff(page, {.top = 700, .gap = 8, .left = 60, .right = 400});
    page.lines[2].x0 = 55;  // the middle line starts early
    page.lines[4].x1 = 410; // the bottom one ends late
    const auto systems = found(page);
    // Stops the test here when the shape is wrong, since the next line indexes the first staff
    // without a check.
    ASSERT_EQ(shape(systems), std::vector<size_t>{1});
    const FoundStaff s = systems[0][0];
    EXPECT_DOUBLE_EQ(s.top, 700);
    EXPECT_DOUBLE_EQ(s.bottom, 668);
    EXPECT_DOUBLE_EQ(s.left, 55);
    EXPECT_DOUBLE_EQ(s.right, 410);
}

TEST(StaffSystems, LinesDrawnInPieces)
{
    // Every line drawn as two pieces with a gap between them.
    const auto piecewise = [](double gap) {
        // The page dies with the lambda, which is why it returns the copied bounds from found and
        // not the systems themselves.
        Page page;
        for (int line = 0; line < 5; ++line) {
            const double y = 700 - 7 * line;
            page.lines.push_back({50, 120, y, y, 0.8});
            // With a gap of 4 the second piece starts at 124, with 4.5 at 124.5. Both pieces stay
            // well over the 30 points a staff line needs, so each can form a staff of its own when
            // they are not joined.
            page.lines.push_back({120 + gap, 300, y, y, 0.8});
        }
        return found(page);
    };
    const auto joined = piecewise(4);
    ASSERT_EQ(shape(joined), std::vector<size_t>{1});
    EXPECT_DOUBLE_EQ(joined[0][0].left, 50);
    EXPECT_DOUBLE_EQ(joined[0][0].right, 300);
    // Wider gaps leave two runs on each height: two staves side by side, one system each.
    const auto split = piecewise(4.5);
    ASSERT_EQ(shape(split), (std::vector<size_t>{1, 1}));

    // A piece under 30 points is dropped, and its staff loses its fifth line.
    Page page;
    // The replacement keeps the height of the fifth line, 672, and is 25 points long. Only its
    // length can then explain why no staff is found.
    addStaff(page, {});
    page.lines[4] = {50, 75, 672, 672, 0.8};
    EXPECT_TRUE(found(page).empty());
}

TEST(StaffSystems, LineOffItsExpectedHeight)
{
    struct Case {
        const char* name;
        std::vector<double> heights;
        // An empty value means that the page must give no staff at all.
        std::optional<std::pair<double, double>> staff; // top, bottom
    };
    // The offsets are 0.98 and 1.05 points at a gap of 7. The accepted staff ends at 672.98, the
    // height of the line itself, not at the expected 672. In the stray case 700 and 697 would set
    // a gap of 3 and call for a line at 694, but 693 is a third of a gap away from that.
    const Case cases[] = {
        {"fifth line 0.14 gaps off", {700, 693, 686, 679, 672 + 0.14 * 7}, std::pair{700.0, 672 + 0.14 * 7}},
        {"fifth line 0.15 gaps off", {700, 693, 686, 679, 672 - 0.15 * 7}, std::nullopt},
        // The attempt with the stray line fails; the next line below the top one starts a staff.
        {"stray line under the top one", {700, 697, 693, 686, 679, 672}, std::pair{700.0, 672.0}},
    };
    for (const Case& c : cases) {
        Page page;
        for (double y : c.heights)
            page.lines.push_back({50, 500, y, y, 0.8});
        const auto systems = found(page);
        if (!c.staff) {
            EXPECT_TRUE(systems.empty()) << c.name;
            // Without this the code below would read a first staff and an expected value that do
            // not exist.
            continue;
        }
        ASSERT_EQ(shape(systems), std::vector<size_t>{1}) << c.name;
        EXPECT_NEAR(systems[0][0].top, c.staff->first, 1e-9) << c.name;
        EXPECT_NEAR(systems[0][0].bottom, c.staff->second, 1e-9) << c.name;
    }
}

TEST(StaffSystems, StavesJoinedIntoSystems)
{
    // Three staves 70 points apart, tops 700, 630, 560 (bottoms 28 below).
    struct Case {
        const char* name;
        std::vector<Line> verticals;
        std::vector<Char> chars;
        // Staves in each system from the top of the page down, in the form that shape returns.
        std::vector<size_t> systems;
    };
    // The bottoms are 672, 602 and 532, so the spaces to bridge run from 672 to 630 and from 602
    // to 560. A line from 609 to 693 crosses the first one and joins, although it stops short of
    // both outer lines. Lines from 660 to 700 and from 602 to 640 each end inside the space and
    // join nothing. The braces cover 540 to 620, which touches the lower two staves, 530 to 690,
    // which touches all three, and 676 to 696, which stays within the upper one.
    const Case cases[] = {
        {"no joins", {}, {}, {1, 1, 1}},
        {"a bar line through all three", {{300, 300, 532, 700, 1}}, {}, {3}},
        {"a bar line through the upper two", {{300, 300, 602, 700, 1}}, {}, {2, 1}},
        {"bar lines that stop at each staff",
         {{300, 300, 672, 700, 1}, {300, 300, 602, 630, 1}, {300, 300, 532, 560, 1}}, {}, {1, 1, 1}},
        {"lines from one staff into the gap", {{300, 300, 660, 700, 1}, {300, 300, 602, 640, 1}}, {}, {1, 1, 1}},
        {"a line one space into each staff", {{300, 300, 609, 693, 1}}, {}, {2, 1}},
        {"a line 3.5 thick joins nothing", {{300, 300, 532, 700, 3.5}}, {}, {1, 1, 1}},
        {"a line left of the staves by 3", {{47, 47, 532, 700, 1}}, {}, {1, 1, 1}},
        {"a line left of the staves by 2", {{48, 48, 532, 700, 1}}, {}, {3}},
        {"a brace beside the lower two", {}, {glyph(smufl::brace, 30, 580, 80)}, {1, 2}},
        {"a reversed brace beside all three", {}, {glyph(smufl::reversedBrace, 510, 610, 160)}, {3}},
        {"a brace over one staff", {}, {glyph(smufl::brace, 30, 686, 20)}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        Page page;
        for (double top : {700.0, 630.0, 560.0})
            addStaff(page, {.top = top});
        // The verticals share one list with the staff lines, as on a real page, so the search has
        // to tell them apart by direction.
        page.lines.insert(page.lines.end(), c.verticals.begin(), c.verticals.end());
        page.chars = c.chars;
        const auto systems = found(page);
        EXPECT_EQ(shape(systems), c.systems) << c.name;
        // Systems must come out from the top of the page down. Starting at 1 lets a page with a
        // single system pass without a comparison.
        for (size_t i = 1; i < systems.size(); ++i)
            EXPECT_GT(systems[i - 1][0].top, systems[i][0].top) << c.name;
    }
}

TEST(StaffSystems, ThousandsOfShortStrokes)
{
    // Hatching beside a staff: 10,000 strokes 40 points long, each at a height of its own.
    Page page;
    for (int i = 0; i < 10000; ++i) {
        // The heights run from 50 to 749.93, all below the staff added later, whose bottom line is
        // at 752.
        const double y = 50 + 0.07 * i;
        // At 40 points these are long enough to be staff lines, and every 36th lies 2.52 points
        // above the last, a gap a staff may have. Still no staff may come out of them.
        page.lines.push_back({300, 340, y, y, 0.3});
        // These are 4 points long and step sideways with gaps of 1 point. Seven in a row span 34
        // points, which would pass the length limit if pieces at different heights were joined.
        page.lines.push_back({350 + (i % 7) * 5, 354 + (i % 7) * 5, y, y, 0.3});
    }
    // Added last, so the staff must be found whatever the order of the lines on the page.
    addStaff(page, {.top = 780, .left = 50, .right = 250});
    const auto systems = found(page);
    ASSERT_EQ(shape(systems), std::vector<size_t>{1});
    EXPECT_DOUBLE_EQ(systems[0][0].top, 780);
}

struct Lookup {
    const char* name;
    double x, y;
    // Index of the staff within its system, 0 being the upper one; empty when no staff is within
    // reach.
    std::optional<int> staff;
};

TEST(StaffLookup, NearestStaffWithinReach)
{
    // Two staves of one system, space 7: tops 700 and 630, from x 100 to 400.
    Page pageValue;
    addStaff(pageValue, {.top = 700, .left = 100, .right = 400});
    addStaff(pageValue, {.top = 630, .left = 100, .right = 400});
    // Joins both staves into one system, so that the expected indices 0 and 1 count within the
    // same system.
    addVertical(pageValue, 400, 602, 700);
    Engraving engraving({pageValue});
    // The engraving holds its own copy of the page, and its staves point at that copy. A lookup
    // with &pageValue would find nothing.
    const Page* page = &engraving.pages.front();
    for (System& system : pageSystems(*page))
        engraving.systems.push_back(std::move(system));
    ASSERT_EQ(engraving.systems.size(), 1u);
    // With a space of 7, the reach above is 56 points and excludes its limit: 755.9 is found, 756
    // is not. The sideways limits are included: 100 - 21 = 79 on the left and 400 + 14 = 414 on
    // the right. Between the staves, 651 is 21 points from both 672 and 630, and the tie goes to
    // the upper one.
    const Lookup cases[] = {
        {"on the top line", 200, 700, 0},
        {"between the lines", 200, 690, 0},
        {"above the staff", 200, 720, 0},
        {"just under 8 spaces above", 200, 700 + 55.9, 0},
        {"8 spaces above", 200, 756, std::nullopt},
        {"between the staves, nearer the lower", 200, 640, 1},
        {"between the staves, equally near: the upper", 200, 651, 0},
        {"3 spaces left of the staves", 79, 690, 0},
        {"further left", 78.9, 690, std::nullopt},
        {"2 spaces right of the staves", 414, 620, 1},
        {"further right", 414.1, 620, std::nullopt},
    };
    for (const Lookup& c : cases) {
        const std::optional<StaffRef> found = engraving.staffOf(page, c.x, c.y);
        // Ends the test on a mismatch, so that a found staff below guarantees an expected index to
        // compare with.
        ASSERT_EQ(found.has_value(), c.staff.has_value()) << c.name;
        if (found) {
            EXPECT_EQ(found->system, &engraving.systems.front()) << c.name;
            EXPECT_EQ(found->staff, *c.staff) << c.name;
        }
    }
    Page other;
    EXPECT_FALSE(engraving.staffOf(&other, 200, 700)) << "another page";
}

TEST(StaffLookup, StaffPositions)
{
    // The bottom line at 700 is position 0 and each half space of 3.5 points adds one, so the top
    // line at 728 is 8. Halves round away from zero: 701.75 is 0.5 and gives 1, 698.25 is -0.5 and
    // gives -1. The page is null because the heights alone decide.
    const Staff staff{nullptr, 728, 700, 0, 100};
    const std::pair<double, int> cases[] = {
        {700, 0}, {728, 8}, {714, 4}, {703.5, 1}, {701.74, 0}, {701.75, 1}, {696.5, -1}, {698.25, -1}, {698.26, 0},
    };
    for (const auto& [y, position] : cases)
        EXPECT_EQ(staff.pos(y), position) << y;
}

TEST(StaffGlyphs, HeadAndRestDurations)
{
    // A quarter is 480 ticks, and the cross heads last as long as the plain ones. A code that is
    // not a head, such as a rest, gives no value rather than 0.
    const std::pair<int, std::optional<std::int64_t>> heads[] = {
        {smufl::doubleWhole, 3840}, {smufl::whole, 1920}, {smufl::half, 960}, {smufl::black, 480},
        {smufl::crossWhole, 1920}, {smufl::crossHalf, 960}, {smufl::crossBlack, 480}, {0xE0A1, std::nullopt},
        {smufl::quarterRest, std::nullopt},
    };
    for (const auto& [code, ticks] : heads)
        EXPECT_EQ(headTicks(code), ticks) << std::hex << code;
    // Each code in the run lasts half as long as the one before it, from 3840 at 0xE4E2 down to 60
    // at 0xE4E8. The code after the run and a note head give no value.
    const std::pair<int, std::optional<std::int64_t>> rests[] = {
        {0xE4E2, 3840}, {0xE4E3, 1920}, {0xE4E4, 960}, {0xE4E5, 480}, {0xE4E6, 240}, {0xE4E7, 120}, {0xE4E8, 60},
        {0xE4E9, std::nullopt}, {smufl::black, std::nullopt},
    };
    for (const auto& [code, ticks] : rests)
        EXPECT_EQ(restTicks(code), ticks) << std::hex << code;
}

// Staves of space 7: the top one from 700 to 672, the lower one from 630 to 602, one system, x 50 to 500.
// Time digits sit on the fourth line (numerator) and second line (denominator) of their staff.
constexpr double numeratorY = 693;
constexpr double denominatorY = 679;

// The ten digits have consecutive codes, so value must be 0 to 9. At 14 points high a numerator
// fills 686 to 700 and a denominator 672 to 686, meeting on the middle line.
Char digit(int value, double x, double y) { return glyph(0xE080 + value, x, y, 14); }

struct Signature {
    const char* name;
    std::vector<Char> chars;
    // Sharps count up and flats count down, so three flats are -3.
    int fifths;
    int beats;
    int beatType;
};

TEST(StaffSignature, KeyAndTimeOfTheFirstSystem)
{
    const Char note = glyph(smufl::black, 200, 686);
    // The note at x 200 closes the signature: the natural at 190 adds nothing and the sharp at 250
    // comes too late, leaving 1. Digits side by side form one number, 1 and 2 giving 12. The reach
    // for accidentals is 2 spaces, or 14 points, limit excluded: 714 is out, 658.5 is 13.5 below
    // the staff and in. Without notes or a time, two sharps and one flat add up to 1.
    const Signature cases[] = {
        {"nothing", {note}, 0, 4, 4},
        {"12/8", {digit(1, 100, numeratorY), digit(2, 106, numeratorY), digit(8, 102, denominatorY), note}, 0, 12, 8},
        {"6/8", {digit(6, 100, numeratorY), digit(8, 100, denominatorY), note}, 0, 6, 8},
        {"3/5 leaves 4/4", {digit(3, 100, numeratorY), digit(5, 100, denominatorY), note}, 0, 4, 4},
        {"0/4 leaves 4/4", {digit(0, 100, numeratorY), digit(4, 100, denominatorY), note}, 0, 4, 4},
        {"a numerator alone leaves 4/4", {digit(3, 100, numeratorY), note}, 0, 4, 4},
        {"common time before digits",
         {digit(3, 100, numeratorY), digit(4, 100, denominatorY), glyph(smufl::commonTime, 110, 686), note}, 0, 4, 4},
        {"cut time", {glyph(smufl::cutTime, 100, 686), digit(3, 110, numeratorY), note}, 0, 2, 2},
        {"digits after the first note are not a time", {note, digit(3, 220, numeratorY), digit(8, 220, denominatorY)},
         0, 4, 4},
        {"a time on the lower staff alone is not read",
         {digit(3, 100, numeratorY - 70), digit(8, 100, denominatorY - 70), note}, 0, 4, 4},
        {"three flats then 3/4",
         {glyph(smufl::flat, 70, 686), glyph(smufl::flat, 78, 696.5), glyph(smufl::flat, 86, 682.5),
          digit(3, 100, numeratorY), digit(4, 100, denominatorY), note},
         -3, 3, 4},
        {"a natural and a courtesy sharp after the first note",
         {glyph(smufl::sharp, 70, 700), glyph(smufl::natural, 190, 686), glyph(smufl::sharp, 250, 689), note,
          glyph(smufl::black, 260, 689)},
         1, 4, 4},
        {"sharps on the lower staff are not counted", {glyph(smufl::sharp, 70, 630), note}, 0, 4, 4},
        {"a sharp 2 spaces above the staff is not counted", {glyph(smufl::sharp, 70, 714), note}, 0, 4, 4},
        {"a sharp under 2 spaces below the staff counts", {glyph(smufl::sharp, 70, 658.5), note}, 1, 4, 4},
        {"no notes: the key left of the time", {glyph(smufl::sharp, 70, 700), glyph(smufl::sharp, 78, 689),
                                                digit(2, 100, numeratorY), digit(4, 100, denominatorY),
                                                glyph(smufl::sharp, 300, 700)},
         2, 2, 4},
        {"no notes, no time: every sharp and flat of the top staff",
         {glyph(smufl::sharp, 70, 700), glyph(smufl::sharp, 300, 700), glyph(smufl::flat, 450, 686)}, 1, 4, 4},
    };
    for (const Signature& c : cases) {
        Page page;
        addStaff(page, {.top = 700});
        addStaff(page, {.top = 630});
        // Joins the upper two staves, so the one at 630 is the lower staff of the first system and
        // not a system of its own.
        addVertical(page, 500, 602, 700);
        page.chars = c.chars;
        // A second system below, whose time would say otherwise.
        addStaff(page, {.top = 400});
        // These sit on the fourth and second lines of the staff at 400 and spell 2/2, which would
        // show up as wrong beats in nearly every case if the later system were read.
        page.chars.push_back(digit(2, 100, 393));
        page.chars.push_back(digit(2, 100, 379));
        Engraving engraving({page});
        // The systems are filled in by hand from the engraving's own page, since readSignature is
        // called here without build.
        for (System& system : pageSystems(engraving.pages.front()))
            engraving.systems.push_back(std::move(system));
        // The joined pair and the lone staff at 400. If the vertical failed to join, there would
        // be three.
        ASSERT_EQ(engraving.systems.size(), 2u) << c.name;
        engraving.readSignature();
        EXPECT_EQ(engraving.fifths, c.fifths) << c.name;
        EXPECT_EQ(engraving.beats, c.beats) << c.name;
        EXPECT_EQ(engraving.beatType, c.beatType) << c.name;
    }
}

TEST(StaffEngraving, BuildsOnce)
{
    Page page;
    addStaff(page, {});
    Engraving engraving({page});
    // A staff without a single note is enough for build to succeed. The second call must throw, so
    // an engraving serves for one build only.
    EXPECT_NO_THROW(engraving.build());
    EXPECT_THROW(engraving.build(), std::logic_error);

    // A page without lines has no staff, which build reports with an exception of its own kind
    // instead of an empty score.
    Engraving empty({Page{}});
    EXPECT_THROW(empty.build(), NotEngraved);
}

} // namespace
} // namespace sorel::detail
