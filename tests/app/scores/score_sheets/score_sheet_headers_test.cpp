// The sheet header drawn and counted: for every header style, with and without choir, author and reference, short
// and 200-character titles, at three zooms, the height the core measures (what the page sheet paginates with)
// equals the drawn header's to 1 px; and a long title on the page sheet stays on the first page, above its systems.
#include "app/services/scores/score_sheet.h"
#include "app/services/scores/solfa_headers.h"
#include "core/json/json.h"
#include "core/models/solfa/solfa_pagination.h"
#include "core/models/solfa/solfa_sheet_header.h"
#include "tests/core/scores/score_editor/score_editor_fixture.h"
#include "tests/support/quick_support.h"
#include "ui/theme.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// A small QML scene draws the header while the core computes its height from the same document,
// zoom and width, and the two must agree. The first test keeps one scene and sweeps the
// combinations by setting properties on its root. The second sends a whole document through the
// editor, the sheet model and the page view, then compares the drawn first page with the core's
// pagination. Both tests construct `HeaderFonts` before anything is measured, because font metrics
// decide where text wraps and so how high it is.
struct HeaderFonts {
    HeaderFonts() { ui::registerThemeFonts(); }
};

// The phrase has 53 characters, so the loop stops at four copies, 212 characters, and the cut
// leaves 200. Trimming matters only if the cut falls on a space.
QString longTitle()
{
    QString title;
    while (title.size() < 200)
        title += QStringLiteral("Que ta volonté soit faite sur la terre comme au ciel ");
    return title.left(200).trimmed();
}

// Every optional part is filled in here, and `info` ends with a reference, so that the sweep can
// take parts away one by one.
SolfaDoc headerDoc()
{
    SolfaDoc doc(QStringLiteral("3/4"), {QStringLiteral("S")});
    doc.title = QStringLiteral("Grand est l'Éternel");
    doc.info = QStringLiteral("Chant d'entrée, pour le temps de l'Avent et les fêtes Ps 23:1-4");
    doc.choir = QStringLiteral("Chorale Saint-Paul de Kinshasa");
    doc.author = QStringLiteral("J. Mukendi");
    doc.key = QStringLiteral("G");
    return doc;
}

} // namespace

TEST(SolfaSheetHeaderHeight, TheCountedHeightIsTheDrawnOneInEveryStyle)
{
    const HeaderFonts fonts;
    test::RenderedScene scene = test::renderQml(R"(import QtQuick
        import LaSorel
        Rectangle {
            property var header: ({})
            property real zoom: 1
            property real sheetWidth: 660
            color: "white"
            width: 1800; height: 700
            SolfaSheetHeader { objectName: "header"; x: 10; width: parent.sheetWidth; header: parent.header; zoom: parent.zoom }
            SolfaHeadline { objectName: "headline"; x: 10; y: 500; width: parent.sheetWidth; header: parent.header; zoom: parent.zoom }
        })", QSize(1800, 700));
    auto* header = qobject_cast<QQuickItem*>(test::findItem(scene.root(), QStringLiteral("header")));
    auto* headline = qobject_cast<QQuickItem*>(test::findItem(scene.root(), QStringLiteral("headline")));
    ASSERT_TRUE(header && headline);

    const SolfaHeaderStyle styles[] = {SolfaHeaderStyle::classic, SolfaHeaderStyle::signature, SolfaHeaderStyle::aligned};
    int compared = 0;
    for (const SolfaHeaderStyle style : styles)
        for (int parts = 0; parts < 8; ++parts)
            for (const bool wrapped : {false, true})
                for (const double zoom : {0.5, 1.0, 2.5}) {
                    SolfaDoc doc = headerDoc();
                    doc.headerStyle = style;
                    if (parts & 1)
                        doc.choir.clear();
                    if (parts & 2)
                        doc.author.clear();
                    // The text is shortened instead of cleared: this case drops the reference and
                    // keeps a description.
                    if (parts & 4)
                        doc.info = QStringLiteral("Chant d'entrée");
                    if (wrapped)
                        doc.title = longTitle();
                    // The sheet's inner width at this zoom: 900 x zoom less the default margins.
                    const double width = (900 - 72 * 96 / 72.0) * zoom;
                    scene.root()->setProperty("header", app::SolfaHeaders::headerOf(doc));
                    scene.root()->setProperty("zoom", zoom);
                    // The width is 402, 804 or 2010 px for the three zooms. The last is wider than
                    // the 1800 px scene, which does not matter because heights are compared and
                    // pictures are taken at zoom 1.
                    scene.root()->setProperty("sheetWidth", width);
                    // Grabbing renders a frame, so the new properties have been laid out before
                    // the heights are read.
                    scene.grab();
                    SCOPED_TRACE(testing::Message() << json::nameOf(style) << " parts " << parts << " wrapped "
                                                    << wrapped << " zoom " << zoom);
                    EXPECT_NEAR(header->height(), solfaSheetHeaderHeight(doc, zoom, width), 1.0);
                    EXPECT_NEAR(headline->height(), solfaHeadlineHeight(doc, zoom, width), 1.0);
                    ++compared;
                    if (zoom == 1.0 && !wrapped && (parts == 0 || parts == 7)) {
                        const QString name = QStringLiteral("score_sheet_header_%1_%2.png")
                            .arg(QString::fromStdString(std::string(json::nameOf(style))), parts == 0 ? QStringLiteral("full")
                                                                                          : QStringLiteral("bare"));
                        // Crops to 824 x 400 px, which leaves out the headline placed at y 500.
                        EXPECT_TRUE(scene.grab().copy(0, 0, int(width) + 20, 400)
                                        .save(QDir(QStringLiteral(SOREL_BINARY_DIR)).filePath(name)));
                    }
                }
    // Fails if a change to the loops silently skips some of the 144 combinations.
    EXPECT_EQ(compared, 3 * 8 * 2 * 3);

    // A 200-character title wraps: it takes several title lines, which the one-line count missed.
    SolfaDoc doc = headerDoc();
    doc.title = longTitle();
    const double oneLine = solfaSheetHeaderHeight(headerDoc(), 1, 660);
    // The long title must add more than 2 * 18 * 1.3 = 46.8 px to the height of the short one.
    EXPECT_GT(solfaSheetHeaderHeight(doc, 1, 660), oneLine + 2 * 18 * 1.3);
}

TEST(SolfaSheetHeaderHeight, ALongTitleStaysOnTheFirstPageAboveItsSystems)
{
    const HeaderFonts fonts;
    auto doc = test::anthem();
    // The title and choir are set before the fixture receives the document, so the sheet paginates
    // with them from the start.
    doc->title = longTitle();
    doc->choir = QStringLiteral("Chorale Saint-Paul");
    test::EditorFixture f(doc);
    app::ScoreSheet sheet;
    sheet.setController(f.editor.get());
    f.editor->setViewMode(ScoreViewMode::page);
    test::RenderedScene scene = test::renderQml(R"(import QtQuick
        import LaSorel
        Rectangle {
            property ScoreSheet sheet
            color: "#e6e8ee"
            width: 900; height: 1200
            PageSheet { objectName: "sheetView"; anchors.fill: parent; sheet: parent.sheet }
        })", QSize(900, 1200), {{QStringLiteral("sheet"), QVariant::fromValue<QObject*>(&sheet)}});
    scene.grab();
    QQuickItem* page = nullptr;
    // The page and its first grid may appear some time after the first frame, so the lookup is
    // repeated until both exist; `page` keeps the last result.
    ASSERT_TRUE(test::processEventsUntil([&] {
        page = test::findItem(scene.root(), QStringLiteral("page1"));
        return page && test::findItem(page, QStringLiteral("grid0"));
    }));
    scene.grab();
    auto* header = test::findItem(page, QStringLiteral("sheetHeader"));
    ASSERT_TRUE(header);
    // 794 px is the A4 width at 96 dpi; less 96 px of margins, 698 px remain for the header.
    const double inner = (794 - 72 * 96 / 72.0);
    EXPECT_NEAR(header->height(), solfaSheetHeaderHeight(*doc, 1, inner), 1.0);

    // The first page holds what the pagination put there, drawn below the header and inside the A4 page.
    const QList<QList<int>> pages = solfaPageSheet(*doc, 1, solfaSheetHeaderHeight(*doc, 1, inner));
    // With a second page there is a system after `last`, which gives the final check something to
    // catch.
    ASSERT_GE(pages.size(), 2);
    EXPECT_DOUBLE_EQ(page->height(), 1123) << "the first page grew: its systems overflow it";
    // Mapped into page coordinates, so the header's own offset from the top of the page is
    // included.
    const double headerBottom = header->mapToItem(page, QPointF(0, header->height())).y();
    // Each page lists the indices of its systems. If the first holds 0, 1 and 2, `last` is 2:
    // grids 0 to 2 must be on the page and grid 3 must not.
    const int last = pages.front().back();
    for (int s = 0; s <= last; ++s) {
        auto* grid = test::findItem(page, QStringLiteral("grid%1").arg(s));
        ASSERT_TRUE(grid) << s;
        EXPECT_GE(grid->mapToItem(page, QPointF(0, 0)).y(), headerBottom) << s;
    }
    auto* number = test::findItem(page, QStringLiteral("pageNumber"));
    ASSERT_TRUE(number);
    // The page number's bottom edge must also fit within the 1123 px page height.
    EXPECT_LE(number->mapToItem(page, QPointF(0, number->height())).y(), 1123);
    EXPECT_EQ(number->property("text").toString(), QStringLiteral("1 / %1").arg(pages.size()));
    // The search is limited to the first page, so the next system may exist elsewhere in the
    // scene.
    EXPECT_FALSE(test::findItem(page, QStringLiteral("grid%1").arg(last + 1)));
}
