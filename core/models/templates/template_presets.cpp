#include "core/models/templates/template_presets.h"

#include "core/models/ids.h"

namespace sorel {

namespace {

QRectF ltrb(double left, double top, double right, double bottom) { return QRectF(QPointF(left, top), QPointF(right, bottom)); }

TemplateElement shapeAt(const QRectF& rect, json::Argb fill, const char* name = "", double radius = 0)
{
    TemplateElement e(newOutputId(), ElementType::rect, rect);
    e.fill = fill;
    e.name = QString::fromUtf8(name);
    e.radius = radius;
    return e;
}

TemplateElement textAt(const char* text, const QRectF& rect, double size, TextAlign align = TextAlign::center,
    json::Argb color = 0xFFFFFFFF, bool bold = false)
{
    TemplateElement e(newOutputId(), ElementType::text, rect);
    e.text = QString::fromUtf8(text);
    e.size = size;
    e.align = align;
    e.color = color;
    e.bold = bold;
    return e;
}

SlideTemplate preset(const char* name, bool background, bool alwaysVisible, std::vector<TemplateElement> elements)
{
    SlideTemplate t;
    t.id = newOutputId();
    t.name = QString::fromUtf8(name);
    t.background = background;
    t.alwaysVisible = alwaysVisible;
    t.elements = std::move(elements);
    return t;
}

} // namespace

QRectF rr(double x, double y, double width, double height) { return QRectF(x, y, width, height); }

std::vector<SlideTemplate> templatePresets()
{
    using A = TextAlign;
    constexpr json::Argb gold = 0xFFE2B657;
    constexpr json::Argb navy = 0xFF0B1B2E;
    std::vector<SlideTemplate> list;
    list.push_back(preset("Vierge", true, false, {}));
    list.push_back(preset("Tiers inférieur", false, false,
        {shapeAt(ltrb(120, 790, 1800, 1000), 0xD90B1B2E, "Bandeau", 18), shapeAt(ltrb(120, 790, 130, 1000), gold, "Filet"),
            textAt("{texte}", ltrb(170, 805, 1760, 945), 54, A::left),
            textAt("{titre}", ltrb(170, 945, 1760, 989), 30, A::left, gold, true)}));
    list.push_back(preset("Tiers titre", false, false,
        {shapeAt(ltrb(120, 860, 1020, 990), 0xE6FFFFFF, "Cartouche", 12),
            textAt("{titre}", ltrb(160, 870, 1000, 940), 48, A::left, navy, true),
            textAt("{texte}", ltrb(160, 935, 1000, 980), 28, A::left, 0xFF3A4660)}));
    {
        TemplateElement rule(newOutputId(), ElementType::line, ltrb(810, 580, 1110, 580));
        rule.stroke = gold;
        rule.strokeWidth = 4;
        list.push_back(preset("Intro du culte", true, true,
            {textAt("Bienvenue", ltrb(160, 330, 1760, 550), 150, A::center, 0xFFFFFFFF, true), rule,
                textAt("Le culte va commencer", ltrb(160, 610, 1760, 700), 56, A::center, 0xCCFFFFFF),
                textAt("{date}  ·  {heure}", ltrb(160, 720, 1760, 780), 36, A::center, 0x99FFFFFF)}));
    }
    list.push_back(preset("Plein écran", true, false,
        {textAt("{texte}", ltrb(96, 96, 1824, 896), 80),
            textAt("{titre}", ltrb(96, 930, 1824, 1000), 40, A::center, 0xB3FFFFFF)}));
    list.push_back(preset("Verset biblique", true, false,
        {textAt("{titre}", ltrb(160, 120, 1760, 210), 54, A::center, gold, true),
            textAt("{texte}", ltrb(160, 240, 1760, 960), 76)}));
    {
        TemplateElement body = textAt("{texte}", ltrb(96, 220, 1824, 980), 60, A::left);
        body.vAlign = -1;
        list.push_back(preset("Annonce", true, true,
            {shapeAt(ltrb(0, 0, 1920, 160), navy), textAt("Annonces", ltrb(96, 30, 1824, 130), 64, A::left, 0xFFFFFFFF, true),
                body}));
    }
    return list;
}

} // namespace sorel
