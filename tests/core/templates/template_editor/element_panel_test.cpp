// The properties panel over one or several chosen elements: which controls show "—", which are greyed, which
// value reaches which element (every other property of each kept), one undo step per change or gesture, the
// proportion lock, the switches, toggles, colours and lists over several elements, and the shadow's polar
// fields and dial.
#include "core/controllers/templates/element_panel.h"
#include "core/models/templates/property_maps.h"
#include "tests/core/templates/template_editor/editor_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sorel;

namespace {

constexpr json::Argb red = 0xFFE53935;
constexpr json::Argb blue = 0xFF1E88E5;
constexpr json::Argb green = 0xFF43A047;

TemplateElement made(const char* id, ElementType kind, QRectF rect = QRectF(0, 0, 200, 100))
{
    return TemplateElement(QString::fromLatin1(id), kind, rect);
}

struct Panel {
    // The elements make the template "P"; the first is the primary one and all are chosen.
    explicit Panel(std::vector<TemplateElement> elements)
    {
        SlideTemplate t;
        t.id = QStringLiteral("P");
        t.name = QStringLiteral("P");
        t.elements = std::move(elements);
        fixture.screens->saveTemplate(t);
        editor = fixture.editor(false, QStringLiteral("P"));
        editor->setSelected(t.elements.front().id);
        QStringList others;
        for (std::size_t i = 1; i < t.elements.size(); ++i)
            others << t.elements[i].id;
        editor->setOthers(others);
        panel = std::make_unique<ElementPanel>(*editor);
        panel->rebuild();
        // Rebuilt after every change, as the page rebuilds it on each of the editor's changes.
        QObject::connect(editor.get(), &TemplateEditor::changed, [this] { panel->rebuild(); });
    }
    const TemplateElement& at(std::size_t i) const { return editor->workingCopy()->elements.at(i); }
    std::size_t steps() const { return editor->undoCount(); }

    test::EditorFixture fixture;
    std::unique_ptr<TemplateEditor> editor;
    std::unique_ptr<ElementPanel> panel;
};

} // namespace

TEST(ElementPanel, OneElementShowsEveryValueAndGreysNothing)
{
    TemplateElement rect = made("r", ElementType::rect, QRectF(100, 50, 600, 300));
    rect.fill = 0x80112233;
    Panel p({rect});
    EXPECT_FALSE(p.panel->many());
    for (const char* key : {"rect.x", "rect.w", "opacity", "fill", "fillTransparency", "shadow", "radius"})
        EXPECT_FALSE(p.panel->mixed(QString::fromLatin1(key))) << key;
    for (const char* fit : {"filled", "media", "text", "sided"})
        EXPECT_TRUE(p.panel->applies(QString::fromLatin1(fit))) << fit;
    EXPECT_EQ(p.panel->value(QStringLiteral("rect.x")), 100.0);
    EXPECT_EQ(p.panel->value(QStringLiteral("rect.w")), 600.0);
    EXPECT_EQ(p.panel->value(QStringLiteral("fill")), 0x80112233u);
    EXPECT_NEAR(p.panel->value(QStringLiteral("fillTransparency")).get<double>(), 49.8, 0.1);
    // A value left out of the element's form (the shadow's while it is off) still shows.
    EXPECT_EQ(p.panel->value(QStringLiteral("shadowBlur")), 8.0);
    // Setting what it already holds is no step.
    p.panel->set(QStringLiteral("rect.x"), 100.0);
    EXPECT_EQ(p.steps(), 0u);
}

TEST(ElementPanel, AChangeReachesEveryChosenElementAndKeepsWhatMadeEachDifferent)
{
    // Three rectangles filled red, red and blue, of three sizes.
    std::vector<TemplateElement> rects;
    for (int i = 0; i < 3; ++i) {
        TemplateElement e = made(i == 0 ? "a" : i == 1 ? "b" : "c", ElementType::rect,
                                 QRectF(10 * i, 0, 100 + 50 * i, 80 + 10 * i));
        e.fill = i == 2 ? blue : red;
        rects.push_back(e);
    }
    Panel p(rects);
    EXPECT_TRUE(p.panel->many());
    EXPECT_TRUE(p.panel->mixed(QStringLiteral("fill")));
    EXPECT_TRUE(p.panel->mixed(QStringLiteral("rect.w")));
    EXPECT_FALSE(p.panel->mixed(QStringLiteral("opacity")));
    p.panel->setColor(QStringLiteral("fill"), green);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p.at(i).fill, green) << i;
        EXPECT_EQ(p.at(i).rect, rects[i].rect) << i;
    }
    EXPECT_EQ(p.steps(), 1u);
    EXPECT_FALSE(p.panel->mixed(QStringLiteral("fill")));

    // A text and a rectangle at different X: both at 100, and the text keeps its font.
    TemplateElement text = made("t", ElementType::text, QRectF(40, 0, 300, 100));
    text.font = QStringLiteral("Montserrat");
    text.text = QStringLiteral("Bienvenue");
    Panel q({made("r", ElementType::rect, QRectF(100, 20, 50, 50)), text});
    EXPECT_TRUE(q.panel->mixed(QStringLiteral("rect.x")));
    // The primary is already at 100: the value typed on "—" still reaches the other.
    q.panel->set(QStringLiteral("rect.x"), 100.0);
    EXPECT_EQ(q.at(1).rect, QRectF(100, 0, 300, 100));
    EXPECT_EQ(q.at(1).font, QStringLiteral("Montserrat"));
    EXPECT_EQ(q.at(1).text, QStringLiteral("Bienvenue"));
    EXPECT_EQ(q.steps(), 1u);
    // Both at 100 now: the same value again is no step.
    q.panel->set(QStringLiteral("rect.x"), 100.0);
    EXPECT_EQ(q.steps(), 1u);
}

TEST(ElementPanel, ControlsThatDoNotFitEveryChosenKindAreGreyed)
{
    Panel p({made("r", ElementType::rect), made("v", ElementType::video)});
    EXPECT_FALSE(p.panel->applies(QStringLiteral("filled")));
    EXPECT_TRUE(p.panel->applies(QStringLiteral("stroked")));
    EXPECT_TRUE(p.panel->applies(QStringLiteral("rounded")));
    EXPECT_FALSE(p.panel->applies(QStringLiteral("media")));

    // A text and a picture: "Texte" is there but disabled, and asking for it shows "Forme".
    Panel q({made("t", ElementType::text), made("i", ElementType::image)});
    EXPECT_TRUE(q.panel->textTabPresent());
    EXPECT_FALSE(q.panel->textTabEnabled());
    EXPECT_EQ(q.panel->shownTab(1), 0);
    EXPECT_EQ(q.panel->shownTab(2), 2);
    Panel texts({made("t", ElementType::text), made("u", ElementType::text)});
    EXPECT_TRUE(texts.panel->textTabEnabled());
    EXPECT_EQ(texts.panel->shownTab(1), 1);
    Panel rect({made("r", ElementType::rect)});
    EXPECT_FALSE(rect.panel->textTabPresent());
}

TEST(ElementPanel, ASliderDragOverTwentyElementsIsOneStep)
{
    std::vector<TemplateElement> texts;
    for (int i = 0; i < 20; ++i) {
        TemplateElement e = made("", ElementType::text, QRectF(0, 40 * i, 400, 40));
        e.id = QStringLiteral("t%1").arg(i);
        e.opacity = i == 0 ? 1 : 0.5;
        texts.push_back(e);
    }
    Panel p(texts);
    EXPECT_TRUE(p.panel->mixed(QStringLiteral("opacity")));
    p.panel->begin();
    for (int v = 40; v >= 1; --v)
        p.panel->update(QStringLiteral("opacity"), v * 2 / 100.0);
    p.panel->end();
    for (int i = 0; i < 20; ++i)
        EXPECT_DOUBLE_EQ(p.at(i).opacity, 0.02) << i;
    EXPECT_EQ(p.steps(), 1u);
    p.editor->undoRedo(true);
    EXPECT_DOUBLE_EQ(p.at(0).opacity, 1);
    for (int i = 1; i < 20; ++i)
        EXPECT_DOUBLE_EQ(p.at(i).opacity, 0.5) << i;
}

TEST(ElementPanel, SwitchesTogglesAndListsOverSeveralElements)
{
    // A switch shown off because it is mixed: turning it on sets it on all.
    TemplateElement a = made("a", ElementType::rect);
    a.locked = true;
    Panel p({a, made("b", ElementType::rect), made("c", ElementType::rect)});
    EXPECT_TRUE(p.panel->mixed(QStringLiteral("locked")));
    p.panel->set(QStringLiteral("locked"), true);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(p.at(i).locked) << i;

    // A flip set on two of three: "some"; a press flips the third only, the next unflips all.
    TemplateElement f = made("f", ElementType::rect);
    f.flipH = true;
    TemplateElement g = made("g", ElementType::rect);
    g.flipH = true;
    Panel q({f, g, made("h", ElementType::ellipse)});
    EXPECT_EQ(q.panel->toggleState(QStringLiteral("flipH")), 1);
    q.panel->toggle(QStringLiteral("flipH"));
    EXPECT_TRUE(q.at(0).flipH && q.at(1).flipH && q.at(2).flipH);
    EXPECT_EQ(q.panel->toggleState(QStringLiteral("flipH")), 2);
    q.panel->toggle(QStringLiteral("flipH"));
    EXPECT_FALSE(q.at(0).flipH || q.at(1).flipH || q.at(2).flipH);
    EXPECT_EQ(q.steps(), 2u);

    // Two effects of different kinds: "—"; a kind chosen reaches both, also the primary's own kind.
    TemplateElement e1 = made("e1", ElementType::effect);
    e1.effect = QStringLiteral("vagues");
    TemplateElement e2 = made("e2", ElementType::effect);
    e2.effect = QStringLiteral("liquide");
    Panel r({e1, e2});
    EXPECT_TRUE(r.panel->mixed(QStringLiteral("effect")));
    r.panel->choose(QStringLiteral("effect"), QStringLiteral("vagues"));
    EXPECT_EQ(r.at(1).effect, QStringLiteral("vagues"));

    // A looping video: the single play turns the loop off in the same step.
    TemplateElement v = made("v", ElementType::video);
    v.videoLoop = true;
    Panel s({v});
    s.panel->set(QStringLiteral("videoHideAtEnd"), true);
    EXPECT_TRUE(s.at(0).videoHideAtEnd);
    EXPECT_FALSE(s.at(0).videoLoop);
    EXPECT_EQ(s.steps(), 1u);
    s.panel->set(QStringLiteral("videoLoop"), true);
    EXPECT_FALSE(s.at(0).videoHideAtEnd);

    // An icon's margin is kept with the template.
    Panel icon({made("i", ElementType::icon)});
    icon.panel->set(QStringLiteral("padding"), 24.0);
    EXPECT_EQ(TemplateElement::fromJson(icon.at(0).toJson()).padding, 24);
}

TEST(ElementPanel, SizeFillAndOutline)
{
    Panel p({made("r", ElementType::rect, QRectF(0, 0, 600, 300))});
    p.panel->setLockRatio(true);
    p.panel->set(QStringLiteral("rect.w"), 300.0);
    EXPECT_EQ(p.at(0).rect.size(), QSizeF(300, 150));
    p.panel->set(QStringLiteral("rect.h"), 600.0);
    EXPECT_EQ(p.at(0).rect.size(), QSizeF(1200, 600));
    p.panel->setLockRatio(false);
    p.panel->set(QStringLiteral("rect.w"), 0.0);
    EXPECT_EQ(p.at(0).rect.size(), QSizeF(1, 600));

    // The fill modes.
    struct Mode {
        json::Argb fill;
        int mode;
        json::Argb fill1, fill2;
        bool radial;
    };
    const Mode modes[] = {
        {0xCC0B1B2E, 3, 0xCC0B1B2E, 0x000B1B2E, true},
        {0x00000000, 1, 0xCC0B1B2E, 0, false},
        {0x00000000, 2, 0xFF0B1B2E, 0xFF2B5BCF, false},
        {0xFF123456, 0, 0x00123456, 0, false},
        {0x00000000, 3, 0xE6FF7A18, 0x00FF7A18, true},
    };
    for (const Mode& m : modes) {
        TemplateElement e = made("m", ElementType::rect);
        e.fill = m.fill;
        Panel q({e});
        q.panel->setFillMode(m.mode);
        EXPECT_EQ(q.at(0).fill, m.fill1) << m.mode;
        EXPECT_EQ(q.at(0).fill2, m.fill2) << m.mode;
        EXPECT_EQ(q.at(0).radial, m.radial) << m.mode;
        EXPECT_EQ(q.panel->value(QStringLiteral("fillMode")), m.mode);
    }
    // "Transparence" at 99 leaves a fill that still shows a little.
    Panel t({made("r", ElementType::rect)});
    t.panel->set(QStringLiteral("fillTransparency"), 99.0);
    EXPECT_GT(t.at(0).fill >> 24, 0u);
    EXPECT_LT(t.at(0).fill >> 24, 5u);

    // Several elements without outline, one colour picked: the primary gets a 4 px outline, the others the
    // colour alone.
    TemplateElement wide = made("w", ElementType::rect);
    wide.stroke = 0;
    wide.strokeWidth = 0;
    TemplateElement thin = made("x", ElementType::rect);
    thin.stroke = 0;
    thin.strokeWidth = 2;
    Panel s({wide, thin});
    s.panel->setColor(QStringLiteral("stroke"), red);
    EXPECT_EQ(s.at(0).stroke, red);
    EXPECT_EQ(s.at(0).strokeWidth, 4);
    EXPECT_EQ(s.at(1).stroke, red);
    EXPECT_EQ(s.at(1).strokeWidth, 2);
}

TEST(ElementPanel, TheShadowIsEditedAsOpacityAngleDistanceAndSoftness)
{
    TemplateElement e = made("s", ElementType::rect);
    e.shadow = true;
    Panel p({e});
    EXPECT_EQ(p.panel->value(QStringLiteral("shadowOpacity")), 85.0);
    EXPECT_EQ(p.panel->value(QStringLiteral("shadowAngle")), 270.0);
    EXPECT_EQ(p.panel->value(QStringLiteral("shadowDistance")), 2.0);
    EXPECT_EQ(p.panel->value(QStringLiteral("shadowBlur")), 8.0);
    p.panel->set(QStringLiteral("shadowAngle"), 45.0);
    EXPECT_NEAR(p.at(0).shadowDx, 1.41421, 1e-4);
    EXPECT_NEAR(p.at(0).shadowDy, -1.41421, 1e-4);
    p.panel->set(QStringLiteral("shadowDistance"), -3.0);
    EXPECT_EQ(p.at(0).shadowDx, 0);
    EXPECT_EQ(p.at(0).shadowDy, 0);
    EXPECT_EQ(p.panel->value(QStringLiteral("shadowAngle")), 315.0);
    p.panel->set(QStringLiteral("shadowBlur"), 250.0);
    EXPECT_EQ(p.at(0).shadowBlur, 200);
    p.panel->set(QStringLiteral("shadowOpacity"), 150.0);
    EXPECT_EQ(p.at(0).shadowColor >> 24, 0xFFu);

    // Without offset, a dial turned to the left gives an offset of 5 there, and one undo takes it back.
    const std::size_t before = p.steps();
    p.panel->begin();
    for (double angle : {300.0, 250.0, 200.0, 180.0})
        p.panel->update(QStringLiteral("shadowDial"), angle);
    p.panel->end();
    EXPECT_NEAR(p.at(0).shadowDx, -5, 1e-9);
    EXPECT_NEAR(p.at(0).shadowDy, 0, 1e-9);
    EXPECT_EQ(p.steps(), before + 1);
    p.editor->undoRedo(true);
    EXPECT_EQ(p.at(0).shadowDx, 0);
    EXPECT_EQ(p.at(0).shadowDy, 0);

    // One element, a dial gesture from 0° to 90°: straight up at the same distance, one step.
    TemplateElement right = made("d", ElementType::rect);
    right.shadow = true;
    right.shadowDx = 6;
    right.shadowDy = 0;
    Panel q({right});
    q.panel->begin();
    for (double angle = 0; angle <= 90; angle += 10)
        q.panel->update(QStringLiteral("shadowDial"), angle);
    q.panel->end();
    EXPECT_NEAR(q.at(0).shadowDx, 0, 1e-9);
    EXPECT_NEAR(q.at(0).shadowDy, -6, 1e-9);
    EXPECT_EQ(q.steps(), 1u);

    // A shadow on the primary only: the switch shows off; turning it on gives the other the same shadow.
    TemplateElement lit = made("l", ElementType::rect);
    lit.shadow = true;
    lit.shadowColor = 0x80FF0000;
    lit.shadowDx = 3;
    lit.shadowDy = 4;
    lit.shadowBlur = 12;
    Panel r({lit, made("m", ElementType::ellipse)});
    EXPECT_TRUE(r.panel->mixed(QStringLiteral("shadow")));
    r.panel->set(QStringLiteral("shadow"), true);
    EXPECT_TRUE(r.at(1).shadow);
    EXPECT_EQ(r.at(1).shadowColor, 0x80FF0000u);
    EXPECT_EQ(r.at(1).shadowDx, 3);
    EXPECT_EQ(r.at(1).shadowDy, 4);
    EXPECT_EQ(r.at(1).shadowBlur, 12);
}

// The "Retouches" range slider: each thumb its own edge, or, linked, the thumb that moved sets both; each fade is
// held to 0 … 50 and whole, and a drag is one step.
TEST(ElementPanel, TheFadeRangeSetsTheTwoEdgesLinkedOrApart)
{
    struct Case {
        double first, second, currentStart;
        bool linked;
        ScrollFades fades;
    } cases[] = {
        {20, 70, 0, false, {20, 30}},
        {20, 80, 0, true, {20, 20}},    // the start thumb moved: both edges follow it
        {10, 60, 10, true, {40, 40}},   // the start thumb stayed: the end thumb's value
        {70, 20, 0, false, {50, 50}},   // past the middle, each edge stops at 50
        {-5, 104, 0, false, {0, 0}},
        {12.4, 87.6, 0, false, {12, 12}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scrollFadesAt(c.first, c.second, c.currentStart, c.linked), c.fades)
            << c.first << " " << c.second << " " << c.linked;

    TemplateElement a = made("a", ElementType::text);
    a.scroll = true;
    TemplateElement b = made("b", ElementType::text, QRectF(0, 200, 200, 100));
    b.scroll = true;
    b.scrollFadeA = 5;
    Panel p({a, b});
    p.panel->begin();
    for (double s : {5.0, 10.0, 20.0})
        p.panel->dragScrollFades(s, 100, true);
    p.panel->end();
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_DOUBLE_EQ(p.at(i).scrollFadeA, 20) << i;
        EXPECT_DOUBLE_EQ(p.at(i).scrollFadeB, 20) << i;
    }
    EXPECT_EQ(p.steps(), 1u);
}
