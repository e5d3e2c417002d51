/*
 * Builds the elements, layered backdrops and slides that presets are put together from. The basic
 * builders take an id, copy their options field by field and fix the rest of the look; the
 * specialised ones fill in an options object and pass it on to text or rect. Backdrops return
 * lists in drawing order, rearmost first, so a caller appends its own content after them. Ids come
 * from one generator in the order of the calls, and slide takes its own after the elements it is
 * given exist.
 */
#include "core/models/templates/element_kit.h"

#include "core/models/templates/template_presets.h"

#include <utility>

namespace sorel {

namespace {
const QRectF fullCanvas(0, 0, canvasWidth, canvasHeight);
}

ElementMotion mIn(MotionKind kind, int durationMs, MotionOptions o)
{
    return ElementMotion{kind, durationMs, o.delay, o.ease, o.amount};
}

// Exits start slowly and speed up, whereas entrances from mIn slow down unless told otherwise.
// Amount comes before delay here but is stored after it.
ElementMotion mOut(MotionKind kind, int durationMs, double amount, int delay)
{
    return ElementMotion{kind, durationMs, delay, MotionEase::easeIn, amount};
}

LoopMotion mLoop(LoopKind kind, int periodMs, double amount, int delay) { return LoopMotion{kind, periodMs, amount, delay}; }

// Takes the bare file name: "piano" gives "asset:assets/photos/piano.jpg".
QString photo(const QString& name) { return QStringLiteral("asset:assets/photos/") + name + QStringLiteral(".jpg"); }

const std::vector<BuiltinPhoto>& builtinPhotos()
{
    static const std::vector<BuiltinPhoto> photos = [] {
        const std::pair<const char*, const char*> rows[] = {
        {"croix_ciel", "Croix dans le ciel"},
        {"bible_ouverte", "Bible ouverte"},
        {"lecture_bible", "Lecture de la Bible"},
        {"pages", "Pages"},
        {"louange", "Louange"},
        {"concert", "Lumières de scène"},
        {"piano", "Piano"},
        {"chapelle", "Chapelle au couchant"},
        {"voute", "Voûte"},
        {"ciel_lumiere", "Ciel lumineux"},
        {"nuage", "Nuage"},
        {"mer_de_nuages", "Mer de nuages"},
        {"sommet_nuages", "Au-dessus des nuages"},
        {"nuages_dores", "Nuages dorés"},
        {"nuage_violet", "Nuage violet"},
        {"couchant_nuages", "Couchant sur les nuages"},
        {"couchant_mer", "Couchant sur la mer"},
        {"aube_mer", "Aube sur la mer"},
        {"mer_calme", "Mer calme"},
        {"colline_couchant", "Colline au couchant"},
        {"arbre_couchant", "Arbres au couchant"},
        {"crepuscule", "Crépuscule"},
        {"voie_lactee", "Voie lactée"},
        {"etoiles", "Sous les étoiles"},
        {"aurore_boreale", "Aurore boréale"},
        {"feu_artifice", "Feu d'artifice"},
        {"cascade", "Cascade et arc-en-ciel"},
        {"fjord", "Fjord"},
        {"brebis", "Brebis"},
        {"tulipes", "Tulipes"},
        {"lys", "Lys"},
        {"raisins", "Raisins"},
        {"ble", "Blé"},
        {"moisson", "Moisson"},
        {"feuilles", "Feuilles d'automne"},
        {"coeur", "Cœur au soleil"},
        {"bokeh", "Bokeh coloré"},
        {"bokeh_nuit", "Bokeh de nuit"},
        {"anneau_lumiere", "Anneau de lumière"},
        };
        std::vector<BuiltinPhoto> made;
        for (const auto& [name, caption] : rows)
            made.push_back({photo(QString::fromLatin1(name)), QString::fromUtf8(caption)});
        return made;
    }();
    return photos;
}

// The common path for text: countdown, clock, pill and hollow end here, so a new text option has
// to be copied in this body to take effect.
TemplateElement Kit::text(const QString& text, const QRectF& r, const ElementMotion& enter, double size,
    const KitTextOptions& o) const
{
    TemplateElement e(ids_(), ElementType::text, r);
    e.text = text;
    e.enter = enter;
    e.size = size;
    e.align = o.align;
    e.gradientAngle = o.angle;
    e.bold = o.bold;
    e.color = o.color;
    e.countdownTo = o.countdownTo;
    e.dateFormat = o.date;
    e.exit = o.exit;
    e.fill = o.fill;
    e.fill2 = o.fill2;
    e.textFn = o.fn;
    e.font = o.font;
    e.glass = o.glass;
    e.color2 = o.gradient;
    e.italic = o.italic;
    e.lineHeight = o.lineHeight;
    e.loop = o.loop;
    e.name = o.name;
    e.textStroke = o.outline;
    e.textStrokeWidth = o.outlineWidth;
    e.padding = o.padding;
    e.radius = o.radius;
    e.rotation = o.rotation;
    e.scroll = o.scroll;
    e.letterSpacing = o.spacing;
    e.scrollSpeed = o.speed;
    e.timeFormat = o.time;
    e.textCase = o.upper ? TextCase::upper : TextCase::none;
    e.vAlign = o.vAlign;
    // One shadow serves two looks. A glow wins over a shade and blurs by 36 with no offset; a
    // shade blurs by 14 and drops by 4. With neither, the shadow is off but keeps the shade's
    // values and a black of 85 percent opacity.
    e.shadow = o.glow || o.shade;
    e.shadowColor = o.glow ? *o.glow : o.shade ? *o.shade : 0xD9000000;
    e.shadowBlur = o.glow ? 36 : 14;
    e.shadowDx = 0;
    e.shadowDy = o.glow ? 0 : 4;
    return e;
}

TemplateElement Kit::rect(const QRectF& r, json::Argb fill, const KitShapeOptions& o) const
{
    TemplateElement e(ids_(), o.type, r);
    e.fill = fill;
    e.gradientAngle = o.angle;
    e.enter = o.enter;
    e.exit = o.exit;
    e.fill2 = o.fill2;
    e.glass = o.glass;
    e.loop = o.loop;
    e.name = o.name;
    e.radial = o.radial;
    e.radius = o.radius;
    e.rotation = o.rotation;
    e.stroke = o.stroke;
    e.strokeWidth = o.strokeWidth;
    // A set colour switches the shadow on, even a transparent one. Blur and offset are filled in
    // either way, while an unset colour leaves the element's own default.
    e.shadow = o.shadow.has_value();
    if (o.shadow)
        e.shadowColor = *o.shadow;
    e.shadowBlur = 40;
    e.shadowDx = 0;
    e.shadowDy = 12;
    return e;
}

// The options come by value so that type and entrance can be replaced; whatever the caller set in
// those two is lost.
TemplateElement Kit::ellipse(const QRectF& r, json::Argb fill, const ElementMotion& enter, KitShapeOptions o) const
{
    o.type = ElementType::ellipse;
    o.enter = enter;
    return rect(r, fill, o);
}

TemplateElement Kit::line(const QRectF& r, json::Argb color, const ElementMotion& enter, double width) const
{
    TemplateElement e(ids_(), ElementType::line, r);
    e.stroke = color;
    e.strokeWidth = width;
    e.enter = enter;
    e.exit = mOut(MotionKind::fade, 300);
    return e;
}

TemplateElement Kit::icon(const QString& name, const QRectF& r, const KitIconOptions& o) const
{
    TemplateElement e(ids_(), ElementType::icon, r);
    e.icon = name;
    e.color = o.color;
    e.enter = o.enter;
    // An exit of kind none counts as not given and becomes a 300 ms fade; for no exit at all,
    // change the returned element.
    e.exit = o.exit.kind == MotionKind::none ? mOut(MotionKind::fade, 300) : o.exit;
    e.fill = o.fill;
    e.loop = o.loop;
    e.padding = o.padding;
    e.radius = o.radius;
    return e;
}

TemplateElement Kit::image(const QString& photoName, const QRectF& r, const ElementMotion& enter) const
{
    TemplateElement e(ids_(), ElementType::image, r);
    e.name = QStringLiteral("Photo");
    e.imagePath = photo(photoName);
    e.cover = true;
    e.enter = enter;
    e.exit = mOut(MotionKind::fade, 600);
    e.loop = mLoop(LoopKind::drift, 26000, 0.6);
    return e;
}

std::vector<TemplateElement> Kit::photoBg(const QString& photoName, json::Argb color, json::Argb color2, double angle) const
{
    // The order is the layering: photo, then the tinted veil, then the vignette over both. Three
    // ids are used.
    std::vector<TemplateElement> list;
    list.push_back(image(photoName, rr(0, 0, 1920, 1080)));
    list.push_back(scrim(fullCanvas, color, color2, angle));
    list.push_back(vignette(0x99000000));
    return list;
}

// A radial gradient between transparent and the given colour. The rectangle overhangs the canvas
// by 240 at each side and 135 above and below, an eighth of each dimension, so 1920 x 1080 becomes
// 2400 x 1350 in the same 16:9 shape.
TemplateElement Kit::vignette(json::Argb color) const
{
    KitShapeOptions o;
    o.fill2 = color;
    o.name = QStringLiteral("Vignette");
    o.radial = true;
    return rect(rr(-240, -135, 2400, 1350), 0, o);
}

TemplateElement Kit::scrim(const QRectF& r, json::Argb color, json::Argb color2, double angle) const
{
    KitShapeOptions o;
    o.angle = angle;
    o.enter = mIn(MotionKind::fade, 1000);
    o.exit = mOut(MotionKind::fade, 500);
    o.fill2 = color2;
    o.name = QStringLiteral("Voile");
    return rect(r, color, o);
}

// The three colours go to fill, fill2 and stroke, the same order as in an EffectKind row. The name
// is stored without a check against that table.
TemplateElement Kit::effect(const QString& name, const QRectF& r, json::Argb c1, json::Argb c2, json::Argb c3,
    double density, double speed) const
{
    TemplateElement e(ids_(), ElementType::effect, r);
    e.name = QStringLiteral("Effet");
    e.effect = name;
    e.fill = c1;
    e.fill2 = c2;
    e.stroke = c3;
    e.speed = speed;
    e.density = density;
    e.enter = mIn(MotionKind::fade, 1400);
    e.exit = mOut(MotionKind::fade, 600);
    return e;
}

TemplateElement Kit::spectrum(const QRectF& r, const QString& style, const QString& palette, const ElementMotion& enter,
    const ElementMotion& exit, const LoopMotion& loop) const
{
    TemplateElement e(ids_(), ElementType::spectrum, r);
    e.name = QStringLiteral("Spectre");
    e.spectrumStyle = style;
    e.palette = palette;
    e.enter = enter;
    // As for icons, kind none stands for the default fade, here 400 ms.
    e.exit = exit.kind == MotionKind::none ? mOut(MotionKind::fade, 400) : exit;
    e.loop = loop;
    return e;
}

// Only colour, gradient, glow, spacing and exit are taken from o. Font, weight and size come from
// the parameters, and other options such as shade, align or loop have no effect.
TemplateElement Kit::countdown(const QRectF& r, const QString& target, bool bold, const ElementMotion& enter,
    const QString& font, double size, const KitTextOptions& o) const
{
    KitTextOptions t;
    t.fn = TextFn::countdown;
    t.countdownTo = target;
    t.name = QStringLiteral("Minuteur");
    t.font = font;
    t.bold = bold;
    t.color = o.color;
    t.gradient = o.gradient;
    t.glow = o.glow;
    t.spacing = o.spacing;
    t.exit = o.exit;
    return text(QString(), r, enter, size, t);
}

// Takes only align, colour, spacing and upper from o; an exit or font set there is ignored, since
// both are fixed here.
TemplateElement Kit::clock(const QRectF& r, TimeFmt format, const ElementMotion& enter, double size,
    const KitTextOptions& o) const
{
    KitTextOptions t;
    t.font = QStringLiteral("Segoe UI");
    t.fn = TextFn::clock;
    t.date = DateFmt::long_;
    t.time = format;
    t.exit = mOut(MotionKind::fade, 300);
    t.align = o.align;
    t.color = o.color;
    t.spacing = o.spacing;
    t.upper = o.upper;
    return text(QString(), r, enter, size, t);
}

std::vector<TemplateElement> Kit::ribbons(json::Argb c1, json::Argb c2, json::Argb c3) const
{
    std::vector<TemplateElement> list;
    list.push_back(effect(QStringLiteral("rubans"), fullCanvas, c1, c2, c3, 1.0, 0.6));
    list.push_back(vignette(0x66000000));
    return list;
}

std::vector<TemplateElement> Kit::liquid(json::Argb c1, json::Argb c2, json::Argb c3, double speed) const
{
    std::vector<TemplateElement> list;
    list.push_back(effect(QStringLiteral("liquide"), fullCanvas, c1, c2, c3, 1.0, speed));
    list.push_back(vignette(0x8C000000));
    return list;
}

std::vector<TemplateElement> Kit::pill(const QString& label, const QRectF& r, const ElementMotion& enter, json::Argb fill) const
{
    KitTextOptions t;
    t.font = QStringLiteral("Segoe UI");
    t.bold = true;
    t.color = 0xFF111111;
    t.spacing = 5;
    t.fill = fill;
    // Half the height gives fully round ends: a height of 50 has radius 25 and padding 6.
    t.radius = r.height() / 2;
    t.padding = 0.12 * r.height();
    t.name = QStringLiteral("Pastille");
    t.exit = mOut(MotionKind::fade, 300);
    return {text(label, r, enter, 26, t)};
}

TemplateElement Kit::hollow(const QString& label, const QRectF& r, json::Argb color, const ElementMotion& enter,
    const ElementMotion& exit, double size, double outlineWidth) const
{
    KitTextOptions t;
    t.font = QStringLiteral("Impact");
    // A transparent text colour leaves only the outline visible.
    t.color = 0;
    t.outline = color;
    t.outlineWidth = outlineWidth;
    t.lineHeight = 1.0;
    t.name = QStringLiteral("Contour");
    t.exit = exit;
    return text(label, r, enter, size, t);
}

TemplateElement Kit::glow(const QRectF& r, json::Argb color, const LoopMotion& loop, int delay) const
{
    KitShapeOptions o;
    o.exit = mOut(MotionKind::fade, 700);
    // Clearing the top byte keeps the hue and drops the opacity, 0xCCFF5F2E to 0x00FF5F2E, so
    // along the gradient only alpha changes.
    o.fill2 = color & 0x00FFFFFFu;
    o.loop = loop;
    o.name = QStringLiteral("Lueur");
    o.radial = true;
    MotionOptions m;
    m.delay = delay;
    return ellipse(r, color, mIn(MotionKind::fade, 1800, m), o);
}

namespace {
// One light of a backdrop, filled by position in the lists below. glowDelay holds back the fade-in
// and loopDelay the movement; a row may leave out both.
struct GlowSpec {
    QRectF rect;
    json::Argb color;
    LoopKind kind;
    int period;
    double amount;
    int glowDelay = 0;
    int loopDelay = 0;
};
} // namespace

namespace {
// Lays the gradient over the whole canvas and the glows on it in list order, taking one id more
// than there are glows. The vignette is left to the caller, so further layers can go beneath it.
std::vector<TemplateElement> background(const Kit& kit, json::Argb fill, json::Argb fill2, double angle,
    std::initializer_list<GlowSpec> glows)
{
    std::vector<TemplateElement> list;
    KitShapeOptions o;
    o.angle = angle;
    o.fill2 = fill2;
    o.name = QStringLiteral("Fond");
    list.push_back(kit.rect(rr(0, 0, 1920, 1080), fill, o));
    for (const GlowSpec& g : glows)
        list.push_back(kit.glow(g.rect, g.color, mLoop(g.kind, g.period, g.amount, g.loopDelay), g.glowDelay));
    return list;
}
} // namespace

// The lights move with periods of 15, 12 and 18 seconds, so their joint pattern repeats only every
// 180 seconds. Changing one period to match another makes the repetition easier to see.
std::vector<TemplateElement> Kit::ember() const
{
    auto list = background(*this, 0xFF120604, 0xFF2E0E06, 90,
        {{rr(-300, 400, 1400, 1100), 0xCCFF5F2E, LoopKind::drift, 15000, 2.0},
            {rr(1100, -300, 1200, 1100), 0x99FFB443, LoopKind::float_, 12000, 3.0},
            {rr(700, 700, 800, 600), 0x66FF2E63, LoopKind::orbit, 18000, 2.0}});
    list.push_back(vignette());
    return list;
}

std::vector<TemplateElement> Kit::royal() const
{
    auto list = background(*this, 0xFF1D0759, 0xFF3A1AA8, 30,
        {{rr(-200, -300, 1300, 1200), 0xB3B44BFF, LoopKind::float_, 13000, 3.0},
            {rr(1000, 300, 1300, 1200), 0x993A2BFF, LoopKind::drift, 17000, 2.0},
            {rr(600, 800, 900, 600), 0x66FF4FD8, LoopKind::orbit, 15000, 2.0}});
    list.push_back(vignette());
    return list;
}

// Layers, back to front: base gradient, two glows, the beam, the corner flash, the vignette; six
// ids in that order.
std::vector<TemplateElement> Kit::night() const
{
    auto list = background(*this, 0xFF020722, 0xFF0A1F6B, 45,
        {{rr(-300, -400, 1400, 1200), 0xB32F6BFF, LoopKind::drift, 18000, 2.0},
            {rr(1000, 500, 1300, 1100), 0x805B8CFF, LoopKind::float_, 14000, 3.0}});
    KitShapeOptions b;
    MotionOptions inOut;
    inOut.ease = MotionEase::easeInOut;
    b.enter = mIn(MotionKind::wipeRight, 2200, inOut);
    b.fill2 = 0x00FFFFFF;
    b.loop = mLoop(LoopKind::breathe, 7000, 1.5);
    b.name = QStringLiteral("Faisceau");
    // The beam is longer than the canvas is wide: tilted by 24 degrees it still spans 2400 * cos
    // 24 = 2193 across, more than 1920. Blur has no field in the options, so it is set on the
    // finished element.
    TemplateElement beam = rect(rr(-200, 380, 2400, 160), 0x33FFFFFF, b);
    beam.rotation = -24;
    beam.blur = 30;
    list.push_back(beam);
    KitShapeOptions f;
    MotionOptions late;
    late.delay = 300;
    f.angle = 225;
    f.enter = mIn(MotionKind::fade, 1500, late);
    f.fill2 = 0x00B7C8FF;
    f.name = QStringLiteral("Éclat");
    f.type = ElementType::rightTriangle;
    // The square ends at x 1620 + 300 = 1920, in the canvas's top right corner. Flipping both ways
    // brings the triangle's right angle to the opposite corner of the square.
    TemplateElement flash = rect(rr(1620, 0, 300, 300), 0x99B7C8FF, f);
    flash.flipH = flash.flipV = true;
    list.push_back(flash);
    list.push_back(vignette());
    return list;
}

std::vector<TemplateElement> Kit::aurora() const
{
    // The third light enters with a delay of 300; the fourth has to spell out a zero entrance
    // delay to reach its loop delay of 3000.
    auto list = background(*this, 0xFF0D0A1E, 0xFF1C1036, 90,
        {{rr(-420, 300, 1500, 1300), 0xE6FF7A18, LoopKind::drift, 16000, 2.0},
            {rr(820, -520, 1500, 1400), 0xCC8B3DFF, LoopKind::float_, 12000, 4.0},
            {rr(1050, 420, 1300, 1200), 0xB32E5BFF, LoopKind::orbit, 20000, 2.5, 300},
            {rr(500, 700, 900, 700), 0x66FF3D7F, LoopKind::drift, 11000, 3.0, 0, 3000}});
    list.push_back(vignette());
    return list;
}

// The slide is marked always visible whatever the caller wants; background is the only flag open
// to choice. The elements are taken by value and moved in, so a caller can move its list to avoid
// a copy.
SlideTemplate Kit::slide(const QString& name, const QString& folder, std::vector<TemplateElement> elements, bool background) const
{
    SlideTemplate t;
    t.id = ids_();
    t.name = name;
    t.folder = folder;
    t.background = background;
    t.alwaysVisible = true;
    t.elements = std::move(elements);
    return t;
}

} // namespace sorel
