/*
 * Reads and writes slide templates as JSON, labels their enum values for the interface, and
 * derives from an element's fields whether it moves, ticks or shows the main text of a layer.
 * SlideTemplate::fromJson reads its items through TemplateElement::fromJson, which hands keyframes
 * and motions to their own readers; toJson takes the same path the other way. The writer leaves
 * out fields that do not apply or are at rest, and the reader's fallbacks fill them in, so an
 * omission and its fallback have to be changed together. The text queries work on placeholders
 * such as "{bible.texte}", matched against the whole trimmed text.
 */
#include "core/models/templates/slide_template.h"

#include "core/json/json.h"
#include "core/models/templates/text_fields.h"

#include "core/models/templates/number_limits.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace sorel {

namespace {

using template_limits::big;
using template_limits::intMax;
using template_limits::intMin;

// The French text is both the lookup key and what is shown when no translation is found, so
// rewording a label also detaches its translations.
QString tr(const char* context, const char* text) { return QCoreApplication::translate(context, text); }

// The enum value is the index into the array, so labels must stand in the order of the
// enumerators, and a new enumerator needs its label at the same position.
template <typename E, std::size_t N>
QString labelFrom(const char* context, const char* const (&labels)[N], E value)
{
    return tr(context, labels[static_cast<std::size_t>(value)]);
}

} // namespace

// These names are stored in templates as the category; SlideTemplate::fromJson ignores a category
// that is not among them, so renaming one here drops it from saved templates.
QStringList templateLayerNames()
{
    return {QStringLiteral("fond"), QStringLiteral("audio"), QStringLiteral("web"), QStringLiteral("agenda"),
        QStringLiteral("cantiques"), QStringLiteral("bible"), QStringLiteral("citations"),
        QStringLiteral("annonces")};
}

bool isTemplateLayerName(const QString& name) { return templateLayerNames().contains(name); }

QString label(ElementType type)
{
    static const char* const labels[] = {"Texte", "Rectangle", "Ellipse", "Ligne", "Image", "Triangle",
        "Triangle rectangle", "Losange", "Polygone", "Étoile", "Flèche", "Double flèche", "Spectre audio", "Vidéo",
        "Icône", "Effet animé"};
    return labelFrom("ElementType", labels, type);
}

QString label(TextCase v)
{
    static const char* const labels[] = {"Normale", "MAJUSCULES", "minuscules", "Première Lettre En Majuscule"};
    return labelFrom("TextCase", labels, v);
}

QString label(TextFit v)
{
    static const char* const labels[] = {
        "Réduire pour tenir", "Agrandir ou réduire (remplit la zone)", "Taille fixe"};
    return labelFrom("TextFit", labels, v);
}

QString label(ScrollDir v)
{
    static const char* const labels[] = {"Vers la gauche", "Vers la droite", "Vers le haut", "Vers le bas"};
    return labelFrom("ScrollDir", labels, v);
}

QString label(ScrollStart v)
{
    static const char* const labels[] = {"Automatique", "Visible au départ"};
    return labelFrom("ScrollStart", labels, v);
}

QString label(LineFillWidth v)
{
    static const char* const labels[] = {"Largeur de ligne", "Largeur du bloc", "Toute la largeur"};
    return labelFrom("LineFillWidth", labels, v);
}

QString label(TextFn v)
{
    static const char* const labels[] = {"Aucune (texte)", "Horloge du système", "Compte à rebours"};
    return labelFrom("TextFn", labels, v);
}

QString label(DateFmt v)
{
    // After the first entry, the labels show the same day in each format.
    static const char* const labels[] = {"Aucune date", "04/01/2026", "4 janv. 2026", "dimanche 4 janvier 2026",
        "4 janvier", "dimanche", "2026-01-04"};
    return labelFrom("DateFmt", labels, v);
}

QString label(TimeFmt v)
{
    static const char* const labels[] = {"Aucune heure", "13:23", "13:23:45"};
    return labelFrom("TimeFmt", labels, v);
}

QString label(ElementBinding v)
{
    static const char* const labels[] = {
        "Texte libre", "Lié", "Image libre", "Lié à l'audio", "Fonction", "Forme"};
    return labelFrom("ElementBinding", labels, v);
}

QString apply(TextCase textCase, const QString& text)
{
    switch (textCase) {
    case TextCase::none: return text;
    case TextCase::upper: return text.toUpper();
    case TextCase::lower: return text.toLower();
    // Title case has no QString call of its own and is worked out below.
    case TextCase::title: break;
    }
    // Only first letters are raised and the rest stay as typed: "l'amour DE dieu" becomes "L'Amour
    // DE Dieu". Working character by character keeps the length unchanged.
    QString out = text;
    bool start = true;
    for (QChar& ch : out) {
        if (start && ch.isLetter())
            ch = ch.toUpper();
        // Apostrophes, hyphens and opening marks also start a word. Any other character ends the
        // start, so in "3e" the digit clears the flag and the e stays small.
        start = ch.isSpace() || ch == u'\'' || ch == u'\u2019' || ch == u'-' || ch == u'\u00AB' || ch == u'(';
    }
    return out;
}

bool textTicks(const QString& text)
{
    // The optional s also accepts the singular "{annonce.", which text under editing can still
    // hold because elementFromProperties does not modernise it.
    static const QRegularExpression announcement(QStringLiteral(R"(\{annonces?\.(compte|legende)\})"));
    return text.contains(QStringLiteral("{heure}")) || announcement.match(text).hasMatch();
}

QString modernFields(QString text)
{
    // The old prefixes include the brace and the full stop, so the new forms do not match them and
    // a second run changes nothing: "{agenda.texte}" becomes "{agendas.tous.texte}" and stays so.
    text.replace(QStringLiteral("{agenda."), QStringLiteral("{agendas.tous."));
    text.replace(QStringLiteral("{cantique."), QStringLiteral("{cantiques."));
    text.replace(QStringLiteral("{citation."), QStringLiteral("{sermons."));
    text.replace(QStringLiteral("{annonce."), QStringLiteral("{annonces."));
    return text;
}

TemplateElement::TemplateElement() = default;
TemplateElement::TemplateElement(QString id, ElementType type, QRectF rect)
    : id(std::move(id)), type(type), rect(rect)
{
}
TemplateElement::TemplateElement(const TemplateElement&) = default;
TemplateElement::TemplateElement(TemplateElement&&) noexcept = default;
TemplateElement& TemplateElement::operator=(const TemplateElement&) = default;
TemplateElement& TemplateElement::operator=(TemplateElement&&) noexcept = default;
TemplateElement::~TemplateElement() = default;
// Compares every member, including those toJson omits, so two elements can differ here and still
// write the same JSON, for instance by the shadow colour while the shadow is off.
bool TemplateElement::operator==(const TemplateElement&) const = default;

// Runs the edit on a copy and returns it; an empty function gives a plain copy.
TemplateElement TemplateElement::copyWith(const std::function<void(TemplateElement&)>& edit) const
{
    TemplateElement copy = *this;
    if (edit)
        edit(copy);
    // Type, split and verse numbers are put back after the edit, so a change the callback makes to
    // them has no effect. Other fields, the id included, keep what it wrote.
    copy.type = type;
    copy.split = split;
    copy.verseNumbers = verseNumbers;
    return copy;
}

// Takes the look of the text from o and keeps this element's content, rectangle, second colour and
// motions. The list is written by hand, so a new style field is not carried over until it is added
// here.
TemplateElement TemplateElement::withTextStyleOf(const TemplateElement& o) const
{
    TemplateElement c = *this;
    c.font = o.font;
    c.size = o.size;
    c.color = o.color;
    c.bold = o.bold;
    c.italic = o.italic;
    c.underline = o.underline;
    c.strike = o.strike;
    c.textCase = o.textCase;
    c.align = o.align;
    c.vAlign = o.vAlign;
    c.lineHeight = o.lineHeight;
    c.letterSpacing = o.letterSpacing;
    c.textStroke = o.textStroke;
    c.textStrokeWidth = o.textStrokeWidth;
    c.shadow = o.shadow;
    c.shadowColor = o.shadowColor;
    c.shadowBlur = o.shadowBlur;
    c.shadowDx = o.shadowDx;
    c.shadowDy = o.shadowDy;
    c.fit = o.fit;
    c.padding = o.padding;
    return c;
}

bool TemplateElement::hasGradient() const
{
    // A radial fill needs only one visible colour, while a linear one needs both: with only fill
    // visible, radial gives true and linear false.
    return radial ? (isVisible(fill) || isVisible(fill2)) : (isVisible(fill) && isVisible(fill2));
}

// Videos and effects count even without a motion, and a single keyframe is enough here, whereas
// endless() asks for two.
bool TemplateElement::animated() const
{
    return enter.kind != MotionKind::none || exit.kind != MotionKind::none || loop.kind != LoopKind::none
        || !keys.empty() || type == ElementType::video || type == ElementType::effect;
}

bool TemplateElement::endless() const
{
    // Entries, exits and videos are not counted. Looping keyframes need at least two, since one
    // alone has no segment to repeat.
    return loop.kind != LoopKind::none || type == ElementType::effect || (keysLoop && keys.size() >= 2);
}

bool TemplateElement::ticks() const
{
    // A text with a function ticks whatever it contains; otherwise its placeholders decide.
    return type == ElementType::text && (textFn != TextFn::none || textTicks(text));
}

// Tells which layer's main text this element shows, or none. The patterns are anchored, so the
// placeholder must be the whole text: "{bible.texte}" gives "bible", while "Titre {bible.texte}"
// gives none.
std::optional<QString> TemplateElement::mainLayer(const std::optional<QString>& category) const
{
    if (type != ElementType::text)
        return std::nullopt;
    static const QRegularExpression agenda(QStringLiteral(R"(^\{agendas\.\w+\.texte\}$)"));
    // The prefix is optional, and both old and new spellings are accepted because edited text is
    // not modernised.
    static const QRegularExpression main(
        QStringLiteral(R"(^\{(?:(bible|cantiques?|citations?|sermons|agenda)\.)?texte\}$)"));
    const QString t = text.trimmed();
    if (agenda.match(t).hasMatch())
        return QStringLiteral("agenda");
    const QRegularExpressionMatch m = main.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const QString prefix = m.captured(1);
    // A bare "{texte}" does not say where it comes from, so the caller's category decides, with
    // "citations" when there is none.
    if (prefix.isEmpty())
        return category.value_or(QStringLiteral("citations"));
    // Singular and plural spellings lead to one layer name, and sermons share the layer of the
    // citations.
    if (prefix.startsWith(QLatin1String("cantique")))
        return QStringLiteral("cantiques");
    if (prefix == QLatin1String("sermons") || prefix.startsWith(QLatin1String("citation")))
        return QStringLiteral("citations");
    return prefix; // bible, agenda
}

std::optional<QString> TemplateElement::agendaKind() const
{
    static const QRegularExpression agenda(QStringLiteral(R"(^\{agendas\.(\w+)\.texte\}$)"));
    const QRegularExpressionMatch m = agenda.match(text.trimmed());
    // "tous" stands for no single kind, so "{agendas.tous.texte}" gives none, while
    // "{agendas.culte.texte}" gives "culte".
    if (!m.hasMatch() || m.captured(1) == QLatin1String("tous"))
        return std::nullopt;
    return m.captured(1);
}

// Picks the first that applies: the given name, the type's label for anything but text, the label
// for an empty text, the description of a known field, then the text itself on one line.
QString TemplateElement::label() const
{
    if (!name.isEmpty())
        return name;
    // The qualification is needed because this member hides the free functions of the same name.
    if (type != ElementType::text)
        return sorel::label(type);
    if (text.isEmpty())
        return sorel::label(ElementType::text);
    if (const std::optional<QString> description = templateFieldDescription(text.trimmed()))
        return *description;
    QString joined = text;
    // Windows line ends go first; replacing the line feed alone would leave the carriage return in
    // the label.
    joined.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    joined.replace(u'\n', u' ');
    return joined;
}

bool isLinkedText(const QString& text)
{
    // Checks the form only, not whether such a field exists. "{heure}" and "{bible.texte}" pass;
    // "{Bible}" fails on its capital and "Le {heure}" on the words around the field.
    static const QRegularExpression linked(QStringLiteral(R"(^\{[a-z]+(\.\w+)*\}$)"));
    return linked.match(text.trimmed()).hasMatch();
}

ElementBinding bindingOf(const TemplateElement& e)
{
    switch (e.type) {
    case ElementType::spectrum: return ElementBinding::audio;
    case ElementType::image: return ElementBinding::freeImage;
    case ElementType::text:
        // A function outranks the text, so a clock whose text is a placeholder still counts as a
        // function.
        if (e.textFn != TextFn::none)
            return ElementBinding::function;
        return isLinkedText(e.text) ? ElementBinding::linked : ElementBinding::freeText;
    // Video, icon and effect fall in here along with the drawn shapes.
    default: return ElementBinding::shape;
    }
}

// The key order also sets the order in which changedProperties and mixedProperties list names,
// since the property maps are built from this object. A key written only under a condition is
// absent from those maps otherwise.
Json TemplateElement::toJson() const
{
    const bool isText = type == ElementType::text;
    const bool isMedia = type == ElementType::image || type == ElementType::video;
    Json j = Json::object();
    j["id"] = json::utf8(id);
    j["type"] = json::enumValue(type);
    j["rect"] = Json::array({rect.x(), rect.y(), rect.width(), rect.height()});
    if (!name.isEmpty())
        j["name"] = json::utf8(name);
    j["fill"] = fill;
    // A radial fill keeps its second colour even when that is invisible, because hasGradient()
    // accepts one visible colour there.
    if (isVisible(fill2) || radial)
        j["fill2"] = fill2;
    if (radial)
        j["radial"] = true;
    // The angle also steers a text's colour gradient, so it is kept whenever either gradient is on.
    if (isVisible(fill2) || (isText && isVisible(color2)))
        j["gradientAngle"] = gradientAngle;
    j["stroke"] = stroke;
    j["strokeWidth"] = strokeWidth;
    j["radius"] = radius;
    if (type == ElementType::polygon || type == ElementType::star)
        j["sides"] = sides;
    j["opacity"] = opacity;
    j["rotation"] = rotation;
    if (flipH)
        j["flipH"] = true;
    if (flipV)
        j["flipV"] = true;
    if (blur > 0)
        j["blur"] = blur;
    if (hidden)
        j["hidden"] = true;
    j["shadow"] = shadow;
    // With the shadow off, its details are not stored, and reading gives the fallbacks:
    // 0xD9000000, blur 8, offset 0 and 2.
    if (shadow) {
        j["shadowColor"] = shadowColor;
        j["shadowBlur"] = shadowBlur;
        j["shadowDx"] = shadowDx;
        j["shadowDy"] = shadowDy;
    }
    // Everything in this block belongs to text alone, except colour and padding, which icons write
    // further down.
    if (isText) {
        j["text"] = json::utf8(text);
        j["font"] = json::utf8(font);
        j["size"] = size;
        j["color"] = color;
        j["bold"] = bold;
        j["italic"] = italic;
        if (underline)
            j["underline"] = true;
        if (strike)
            j["strike"] = true;
        j["textCase"] = json::enumValue(textCase);
        j["align"] = json::enumValue(align);
        j["vAlign"] = vAlign;
        j["lineHeight"] = lineHeight;
        if (letterSpacing != 0)
            j["letterSpacing"] = letterSpacing;
        // The outline colour goes with its width; at width 0 neither is written and the colour
        // reads back as black.
        if (textStrokeWidth > 0) {
            j["textStroke"] = textStroke;
            j["textStrokeWidth"] = textStrokeWidth;
        }
        j["fit"] = json::enumValue(fit);
        j["padding"] = padding;
        if (scroll) {
            j["scroll"] = true;
            j["scrollSpeed"] = scrollSpeed;
            j["scrollDir"] = json::enumValue(scrollDir);
            j["scrollStart"] = json::enumValue(scrollStart);
            if (scrollFadeA > 0)
                j["scrollFadeA"] = scrollFadeA;
            if (scrollFadeB > 0)
                j["scrollFadeB"] = scrollFadeB;
            j["scrollRepeat"] = scrollRepeat;
            // Written even when equal to its fallback, because that is the rectangle's width: left
            // out, the gap would change with a later resize.
            j["scrollGap"] = scrollGap;
        }
        if (lineFill) {
            j["lineFill"] = true;
            j["lineFillWidth"] = json::enumValue(lineFillWidth);
            j["lineFillPadV"] = lineFillPadV;
            j["lineFillShiftV"] = lineFillShiftV;
            j["lineFillPadH"] = lineFillPadH;
            j["lineFillShiftH"] = lineFillShiftH;
            // Left out at 1, the value fromJson assumes; the other omissions at rest follow the
            // same pattern.
            if (lineOpacity < 1)
                j["lineOpacity"] = lineOpacity;
            if (lineShadow) {
                j["lineShadow"] = true;
                j["lineShadowColor"] = lineShadowColor;
                j["lineShadowBlur"] = lineShadowBlur;
                j["lineShadowDx"] = lineShadowDx;
                j["lineShadowDy"] = lineShadowDy;
            }
            if (lineBlur > 0)
                j["lineBlur"] = lineBlur;
        }
        if (split != 0)
            j["split"] = split;
        if (maxChars != 0)
            j["maxChars"] = maxChars;
        if (verseNumbers)
            j["verseNumbers"] = true;
        // The formats and the target are stored for either function, but the timer flag only for a
        // countdown, so a clock reads back with it off.
        if (textFn != TextFn::none) {
            j["textFn"] = json::enumValue(textFn);
            j["dateFormat"] = json::enumValue(dateFormat);
            j["timeFormat"] = json::enumValue(timeFormat);
            j["hour24"] = hour24;
            j["countdownTo"] = json::utf8(countdownTo);
            if (textFn == TextFn::countdown)
                j["timer"] = timer;
        }
        if (isVisible(color2))
            j["color2"] = color2;
    }
    // These three apply to any type, so they stand outside the text block.
    if (glass > 0)
        j["glass"] = glass;
    if (liquid > 0)
        j["liquid"] = liquid;
    if (plainText)
        j["plainText"] = true;
    if (type == ElementType::effect) {
        j["effect"] = json::utf8(effect);
        j["speed"] = speed;
        j["density"] = density;
    }
    // Keyframes are written in their present order; fromJson sorts them by time when they are
    // read.
    if (!keys.empty()) {
        Json list = Json::array();
        for (const MotionKey& key : keys)
            list.push_back(key.toJson());
        j["keys"] = std::move(list);
    }
    if (keysLoop)
        j["keysLoop"] = true;
    // Images and videos share imagePath and cover.
    if (isMedia) {
        j["imagePath"] = json::utf8(imagePath);
        if (cover)
            j["cover"] = true;
    }
    if (type == ElementType::video) {
        j["videoLoop"] = videoLoop;
        j["videoMuted"] = videoMuted;
        if (videoHideAtEnd)
            j["videoHideAtEnd"] = true;
    }
    if (type == ElementType::icon) {
        j["icon"] = json::utf8(icon);
        j["color"] = color;
        // The margin around the glyph, which the icon section edits.
        if (padding != 0)
            j["padding"] = padding;
    }
    // A motion of kind none is not stored at all, so its duration, delay and ease return to their
    // defaults on reading.
    if (enter.kind != MotionKind::none)
        j["enter"] = enter.toJson();
    if (exit.kind != MotionKind::none)
        j["exit"] = exit.toJson();
    if (loop.kind != LoopKind::none)
        j["loop"] = loop.toJson();
    if (type == ElementType::spectrum) {
        j["spectrumStyle"] = json::utf8(spectrumStyle);
        j["palette"] = json::utf8(palette);
    }
    if (locked)
        j["locked"] = true;
    return j;
}

namespace {

QString requiredId(const json::ObjectReader& r, const Json& object)
{
    // The return below dereferences the id, so this relies on fail() not coming back.
    const Json* id = r.find("id");
    if (!id || !id->is_string())
        r.fail("id", "un texte");
    (void)object;
    return json::text(id->get_ref<const std::string&>());
}

// A missing rectangle becomes 100 by 100 at the origin, but one that is present and malformed is
// an error. Items past the fourth are ignored. The order x, y, width, height is the one toJson
// writes and elementProperties indexes.
QRectF readRect(const json::ObjectReader& r)
{
    const Json* v = r.find("rect");
    if (!v)
        return QRectF(0, 0, 100, 100);
    if (!v->is_array() || v->size() < 4)
        r.fail("rect", "quatre nombres");
    double n[4];
    for (int i = 0; i < 4; ++i) {
        if (!(*v)[i].is_number())
            r.fail("rect", "quatre nombres");
        n[i] = (*v)[i].get<double>();
    }
    return QRectF(n[0], n[1], n[2], n[3]);
}

} // namespace

// Each fallback stands for a key that toJson may have left out or that applyPropertyChange has
// erased. Fields are read whatever the type, so keys that do not suit it are still taken in.
TemplateElement TemplateElement::fromJson(const Json& value)
{
    const json::ObjectReader r = json::readObject(value, QStringLiteral("élément"));
    // These two allow the full range of double and int, which also makes the cast to int fit;
    // scrollSpeed and liquid are held to narrower bounds below.
    auto num = [&r](const char* key, double fallback) { return r.number(key, fallback, -big, big); };
    auto integer = [&r](const char* key, int fallback) { return int(r.integer(key, fallback, intMin, intMax)); };

    TemplateElement e;
    e.id = requiredId(r, value);
    e.type = r.enumeration("type", ElementType::rect);
    e.rect = readRect(r);
    e.name = r.text("name");
    e.fill = r.color("fill", 0);
    e.fill2 = r.color("fill2", 0);
    e.radial = r.boolean("radial", false);
    e.gradientAngle = num("gradientAngle", 90);
    e.stroke = r.color("stroke", 0);
    e.strokeWidth = num("strokeWidth", 0);
    e.radius = num("radius", 0);
    e.sides = integer("sides", 5);
    e.opacity = num("opacity", 1);
    e.rotation = num("rotation", 0);
    e.flipH = r.boolean("flipH", false);
    e.flipV = r.boolean("flipV", false);
    e.blur = num("blur", 0);
    e.hidden = r.boolean("hidden", false);
    e.shadow = r.boolean("shadow", false);
    e.shadowColor = r.color("shadowColor", 0xD9000000);
    e.shadowBlur = num("shadowBlur", 8);
    e.shadowDx = num("shadowDx", 0);
    e.shadowDy = num("shadowDy", 2);

    // Old placeholder prefixes are rewritten on every read; elementFromProperties afterwards
    // restores the text as typed.
    e.text = modernFields(r.text("text"));
    e.font = r.text("font", QStringLiteral("Literata"));
    e.size = num("size", 64);
    e.color = r.color("color", 0xFFFFFFFF);
    e.bold = r.boolean("bold", false);
    e.italic = r.boolean("italic", false);
    e.underline = r.boolean("underline", false);
    e.strike = r.boolean("strike", false);
    // The boolean "upper" is consulted only when "textCase" is absent, so an explicit "none" wins
    // over it.
    e.textCase = r.has("textCase") ? r.enumeration("textCase", TextCase::none)
                                   : (r.boolean("upper", false) ? TextCase::upper : TextCase::none);
    e.align = r.enumeration("align", TextAlign::center);
    e.vAlign = num("vAlign", 0);
    e.lineHeight = num("lineHeight", 1.3);
    e.letterSpacing = num("letterSpacing", 0);
    e.textStroke = r.color("textStroke", 0xFF000000);
    e.textStrokeWidth = num("textStrokeWidth", 0);
    // Same rule with "autoFit", which counts as true when absent: with neither key the text
    // shrinks to fit.
    e.fit = r.has("fit") ? r.enumeration("fit", TextFit::shrink)
                         : (r.boolean("autoFit", true) ? TextFit::shrink : TextFit::none);
    e.padding = num("padding", 0);
    e.scroll = r.boolean("scroll", false);
    e.scrollSpeed = r.number("scrollSpeed", 160, -maxScrollSpeed, maxScrollSpeed);
    e.scrollDir = r.enumeration("scrollDir", ScrollDir::left);
    e.scrollStart = r.enumeration("scrollStart", ScrollStart::auto_);
    e.scrollFadeA = num("scrollFadeA", 0);
    e.scrollFadeB = num("scrollFadeB", 0);
    e.scrollRepeat = r.boolean("scrollRepeat", true);
    // The rectangle must already have been read: for an element 800 wide, the gap falls back to
    // 800.
    e.scrollGap = num("scrollGap", e.rect.width());
    e.lineFill = r.boolean("lineFill", false);
    e.lineFillWidth = r.enumeration("lineFillWidth", LineFillWidth::line);
    e.lineFillPadV = num("lineFillPadV", 0);
    e.lineFillShiftV = num("lineFillShiftV", 0);
    e.lineFillPadH = num("lineFillPadH", 20);
    e.lineFillShiftH = num("lineFillShiftH", 0);
    e.lineOpacity = num("lineOpacity", 1);
    e.lineShadow = r.boolean("lineShadow", false);
    e.lineShadowColor = r.color("lineShadowColor", 0xD9000000);
    e.lineShadowBlur = num("lineShadowBlur", 8);
    e.lineShadowDx = num("lineShadowDx", 0);
    e.lineShadowDy = num("lineShadowDy", 2);
    e.lineBlur = num("lineBlur", 0);
    e.split = integer("split", 0);
    e.maxChars = integer("maxChars", 0);
    e.verseNumbers = r.boolean("verseNumbers", false);
    e.textFn = r.enumeration("textFn", TextFn::none);
    e.dateFormat = r.enumeration("dateFormat", DateFmt::none);
    // Without either format key, the element has hours and minutes and no date.
    e.timeFormat = r.enumeration("timeFormat", TimeFmt::hm);
    e.hour24 = r.boolean("hour24", true);
    e.countdownTo = r.text("countdownTo", QStringLiteral("10:00"));
    // Countdowns saved before durations existed counted to a time of day.
    e.timer = r.boolean("timer", false);
    e.color2 = r.color("color2", 0);

    e.glass = num("glass", 0);
    e.liquid = std::clamp(num("liquid", 0), 0.0, 1.0);
    e.plainText = r.boolean("plainText", false);
    e.effect = r.text("effect", QStringLiteral("liquide"));
    e.speed = num("speed", 1);
    e.density = num("density", 1);
    for (const Json& item : r.array("keys"))
        e.keys.push_back(MotionKey::fromJson(item));
    // keyPose needs its keyframes sorted by time. The stable sort keeps those at the same instant
    // in their stored order, so which of them comes last does not change between a save and a
    // load.
    std::stable_sort(e.keys.begin(), e.keys.end(), [](const MotionKey& a, const MotionKey& b) {
        return a.atMs < b.atMs;
    });
    e.keysLoop = r.boolean("keysLoop", false);
    e.imagePath = r.text("imagePath");
    e.cover = r.boolean("cover", false);
    e.videoLoop = r.boolean("videoLoop", true);
    e.videoMuted = r.boolean("videoMuted", true);
    e.videoHideAtEnd = r.boolean("videoHideAtEnd", false);
    e.icon = r.text("icon", QStringLiteral("star_1"));
    // An absent motion leaves the member as constructed, without calling its reader.
    if (const Json* v = r.find("enter"))
        e.enter = ElementMotion::fromJson(*v);
    if (const Json* v = r.find("exit"))
        e.exit = ElementMotion::fromJson(*v);
    if (const Json* v = r.find("loop"))
        e.loop = LoopMotion::fromJson(*v);
    e.spectrumStyle = r.text("spectrumStyle", QStringLiteral("barres"));
    e.palette = r.text("palette", QStringLiteral("or"));
    e.locked = r.boolean("locked", false);
    return e;
}

SlideTemplate::SlideTemplate() = default;
SlideTemplate::SlideTemplate(const SlideTemplate&) = default;
SlideTemplate::SlideTemplate(SlideTemplate&&) noexcept = default;
SlideTemplate& SlideTemplate::operator=(const SlideTemplate&) = default;
SlideTemplate& SlideTemplate::operator=(SlideTemplate&&) noexcept = default;
SlideTemplate::~SlideTemplate() = default;
bool SlideTemplate::operator==(const SlideTemplate&) const = default;

// An empty optional leaves the field alone, while an empty string or list inside one replaces it.
// The category has no parameter and is always kept.
SlideTemplate SlideTemplate::copyWith(std::optional<QString> newId, std::optional<QString> newName,
    std::optional<std::vector<TemplateElement>> newElements, std::optional<bool> newBackground,
    std::optional<bool> newAlwaysVisible, std::optional<QString> newFolder) const
{
    SlideTemplate t = *this;
    if (newId)
        t.id = std::move(*newId);
    if (newName)
        t.name = std::move(*newName);
    if (newElements)
        t.elements = std::move(*newElements);
    if (newBackground)
        t.background = *newBackground;
    if (newAlwaysVisible)
        t.alwaysVisible = *newAlwaysVisible;
    if (newFolder)
        t.folder = std::move(*newFolder);
    return t;
}

int SlideTemplate::enterMs() const
{
    int ms = 0;
    // An entry ending at 900 ms (delay 200, duration 700) beside keyframes ending at 1200 gives
    // 1200. Elements without an entry add 0 through endMs().
    for (const TemplateElement& e : elements)
        ms = std::max({ms, e.enter.endMs(), e.keysEndMs()});
    return ms;
}

// The time until the slowest exit ends, delay included; 0 when no element has one.
int SlideTemplate::exitMs() const
{
    int ms = 0;
    for (const TemplateElement& e : elements)
        ms = std::max(ms, e.exit.endMs());
    return ms;
}

bool SlideTemplate::animated() const
{
    // Hidden elements do not make a template animated, however they move.
    return std::any_of(elements.begin(), elements.end(),
        [](const TemplateElement& e) { return !e.hidden && e.animated(); });
}

bool SlideTemplate::hasFields() const
{
    return std::any_of(elements.begin(), elements.end(), [](const TemplateElement& e) {
        // Any opening brace counts, whether or not a known field follows it.
        return e.type == ElementType::text && e.text.contains(u'{');
    });
}

Json SlideTemplate::toJson() const
{
    Json j = Json::object();
    j["id"] = json::utf8(id);
    j["name"] = json::utf8(name);
    j["background"] = background;
    j["alwaysVisible"] = alwaysVisible;
    if (category)
        j["category"] = json::utf8(*category);
    if (!folder.isEmpty())
        j["folder"] = json::utf8(folder);
    Json list = Json::array();
    // The list order is kept because it is the stacking order that reorderElements changes.
    for (const TemplateElement& e : elements)
        list.push_back(e.toJson());
    j["elements"] = std::move(list);
    return j;
}

SlideTemplate SlideTemplate::fromJson(const Json& value)
{
    const json::ObjectReader r = json::readObject(value, QStringLiteral("modèle"));
    SlideTemplate t;
    t.id = requiredId(r, value);
    t.name = r.text("name", QStringLiteral("Modèle"));
    t.background = r.boolean("background", true);
    t.alwaysVisible = r.boolean("alwaysVisible", false);
    // An unknown category is dropped quietly and the template still loads, unlike a missing id,
    // which is an error.
    if (const std::optional<QString> category = r.optionalText("category"); category && isTemplateLayerName(*category))
        t.category = category;
    t.folder = r.text("folder");
    for (const Json& item : r.array("elements")) {
        // An item that is not an object is reported under "elements" before the element reader
        // sees it.
        if (!item.is_object())
            r.fail("elements", "des objets");
        t.elements.push_back(TemplateElement::fromJson(item));
    }
    return t;
}

} // namespace sorel
