/*
 * Checks the reader's layout rules as plain calculations, without a window: which blocks a
 * selected text covers, page padding, when the title is recalled, how text runs beside an area,
 * and which toolbar buttons appear. For the text flow, measureFlowCut turns an area into a
 * vertical cut, and planFlow uses such a cut with a line-measuring callback to split a paragraph.
 * The two are tested apart, with cuts written by hand for the second. The toolbar tests compare
 * the layout computed from a set of flags, where the order of the buttons matters.
 */
#include "core/models/markup/block_selection.h"
#include "core/models/reader/reading_layout.h"
#include "core/models/reader/reading_toolbar.h"

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

using Parts = QList<std::pair<qsizetype, QString>>;

TEST(ReadingGeometry, SelectedBlockPartsOfVerses)
{
    // The selected text runs from one verse into the next with the number "2 " in between. That
    // prefix marks the border and is left out of the parts, each of which pairs a block index with
    // its text.
    const QList<SelectionBlock> verses{{u"1 "_s, u"Au commencement"_s}, {u"2 "_s, u"La terre"_s}};
    EXPECT_EQ(selectedBlockParts(u"commencement2 La"_s, verses, {}, {}),
              (Parts{{0, u"commencement"_s}, {1, u"La"_s}}));
    const QList<SelectionBlock> repeated{{u"1 "_s, u"amen"_s}, {u"2 "_s, u"amen"_s}};
    EXPECT_EQ(selectedBlockParts(u"amen"_s, repeated, {}, {}), (Parts{{0, u"amen"_s}})) << "first occurrence wins";
}

TEST(ReadingGeometry, PaddingNarrowsBelow900Pixels)
{
    // The limit is exclusive: 899 gives 12 and 72 at the sides, 900 already gives 40 and 80. The
    // second and third arguments pass through unchanged, and an optional fourth replaces the 40.
    EXPECT_EQ(readingPadding(899, 24, 48), (ReadingPadding{12, 24, 72, 48}));
    EXPECT_EQ(readingPadding(900, 24, 48), (ReadingPadding{40, 24, 80, 48}));
    EXPECT_EQ(readingPadding(1200, 4, 12, 28), (ReadingPadding{28, 4, 80, 12}));
}

TEST(ReadingGeometry, TitleRecallShowsOnlyPastTheThresholdOfOneScrollable)
{
    struct Case {
        int attached;
        qreal offset;
        bool visible;
    };
    // The offset must exceed 120, so exactly 120 stays hidden. With no scrollable attached, or
    // with two, the title stays hidden even at 500.
    for (const Case& c : {Case{1, 0, false}, Case{1, 120, false}, Case{1, 120.5, true}, Case{2, 500, false},
                          Case{0, 500, false}}) {
        SCOPED_TRACE(testing::Message() << c.attached << " at " << c.offset);
        EXPECT_EQ(titleRecallVisible(c.attached, c.offset, 120), c.visible);
    }
}

TEST(ReadingGeometry, CutOfTheAreaInAParagraph)
{
    const QSizeF paragraph(600, 300);
    struct Case {
        const char* name;
        std::optional<QRectF> area;
        std::optional<FlowCut> cut;
    };
    // A cut is {top, bottom, width}. The top snaps down to a multiple of 24, the bottom does not,
    // and the width is the overlap with the paragraph: an area from x 400 to 650 in 600 px leaves
    // 200. An area that only touches an edge gives no cut.
    const std::vector<Case> cases{
        {"top 50 snaps to 48", QRectF(400, 50, 250, 100), FlowCut{48, 150, 200}},
        {"top 47 snaps to 24", QRectF(400, 47, 250, 100), FlowCut{24, 147, 200}},
        {"above the paragraph", QRectF(400, -120, 200, 120), std::nullopt},
        {"below the paragraph", QRectF(400, 300, 200, 50), std::nullopt},
        {"right of the paragraph", QRectF(600, 20, 200, 50), std::nullopt},
        {"wider than the paragraph", QRectF(-50, 20, 800, 50), FlowCut{0, 70, 600}},
        {"no area", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(measureFlowCut(c.area, paragraph), c.cut);
    }
    EXPECT_EQ(measureFlowCut(QRectF(0, 0, 10, 10), QSizeF()), std::nullopt) << "a paragraph not laid out";
}

// A monospaced stand-in for text layout: one character per 10 px, lines 24 px tall.
FlowMeasure monospaced(qsizetype length)
{
    return [length](qsizetype start, qreal width) {
        const qsizetype perLine = qsizetype(width / 10);
        QList<FlowLine> lines;
        // Offsets are relative to start, so the first line returned is at 0 whatever the start.
        // The loop advances by perLine, so the width must be at least 10.
        for (qsizetype at = 0, row = 0; start + at < length; at += perLine, ++row)
            lines.append({at, row * 24.0, row * 24.0 + 24});
        return lines;
    };
}

TEST(ReadingGeometry, LinesBesideTheCutAreNarrowedOrSkipped)
{
    struct Case {
        const char* name;
        std::optional<FlowCut> cut;
        qsizetype length;
        FlowPlan plan;
    };
    // The numbers in a plan are the end of the full-width head, the end of the narrowed text, its
    // width and the gap. In the first case two full lines make 120 characters, then three lines of
    // 40 reach 240. With a cut 500 wide only 100 px remain, so no text is set beside it and the
    // gap is 150 - 48 = 102.
    const std::vector<Case> cases{
        // Full lines hold 60 characters; the third line (top 48) is the first reaching below 48; beside the cut
        // lines hold 40 and the fourth narrow line starts at 48 + 72 = 120, the cut's bottom.
        {"narrowed beside the cut", FlowCut{48, 120, 200}, 600, {false, 120, 240, 400, 0}},
        {"starts beside the cut: no head", FlowCut{0, 50, 200}, 600, {false, 0, 120, 400, 0}},
        {"ends beside the cut: no tail", FlowCut{48, 500, 200}, 300, {false, 120, 300, 400, 0}},
        {"100 px left: a gap to the cut's bottom", FlowCut{48, 150, 500}, 600, {false, 120, 120, 0, 102}},
        {"paragraph above the cut", FlowCut{240, 300, 200}, 300, FlowPlan{}},
        {"no cut", std::nullopt, 600, FlowPlan{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(planFlow(c.cut, c.length, 600, monospaced(c.length)), c.plan);
    }
}

} // namespace

namespace {

TEST(ReadingToolbar, EntriesFollowTheUsageModeAndTheProjection)
{
    using A = ReadingToolbarEntry::Action;
    struct Case {
        const char* name;
        ReadingToolbarInputs in;
        QList<A> fixed;
        QList<bool> enabled;
        bool separator, listen, exportPdf;
    };
    const QList<A> all{A::ToggleProjection, A::ToggleFreeze, A::ToggleTextHidden, A::Previous, A::Next};
    // Reading mode leaves the three switches out, whereas projection mode without a live screen
    // keeps them and dims freeze and hide. The separator appears only when listen or export
    // follows it.
    const std::vector<Case> cases{
        {"reading mode: previous, next and the optional buttons", {false, false, false, false, true, true, true},
         {A::Previous, A::Next}, {true, true}, true, true, true},
        {"projection mode, not live: switches dimmed", {true, false, false, false, false, false, false}, all,
         {true, false, false, true, true}, false, false, false},
        {"sermon reader live: listen stays, export hides", {true, true, false, false, true, true, true}, all,
         {true, true, true, true, true}, true, true, false},
        {"live without listening while live: both hide, so does the separator",
         {true, true, false, false, true, false, true}, all, {true, true, true, true, true}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadingToolbarLayout layout = readingToolbarLayout(c.in);
        QList<A> actions;
        QList<bool> enabled;
        for (const ReadingToolbarEntry& e : layout.fixed) {
            actions.append(e.action);
            enabled.append(e.enabled);
        }
        EXPECT_EQ(actions, c.fixed);
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(layout.separator, c.separator);
        EXPECT_EQ(layout.listen, c.listen);
        EXPECT_EQ(layout.exportPdf, c.exportPdf);
    }
}

TEST(ReadingToolbar, SwitchTooltipsAndSelectionFollowTheirState)
{
    // The flags left out take their default values. Indexes 0 to 2 are the three switches, in the
    // order projection, freeze, hidden text, and each tooltip names what the next press will do.
    const ReadingToolbarLayout idle = readingToolbarLayout({true, false, false, false});
    EXPECT_EQ(idle.fixed[0].tooltip, u"Projeter sur le deuxième écran (retour projection)"_s);
    EXPECT_EQ(idle.fixed[1].tooltip, u"Figer l'écran (il ne change plus)"_s);
    EXPECT_EQ(idle.fixed[2].tooltip, u"Fond seul (masquer le texte)"_s);
    const ReadingToolbarLayout busy = readingToolbarLayout({true, true, true, true});
    EXPECT_EQ(busy.fixed[0].tooltip, u"Arrêter la projection"_s);
    EXPECT_EQ(busy.fixed[1].tooltip, u"Défiger l'écran (envoyer l'image à jour)"_s);
    EXPECT_EQ(busy.fixed[2].tooltip, u"Afficher de nouveau le texte"_s);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(idle.fixed[i].selected);
        EXPECT_TRUE(busy.fixed[i].selected);
    }
}

} // namespace
