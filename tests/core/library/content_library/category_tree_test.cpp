// The category tree as the library walks it: its order, its roots, its bounded walks over broken parent links,
// its paths, and the comparison that decides whether a server list changes anything; the speakers' initials.
#include "core/json/json.h"
#include "core/models/library/category_tree.h"
#include "core/models/library/speaker.h"

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

ContentCategory category(const QString& code, const QString& name, std::optional<QString> parent = std::nullopt, qint64 order = 0)
{
    ContentCategory c;
    c.code = code;
    c.name = name;
    c.parent = std::move(parent);
    c.order = order;
    return c;
}

QStringList codesOf(const std::vector<ContentCategory>& categories)
{
    QStringList codes;
    for (const ContentCategory& c : categories)
        codes << c.code;
    return codes;
}

TEST(CategoryTree, sortsByOrderThenByLowerCasedNameAndKnowsUnknownParentsAsRoots)
{
    // The order number decides first: z at -1, then b and c at 0, e at 2, o at 5. Between b and c
    // the names decide in lower case, so "bibles" comes before "Cantiques", although a capital
    // sorts first by character code. The parent of o is not in the tree, which makes o a root.
    const CategoryTree tree({category(u"c"_s, u"Cantiques"_s), category(u"b"_s, u"bibles"_s),
                             category(u"z"_s, u"Avant tout"_s, std::nullopt, -1), category(u"o"_s, u"Orphelin"_s, u"absent"_s, 5),
                             category(u"e"_s, u"Enfant"_s, u"b"_s, 2)});
    EXPECT_EQ(codesOf(tree.categories()), (QStringList{u"z"_s, u"b"_s, u"c"_s, u"e"_s, u"o"_s}));
    EXPECT_EQ(codesOf(tree.roots()), (QStringList{u"z"_s, u"b"_s, u"c"_s, u"o"_s}));
    EXPECT_EQ(codesOf(tree.childrenOf(u"b"_s)), QStringList{u"e"_s});
    EXPECT_EQ(tree.path(u"o"_s), u"Orphelin"_s);
    EXPECT_EQ(tree.path(u"e"_s), u"bibles › Enfant"_s);
    // An unknown code is not an error: the path falls back to the code itself, get() gives a
    // placeholder, operator[] gives null, and the subtree holds just the code.
    EXPECT_EQ(tree.path(u"inconnu"_s), u"inconnu"_s);
    EXPECT_EQ(tree.get(u"inconnu"_s), ContentCategory::unknown(u"inconnu"_s));
    EXPECT_EQ(tree[u"inconnu"_s], nullptr);
    EXPECT_EQ(tree.subtree(u"inconnu"_s), QStringList{u"inconnu"_s});
    EXPECT_EQ(tree.subtree(u"b"_s), (QStringList{u"b"_s, u"e"_s}));
}

TEST(CategoryTree, parentLinksThatLoopEndTheWalks)
{
    // a → b → a: each walk stops at its bound instead of running forever.
    const CategoryTree loop({category(u"a"_s, u"A"_s, u"b"_s), category(u"b"_s, u"B"_s, u"a"_s)});
    // The parents alternate b, a, b and so on without a root, so the list of ancestors ends at its
    // limit of 20, repeats included.
    EXPECT_EQ(loop.ancestors(u"a"_s).size(), 20u);
    EXPECT_EQ(loop.subtree(u"a"_s).size(), 1001) << "1,000 expansions, each adding one child";
    // Both parents exist in the tree, so neither category counts as a root.
    EXPECT_TRUE(loop.roots().empty());
    const CategoryTree self({category(u"s"_s, u"Soi"_s, u"s"_s)});
    EXPECT_EQ(self.ancestors(u"s"_s).size(), 20u);
    // A category that is its own parent appears among its own ancestors, so its name repeats along
    // the path.
    EXPECT_TRUE(self.path(u"s"_s).endsWith(u"Soi › Soi"_s));
}

TEST(CategoryTree, theServerJsonGivesDefaultsAndKeepsAnEmptyFilterList)
{
    // Absent and null filters both mean the defaults, whereas an empty list is a choice of its own
    // and must stay empty. List items are kept in text form, so the number 3 becomes "3".
    const struct {
        const char* what;
        Json json;
        QStringList filters;
    } cases[] = {
        {"no filters", Json{{"slug", "s"}, {"name", "S"}}, ContentCategory::defaultFilters()},
        {"null filters", Json{{"slug", "s"}, {"name", "S"}, {"filters", nullptr}}, ContentCategory::defaultFilters()},
        {"an empty list", Json{{"slug", "s"}, {"name", "S"}, {"filters", Json::array()}}, {}},
        {"a list, by text form", Json{{"slug", "s"}, {"name", "S"}, {"filters", {"year", 3}}}, {u"year"_s, u"3"_s}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContentCategory::fromJson(c.json).filters, c.filters) << c.what;

    // An unknown kind falls back to sermons, a null icon to the folder and a missing order to 0.
    const ContentCategory plain = ContentCategory::fromJson(Json{{"slug", "s"}, {"name", "S"}, {"kind", "inconnu"}, {"icon", nullptr}});
    EXPECT_EQ(plain.kind, CategoryKind::sermons);
    EXPECT_EQ(plain.iconName, u"folder"_s);
    EXPECT_EQ(plain.order, 0);
    // These fields have no such fallback: a missing or numeric slug, a fractional order and a
    // numeric parent each make the read throw.
    for (const Json& wrong : {Json{{"name", "S"}}, Json{{"slug", 1}, {"name", "S"}}, Json{{"slug", "s"}, {"name", "S"}, {"order", 1.5}},
                              Json{{"slug", "s"}, {"name", "S"}, {"parent", 2}}})
        EXPECT_THROW(ContentCategory::fromJson(wrong), JsonReadError) << json::dump(wrong).toStdString();
}

TEST(CategoryTree, sameAsComparesEveryFieldInTreeOrder)
{
    const CategoryTree stored({category(u"a"_s, u"A"_s, std::nullopt, 1), category(u"b"_s, u"B"_s, std::nullopt, 2)});
    // The same categories in the opposite order are equal, because both trees sort them before
    // they are compared.
    EXPECT_TRUE(stored.sameAs(CategoryTree({category(u"b"_s, u"B"_s, std::nullopt, 2), category(u"a"_s, u"A"_s, std::nullopt, 1)})));
    // Only the filters differ from the stored "b", so this fails if the comparison leaves them
    // out.
    ContentCategory filtered = category(u"b"_s, u"B"_s, std::nullopt, 2);
    filtered.filters = {u"year"_s};
    EXPECT_FALSE(stored.sameAs(CategoryTree({category(u"a"_s, u"A"_s, std::nullopt, 1), filtered})));
    EXPECT_FALSE(stored.sameAs(CategoryTree({category(u"a"_s, u"A"_s, std::nullopt, 1)})));
}

TEST(CategoryTree, iconNamesGiveAnOutlineAndAFilledGlyphWithTheFolderForUnknownNames)
{
    ContentCategory c = category(u"a"_s, u"A"_s);
    // For each of these names the selected glyph must be the plain one with "bold:" in front.
    for (const char* name : {"book", "library", "bible", "music", "folder", "mail", "article", "person", "school", "mic"}) {
        c.iconName = QString::fromLatin1(name);
        EXPECT_EQ(c.selectedIcon(), u"bold:"_s + c.icon()) << name;
    }
    c.iconName = u"inconnu"_s;
    ContentCategory folder = c;
    folder.iconName = u"folder"_s;
    EXPECT_EQ(c.icon(), folder.icon());
}

TEST(Speaker, initialsTakeTheFirstAndLastWords)
{
    // Blank names give "?", a single word gives one letter, and the middle words are skipped. The
    // double space in "Jean  Marc Delorme" must not count as an empty word, and small letters
    // become capitals, accents included.
    const struct {
        const char* name;
        const char* initials;
    } cases[] = {{"   ", "?"}, {"", "?"}, {"élise", "É"}, {"Jean  Marc Delorme", "JD"}, {" paul girard ", "PG"}};
    for (const auto& c : cases)
        EXPECT_EQ((Speaker{QString::fromUtf8(c.name), std::nullopt, {}}.initials()), QString::fromUtf8(c.initials)) << c.name;
}

} // namespace
