/*
 * Checks the functions behind the announcements page: how announcements are grouped by folder and
 * which groups get a header, how many columns of tiles fit a width, and what a new announcement
 * contains. They work on plain values, so no controller, store or file is involved. The groups are
 * turned into small comparable records, so one comparison covers the order, the content and the
 * headers of a whole page.
 */
#include "core/controllers/announcements/announcements_page.h"

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

SlideTemplate announcement(const QString& id, const QString& folder = {})
{
    SlideTemplate t;
    t.id = id;
    t.name = id;
    t.folder = folder;
    return t;
}

QStringList ids(const std::vector<SlideTemplate>& items)
{
    QStringList out;
    for (const SlideTemplate& t : items)
        out << t.id;
    return out;
}

// One group as the page would show it. An empty label stands for the announcements in no folder.
struct Shape {
    std::optional<QString> label;
    QStringList ids;
    bool headed;
    bool operator==(const Shape&) const = default;
};

// With no value in shown all groups are asked for, an empty string asks for the announcements in
// no folder, and any other text for the folder of that name.
std::vector<Shape> shapes(const AnnouncementsState& state, const std::optional<QString>& shown)
{
    const std::vector<AnnouncementGroup> groups = announcementGroups(state, shown);
    std::vector<Shape> out;
    // The header question takes the whole list as well as the group, because the group without a
    // label is headed beside others and bare when alone.
    for (const AnnouncementGroup& g : groups)
        out.push_back({g.label, ids(g.items), announcementGroupHeaded(groups, g)});
    return out;
}

} // namespace

TEST(AnnouncementsPage, GroupsAndHeadersForEachFolderShown)
{
    AnnouncementsState loose;
    loose.items = {announcement(u"a"_s), announcement(u"b"_s)};
    // Only announcements in no folder and no folders: one group without header.
    EXPECT_EQ(shapes(loose, std::nullopt), (std::vector<Shape>{{std::nullopt, {u"a"_s, u"b"_s}, false}}));

    AnnouncementsState mixed;
    mixed.items = {announcement(u"a"_s), announcement(u"f1"_s, u"Fêtes"_s), announcement(u"b"_s)};
    mixed.folders = {u"Fêtes"_s, u"Vide"_s};
    // All shown: the loose ones first, then every folder, the empty one too, all headed.
    EXPECT_EQ(shapes(mixed, std::nullopt),
              (std::vector<Shape>{{std::nullopt, {u"a"_s, u"b"_s}, true},
                                  {u"Fêtes"_s, {u"f1"_s}, true},
                                  {u"Vide"_s, {}, true}}));
    // A named folder alone keeps its header; the loose group alone has none.
    EXPECT_EQ(shapes(mixed, u"Fêtes"_s), (std::vector<Shape>{{u"Fêtes"_s, {u"f1"_s}, true}}));
    EXPECT_EQ(shapes(mixed, u""_s), (std::vector<Shape>{{std::nullopt, {u"a"_s, u"b"_s}, false}}));

    // No loose announcement: no group for them.
    AnnouncementsState filed;
    filed.items = {announcement(u"f1"_s, u"Fêtes"_s)};
    filed.folders = {u"Fêtes"_s};
    EXPECT_EQ(shapes(filed, std::nullopt), (std::vector<Shape>{{u"Fêtes"_s, {u"f1"_s}, true}}));
    // With neither announcements nor folders the result is no group at all, not one empty group.
    EXPECT_TRUE(shapes(AnnouncementsState{}, std::nullopt).empty());
}

TEST(AnnouncementsPage, ColumnsForTheWidth)
{
    // Two tiles of 300 need 40 + 600 + 14 = 654, so 653 gives only one column. Three need 40 + 900
    // + 28 = 968 and fit in 1000, while a fourth would need 1282. A width of 100 is too small even
    // for one tile, and the result is still 1, never 0.
    const struct {
        double available, tile;
        int columns;
    } cases[] = {
        {1000, 560, 1}, {1000, 300, 3}, {100, 300, 1}, {40 + 300 * 2 + 14, 300, 2}, {40 + 300 * 2 + 13, 300, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(announcementColumns(c.available, c.tile), c.columns) << c.available << " " << c.tile;
}

TEST(AnnouncementsPage, ANewAnnouncementIsAGradientBehindBoldTextInTheFolderShown)
{
    const SlideTemplate made = newAnnouncement(u"Fêtes"_s, {u"Nouvelle annonce"_s, u"Fond"_s, u"Votre annonce"_s});
    EXPECT_EQ(made.id.size(), 8);
    EXPECT_EQ(made.folder, u"Fêtes"_s);
    EXPECT_TRUE(made.background);
    EXPECT_TRUE(made.alwaysVisible);
    EXPECT_FALSE(made.category);
    ASSERT_EQ(made.elements.size(), 2u);
    // The gradient fills the whole slide and comes first in the list, with the text after it.
    EXPECT_EQ(made.elements[0].rect, QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(made.elements[0].fill2, 0xFF1C1036u);
    EXPECT_EQ(made.elements[1].type, ElementType::text);
    EXPECT_EQ(made.elements[1].text, u"Votre annonce"_s);
    EXPECT_TRUE(made.elements[1].bold);
    // The ids must differ from each other, between the elements as well as between element and
    // announcement.
    EXPECT_NE(made.elements[0].id, made.elements[1].id);
    EXPECT_NE(made.elements[0].id, made.id);
}
