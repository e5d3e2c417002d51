// Multi-selection editing through property maps, and restacking of the selection.
#include "core/json/json.h"
#include "core/models/templates/property_maps.h"

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// Edits several elements at once by flattening them to property maps, whose keys such as rect.x or
// fill.a can be compared, changed and turned back into an element. applyPropertyChange takes the
// difference between a before and an after element and writes just that to another one. Test
// shapes pass through JSON once, so fields a shape does not store start at the reader's defaults.
// The last test covers moving selected elements within the list.
TemplateElement shape(const char* id, json::Argb fill = 0xFF336699)
{
    TemplateElement e(QString::fromUtf8(id), ElementType::rect, QRectF(0, 0, 200, 100));
    e.fill = fill;
    return TemplateElement::fromJson(e.toJson());
}

QStringList names(const PropertyMap& map)
{
    QStringList list;
    // Follows the map's own order, so comparing the full list for a shape checks the order of its
    // keys too.
    for (auto it = map.begin(); it != map.end(); ++it)
        list << QString::fromStdString(it.key());
    return list;
}

TEST(PropertyMaps, FlatteningOfShapesAndTexts)
{
    // The rect splits into four keys and a colour into alpha and rgb, so the parts can be changed
    // alone. A blur at its default has no key.
    EXPECT_EQ(names(elementProperties(shape("a"))),
        (QStringList{"rect.x", "rect.y", "rect.w", "rect.h", "fill.a", "fill.rgb", "stroke.a", "stroke.rgb",
            "strokeWidth", "radius", "opacity", "rotation", "shadow"}));
    TemplateElement text(QStringLiteral("t"), ElementType::text, QRectF(0, 0, 10, 10));
    text.enter = ElementMotion{MotionKind::fade};
    const QStringList textNames = names(elementProperties(text));
    for (const char* name : {"text", "font", "size", "color.a", "color.rgb", "enter.kind", "enter.durationMs"})
        EXPECT_TRUE(textNames.contains(QString::fromUtf8(name))) << name;
    EXPECT_FALSE(textNames.contains("id"));
    EXPECT_EQ(elementProperties(shape("a"))["fill.a"], 0xFF);
    EXPECT_EQ(elementProperties(shape("a"))["fill.rgb"], 0x336699);
}

TEST(PropertyMaps, MixedAndChanged)
{
    // The ids differ as well but are not reported, as they are not properties; the equal rgb
    // halves leave just the alpha.
    EXPECT_EQ(mixedProperties({shape("a", 0xFF336699), shape("b", 0x80336699)}), QStringList{"fill.a"});
    EXPECT_TRUE(mixedProperties({shape("a")}).isEmpty());
    EXPECT_TRUE(changedProperties(shape("a"), shape("a")).isEmpty());
    TemplateElement blurred = shape("a");
    blurred.blur = 4;
    // blur is missing from the first map and present in the second; a key found on one side counts
    // as a change.
    EXPECT_EQ(changedProperties(shape("a"), blurred), QStringList{"blur"});
}

TEST(PropertyMaps, ApplyCarriesOnlyWhatChanged)
{
    const TemplateElement before = shape("a", 0xFF112233);
    TemplateElement after = before;
    after.fill = 0x80112233;
    const TemplateElement other = shape("b", 0xFFAABBCC);
    // Alpha went from FF to 80 with rgb unchanged, so the target takes 80 and keeps its own
    // AABBCC.
    EXPECT_EQ(applyPropertyChange(other, before, after).fill, 0x80AABBCCu);

    // An entry animation travels whole, and so does its removal.
    TemplateElement animated = before;
    animated.enter = ElementMotion{MotionKind::slideUp, 900, 100};
    const TemplateElement withEntry = applyPropertyChange(other, before, animated);
    EXPECT_EQ(withEntry.enter, animated.enter);
    EXPECT_EQ(withEntry.fill, other.fill);
    // Run backwards, the same change removes the entry and leaves the default motion.
    EXPECT_EQ(applyPropertyChange(withEntry, animated, before).enter, ElementMotion{});

    // Setting a blur back to its default removes it from the others.
    TemplateElement blurred = other;
    blurred.blur = 6;
    TemplateElement b2 = before;
    b2.blur = 6;
    // The map of before has no blur key, and that absence must clear the 6 in the target, not
    // leave it.
    EXPECT_EQ(applyPropertyChange(blurred, b2, before).blur, 0);

    EXPECT_TRUE(applyPropertyChange(after, before, after) == after);

    // A text size lands in a shape even though the shape does not write it.
    TemplateElement t1(QStringLiteral("t"), ElementType::text, QRectF(0, 0, 10, 10));
    TemplateElement t2 = t1;
    t2.size = 90;
    EXPECT_EQ(applyPropertyChange(other, t1, t2).size, 90);

    // A colour set without alpha becomes opaque.
    PropertyMap map = Json::object();
    map["color.rgb"] = 0x00FF00;
    EXPECT_EQ(unflatten(map, other)["color"], 0xFF00FF00u);
}

// Old placeholder prefixes are rewritten when a stored element is read, never in a text being edited: the
// panel's edits and the changes carried to other elements keep the text as typed.
TEST(PropertyMaps, AnEditedTextKeepsOldPrefixesAsTyped)
{
    TemplateElement stored(QStringLiteral("t"), ElementType::text, QRectF(0, 0, 10, 10));
    stored.text = QStringLiteral("{agenda.titre}");
    EXPECT_EQ(TemplateElement::fromJson(stored.toJson()).text, QStringLiteral("{agendas.tous.titre}"));
    for (const char* typed : {"{agenda.}", "{cantique.titre}", "{citation.texte}", "Annonce : {annonce.titre}"}) {
        // Tries both ways an edit is carried out: rebuilding the element from its map, and
        // carrying the change to another element, here a rect.
        PropertyMap map = elementProperties(stored);
        map["text"] = typed;
        EXPECT_EQ(elementFromProperties(map, stored).text, QString::fromUtf8(typed)) << typed;
        TemplateElement after = stored;
        after.text = QString::fromUtf8(typed);
        EXPECT_EQ(applyPropertyChange(shape("a"), stored, after).text, QString::fromUtf8(typed)) << typed;
    }
    PropertyMap empty = elementProperties(stored);
    // A map without the key means empty text; the stored element's own text must not come back.
    empty.erase("text");
    EXPECT_TRUE(elementFromProperties(empty, stored).text.isEmpty());
}

TEST(ReorderElements, Table)
{
    auto list = [](const char* ids) {
        std::vector<TemplateElement> out;
        for (const char* c = ids; *c; ++c)
            out.push_back(shape(std::string(1, *c).c_str()));
        return out;
    };
    auto ids = [](const std::vector<TemplateElement>& elements) {
        QString s;
        for (const auto& e : elements)
            s += e.id;
        return s;
    };
    // The chosen elements keep their order among themselves: AB one step later in ABCD gives CABD.
    // A step of 999 or -999 stops at the end of the list, and an element already there stays put.
    const struct { const char* from; const char* chosen; int step; const char* to; } rows[] = {
        {"ABCD", "AB", 1, "CABD"}, {"CABD", "AB", 1, "CDAB"}, {"ABCD", "AB", 999, "CDAB"},
        {"CADB", "AB", -999, "ABCD"}, {"ABCD", "A", -1, "ABCD"}, {"ABCD", "D", 1, "ABCD"},
        {"ABCD", "C", -1, "ACBD"}, {"ABCD", "BD", 0, "ABCD"}};
    for (const auto& row : rows) {
        QSet<QString> chosen;
        for (const char* c = row.chosen; *c; ++c)
            chosen.insert(QString(QChar(*c)));
        EXPECT_EQ(ids(reorderElements(list(row.from), chosen, row.step)), QString::fromUtf8(row.to))
            << row.from << " " << row.chosen << " " << row.step;
    }
}

} // namespace
