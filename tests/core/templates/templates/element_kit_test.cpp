// The element kit: its shadow and exit rules, derived geometry, and one id per built element or slide.
#include "core/models/templates/element_kit.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace sorel;

namespace {

// Hands out k0, k1, k2 and so on. The counter is captured by reference, so it must outlive the
// kit, and it always equals the number of ids taken so far.
IdGenerator counting(int& calls)
{
    return [&calls] { return QStringLiteral("k%1").arg(calls++); };
}

TEST(ElementKit, ShadowsExitsAndPills)
{
    int calls = 0;
    const Kit kit(counting(calls));
    KitTextOptions shade;
    shade.shade = 0x80000000;
    const TemplateElement shaded = kit.text("A", rr(0, 0, 10, 10), mIn(MotionKind::fade, 500), 40, shade);
    EXPECT_TRUE(shaded.shadow);
    EXPECT_EQ(shaded.shadowColor, 0x80000000u);
    EXPECT_EQ(shaded.shadowBlur, 14);
    EXPECT_EQ(shaded.shadowDy, 4);
    // With both a shade and a glow set, the glow wins: its colour replaces the shade's, the blur
    // grows from 14 to 36 and the downward offset goes to 0.
    KitTextOptions both = shade;
    both.glow = 0xFFFFD700;
    const TemplateElement glowing = kit.text("A", rr(0, 0, 10, 10), {}, 40, both);
    EXPECT_EQ(glowing.shadowColor, 0xFFFFD700u);
    EXPECT_EQ(glowing.shadowBlur, 36);
    EXPECT_EQ(glowing.shadowDy, 0);
    EXPECT_FALSE(kit.text("A", rr(0, 0, 10, 10), {}, 40).shadow);

    // Icons and spectrums get a fade-out without asking for one, 300 and 400 ms long; text,
    // rectangles and ellipses get no exit.
    EXPECT_EQ(kit.icon("star_1", rr(0, 0, 10, 10)).exit, mOut(MotionKind::fade, 300));
    EXPECT_EQ(kit.spectrum(rr(0, 0, 10, 10), "barres", "or", {}).exit, mOut(MotionKind::fade, 400));
    EXPECT_EQ(kit.text("A", rr(0, 0, 10, 10), {}, 40).exit.kind, MotionKind::none);
    EXPECT_EQ(kit.rect(rr(0, 0, 10, 10), 0xFF000000).exit.kind, MotionKind::none);
    EXPECT_EQ(kit.ellipse(rr(0, 0, 10, 10), 0xFF000000, {}).exit.kind, MotionKind::none);

    const std::vector<TemplateElement> pill = kit.pill("Info", rr(0, 0, 200, 60), {}, 0xFFFFFFFF);
    ASSERT_EQ(pill.size(), 1u);
    // The radius is half the 60 height, which makes the ends round; the padding of 7.2 equals 0.12
    // x 60.
    EXPECT_EQ(pill[0].radius, 30);
    EXPECT_DOUBLE_EQ(pill[0].padding, 7.2);
    EXPECT_EQ(mOut(MotionKind::fade, 300).ease, MotionEase::easeIn);
    EXPECT_EQ(photo("lac"), "asset:assets/photos/lac.jpg");
}

TEST(ElementKit, GroupsTakeOneIdPerElement)
{
    int calls = 0;
    const Kit kit(counting(calls));
    std::vector<TemplateElement> all;
    for (const auto& group : {kit.ember(), kit.royal(), kit.night(), kit.aurora(), kit.photoBg("lac", 0x80000000, 0)})
        all.insert(all.end(), group.begin(), group.end());
    const SlideTemplate slide = kit.slide("Fond animé", "Fêtes", all);
    // A set swallows duplicates, so its size matches the call count only if no id is used twice
    // and none is taken and then dropped. The slide's own id counts as well.
    QSet<QString> ids{slide.id};
    for (const TemplateElement& e : slide.elements)
        ids.insert(e.id);
    // This must come before the kit.night() call below, which takes further ids and would push the
    // counter past the set's size.
    EXPECT_EQ(calls, ids.size());
    EXPECT_TRUE(slide.alwaysVisible);
    EXPECT_FALSE(slide.category);
    const std::vector<TemplateElement> night = kit.night();
    EXPECT_EQ(night.front().name, "Fond");
    EXPECT_EQ(night[3].name, "Faisceau");
    EXPECT_EQ(night[3].rotation, -24);
    EXPECT_EQ(night[4].type, ElementType::rightTriangle);
    EXPECT_TRUE(night[4].flipH && night[4].flipV);
    EXPECT_EQ(night.back().name, "Vignette");
    // Copied by value because the vector that aurora() returns is gone at the end of this
    // statement.
    const TemplateElement glow = kit.aurora()[3];
    EXPECT_EQ(glow.enter.delayMs, 300);
    // Alpha 0 with the blue kept: the second colour is fully transparent.
    EXPECT_EQ(glow.fill2, 0x002E5BFFu);
    EXPECT_TRUE(glow.radial);
    EXPECT_EQ(kit.aurora()[4].loop.delayMs, 3000);
}

} // namespace
