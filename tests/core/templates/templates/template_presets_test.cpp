// The seven template presets: fresh ids on every call, and the geometry the projected layers rely on.
#include "core/models/templates/template_presets.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace sorel;

namespace {

// Works on its own copy, so the caller's preset keeps its ids. With template and element ids
// emptied, == compares everything else.
SlideTemplate withoutIds(SlideTemplate t)
{
    t.id.clear();
    for (TemplateElement& e : t.elements)
        e.id.clear();
    return t;
}

TEST(TemplatePresets, FreshIdsEqualPresets)
{
    const std::vector<SlideTemplate> first = templatePresets();
    const std::vector<SlideTemplate> second = templatePresets();
    ASSERT_EQ(first.size(), 7u);
    ASSERT_EQ(second.size(), 7u);
    // A set drops duplicates, so its size matches the expected count only if no id occurs twice,
    // within a preset, between presets or between the two calls.
    QSet<QString> ids;
    for (const auto& list : {first, second})
        for (const SlideTemplate& t : list) {
            ids.insert(t.id);
            EXPECT_EQ(t.id.size(), 8);
            EXPECT_FALSE(t.category);
            EXPECT_TRUE(t.folder.isEmpty());
            for (const TemplateElement& e : t.elements)
                ids.insert(e.id);
        }
    // 14 is two calls times seven template ids. Each element then adds two, one per call, which
    // relies on both calls giving the same number of elements.
    qsizetype count = 14;
    for (const SlideTemplate& t : first)
        count += 2 * qsizetype(t.elements.size());
    EXPECT_EQ(ids.size(), count);
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_TRUE(withoutIds(first[i]) == withoutIds(second[i])) << i;
}

TEST(TemplatePresets, NamesFlagsAndGeometry)
{
    // The checks below reach presets and elements by position, so reordering either list breaks
    // them even if the content is unchanged.
    const std::vector<SlideTemplate> presets = templatePresets();
    QStringList names;
    int withElements = 0;
    for (const SlideTemplate& t : presets) {
        names << t.name;
        withElements += t.elements.empty() ? 0 : 1;
    }
    EXPECT_EQ(names, (QStringList{"Vierge", "Tiers inférieur", "Tiers titre", "Intro du culte", "Plein écran",
                         "Verset biblique", "Annonce"}));
    EXPECT_EQ(withElements, 6);
    EXPECT_FALSE(presets[1].background);
    EXPECT_TRUE(presets[3].alwaysVisible);

    const TemplateElement& band = presets[1].elements[0];
    EXPECT_EQ(band.name, "Bandeau");
    // The band ends at x = 1800 and y = 1000, leaving 120 on each side of a 1920 wide slide and 80
    // below.
    EXPECT_EQ(band.rect, QRectF(120, 790, 1680, 210));
    EXPECT_EQ(band.radius, 18);
    const TemplateElement& caption = presets[1].elements[3];
    EXPECT_EQ(caption.text, "{titre}");
    EXPECT_EQ(caption.align, TextAlign::left);
    EXPECT_TRUE(caption.bold);
    EXPECT_EQ(presets[3].elements[3].text, QStringLiteral("{date}  ·  {heure}"));
    EXPECT_EQ(presets[3].elements[1].type, ElementType::line);
    EXPECT_EQ(presets[6].elements[2].vAlign, -1);
    EXPECT_EQ(presets[6].elements[1].size, 64);

    // The arguments are x, y, width and height, and negative origins are kept. This rectangle is
    // 1.25 times 1920 x 1080 and overhangs by 240 left and right and by 135 above and below: -240
    // + 2400 = 2160, -135 + 1350 = 1215.
    const QRectF wide = rr(-240, -135, 2400, 1350);
    EXPECT_EQ(wide.left(), -240);
    EXPECT_EQ(wide.right(), 2160);
    EXPECT_EQ(wide.bottom(), 1215);
}

} // namespace
