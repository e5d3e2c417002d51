/*
 * Builds the elements an editor inserts, each with a new id, a starting rectangle and the colours
 * or motion of its kind. newElement() sets up any kind from startingRect() and a switch of
 * differences; newEffect() starts from its result and replaces the effect's key, name and colours.
 * The shape table is a constant that both entries of the rectangle share by kind, told apart by
 * their letter and rounded flag.
 */
#include "core/controllers/templates/new_element.h"

#include "core/app/translations.h"
#include "core/models/ids.h"

namespace sorel {

QString ShapeShortcut::label() const
{
    return rounded ? QStringLiteral("Rectangle arrondi") : sorel::label(kind);
}

const std::array<ShapeShortcut, 10>& shapeShortcuts()
{
    using T = ElementType;
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const std::array<ShapeShortcut, 10> shapes{{{T::rect, u'R', false}, {T::rect, u'O', true},
        {T::ellipse, u'E', false}, {T::triangle, u'G', false}, {T::rightTriangle, u'L', false},
        {T::rhombus, u'H', false}, {T::polygon, u'P', false}, {T::star, u'S', false},
        {T::doubleArrow, u'D', false}, {T::arrow, u'A', false}}};
    return shapes;
}

namespace {

// The rectangles are centred on (960, 540), as 660 + 600 / 2 and 390 + 300 / 2 are for the
// rectangle. The exceptions are the spectrum, a band from y 780 to 1080, and the effect, which
// takes the whole canvas. A line has height 0.
QRectF startingRect(ElementType kind)
{
    using T = ElementType;
    switch (kind) {
    case T::text: return {360, 440, 1200, 200};
    case T::rect: return {660, 390, 600, 300};
    case T::line: return {660, 540, 600, 0};
    case T::image: return {760, 340, 400, 400};
    case T::arrow:
    case T::doubleArrow: return {710, 440, 500, 200};
    case T::spectrum: return {0, 780, 1920, 300};
    case T::video: return {480, 270, 960, 540};
    case T::icon: return {860, 440, 200, 200};
    case T::effect: return {0, 0, canvasWidth, canvasHeight};
    case T::ellipse:
    case T::triangle:
    case T::rightTriangle:
    case T::rhombus:
    case T::polygon:
    case T::star: break;
    }
    return {810, 390, 300, 300};
}

} // namespace

TemplateElement newElement(ElementType kind, bool rounded, const QString& text)
{
    // The element's own defaults are the starting values common to every kind; only each kind's differences are
    // set here.
    TemplateElement e(newOutputId(), kind, startingRect(kind));
    using T = ElementType;
    switch (kind) {
    case T::text:
        // The translated word is stored in the element as its content, so a later change of
        // language does not alter it.
        e.text = text.isEmpty() ? tr(QStringLiteral("Texte")) : text;
        e.size = 72;
        break;
    case T::rect:
        e.fill = 0xCC0B1B2E;
        e.radius = rounded ? 40 : 0;
        break;
    case T::line:
        e.stroke = 0xFFE2B657;
        e.strokeWidth = 6;
        break;
    case T::arrow:
    case T::doubleArrow: e.fill = 0xFFE2B657; break;
    case T::spectrum:
        e.name = tr(QStringLiteral("Spectre"));
        e.fill = 0xFFFFE29A;
        e.fill2 = 0xFFF6B44B;
        break;
    case T::video: e.cover = true; break;
    case T::icon:
        e.color = 0xFFE2B657;
        e.enter = ElementMotion{MotionKind::pop, 600, 0, MotionEase::back, 1};
        break;
    case T::effect: {
        e.name = tr(QStringLiteral("Effet"));
        // The first entry of the effect table gives a plain effect its colours; newEffect()
        // overwrites them for a given key.
        const EffectKind& colours = effectKinds().front();
        e.fill = colours.fill;
        e.fill2 = colours.fill2;
        e.stroke = colours.stroke;
        e.enter = ElementMotion{MotionKind::fade, 1200, 0, MotionEase::easeOut, 1};
        e.exit = ElementMotion{MotionKind::fade, 500, 0, MotionEase::easeIn, 1};
        break;
    }
    case T::image: break;
    case T::ellipse:
    case T::triangle:
    case T::rightTriangle:
    case T::rhombus:
    case T::polygon:
    case T::star: e.fill = 0xFF2B5BCF; break;
    }
    return e;
}

TemplateElement newEffect(const QString& key)
{
    TemplateElement e = newElement(ElementType::effect);
    const EffectKind& colours = effectKind(key);
    e.effect = key;
    // A key outside the table keeps the colours of "liquide" and the name "Effet".
    if (key == QLatin1String(colours.key)) {
        const QString label = tr(QString::fromUtf8(colours.label));
        // A label such as "Vagues (bleu)" has its cut at 6 and gives the name "Vagues"; without "
        // (" the label is used whole.
        const qsizetype cut = label.indexOf(QStringLiteral(" ("));
        e.name = cut < 0 ? label : label.left(cut);
    }
    e.fill = colours.fill;
    e.fill2 = colours.fill2;
    e.stroke = colours.stroke;
    return e;
}

} // namespace sorel
