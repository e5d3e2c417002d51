// The rules of the browser panel: the operator's zoom steps and their label, and the mark, hint and tooltip of a
// tab chip.
#include "core/controllers/web/browser_panel.h"

#include <gtest/gtest.h>

namespace sorel {
namespace {

// The steps run from 0.5 to 3.0, and a zoom need not be on one of them.
TEST(BrowserPanel, ZoomStepsGoToTheNeighbourOnEitherSideAndStopAtTheEnds)
{
    struct Case {
        double zoom;
        double previous;
        double next;
        const char* label;
    };
    // Between two steps, 0.95 goes to 0.9 or 1.0. A value very close to a step counts as that
    // step: 0.9005 goes down to 0.8, not to 0.9, so a press has a visible effect. Outside the
    // range both directions lead back to the nearest end: 0.2 gives 0.5 and 4.0 gives 3.0.
    const Case cases[] = {
        {0.5, 0.5, 0.67, "50 %"},    {3.0, 2.5, 3.0, "300 %"},  {0.95, 0.9, 1.0, "95 %"},
        {0.9005, 0.8, 1.0, "90 %"},  {0.67, 0.5, 0.75, "67 %"}, {1.25, 1.1, 1.5, "125 %"},
        {0.2, 0.5, 0.5, "20 %"},     {4.0, 3.0, 3.0, "400 %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        EXPECT_DOUBLE_EQ(previousZoomStep(c.zoom), c.previous);
        EXPECT_DOUBLE_EQ(nextZoomStep(c.zoom), c.next);
        EXPECT_EQ(zoomLabel(c.zoom), QString::fromUtf8(c.label));
    }
}

// The tab starts with every flag set, and they are cleared one by one, so each check proves the
// priority: projected, playing, sleeping, loading, none.
TEST(BrowserPanel, AChipShowsTheFirstMarkThatAppliesAndItsTooltipSaysIt)
{
    WebTabInfo tab;
    tab.id = 1;
    tab.url = QStringLiteral("https://eglise.exemple.fr/");
    tab.title = QStringLiteral("Église");
    tab.playing = true;
    tab.sleeping = true;
    tab.loading = true;
    // Projection is passed apart from the tab, as it is not one of the flags set above.
    EXPECT_EQ(webTabMark(tab, true), WebTabMark::projected) << "projected and playing shows projected";
    EXPECT_EQ(webTabTooltip(tab, true), QStringLiteral("Église\nhttps://eglise.exemple.fr/\nProjeté"));
    EXPECT_EQ(webTabMark(tab, false), WebTabMark::playing);
    tab.playing = false;
    EXPECT_EQ(webTabMark(tab, false), WebTabMark::sleeping);
    tab.sleeping = false;
    EXPECT_EQ(webTabMark(tab, false), WebTabMark::loading);
    tab.loading = false;
    EXPECT_EQ(webTabMark(tab, false), WebTabMark::none);
    EXPECT_EQ(webTabTooltip(tab, false), QStringLiteral("Église\nhttps://eglise.exemple.fr/"));

    tab.title.clear();
    EXPECT_EQ(webTabTooltip(tab, false), QStringLiteral("https://eglise.exemple.fr/"))
        << "the url is the label: said once";
    // With neither title nor url, the tooltip falls back to the label of a new tab.
    tab.url.clear();
    EXPECT_EQ(webTabTooltip(tab, false), QStringLiteral("Nouvel onglet"));
}

} // namespace
} // namespace sorel
